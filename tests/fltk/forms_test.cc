#include "forms.h"

#include <gtest/gtest.h>

#include <string>

TEST(TitleFromPath, NameBeforeFirstDotWithLaterLettersLowered) {
  struct Case {
    const char* path;
    char separator;
    const char* title;
  };
  const Case cases[] = {
      {"C:\\Tools\\MYVIEW.EXE", '\\', "Myview"},
      {"/usr/bin/nevrikplot", '/', "nevrikplot"},
      {"/opt/v1.2/Nevrik-VIEW.x.y", '/', "Nevrik-view"},  // dots before the last separator
      {"plain", '/', "plain"},
      {"/tmp/.hidden", '/', ""},
      {"C:\\a/b\\X", '\\', "X"},  // only the given separator splits
      {"C:\\a/b\\", '\\', ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TitleFromPath(c.path, c.separator), c.title) << c.path;
}

TEST(ErrorBoxText, FullStopAfterACharacterAboveTheDot) {
  const std::pair<std::string, std::string> cases[] = {
      {"File not found", "File not found."},
      {"I/O error 123", "I/O error 123."},
      {"Done.", "Done."},
      {"dash-", "dash-"},       // 45
      {"slash/", "slash/."},    // 47, "/" is above "."
      {"caf\xE9", "caf\xE9."},  // a byte above 127 counts by its unsigned code
      {"", ""},
  };
  for (const auto& [message, text] : cases) EXPECT_EQ(ErrorBoxText(message), text) << message;
}
