#include "exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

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

}  // namespace
