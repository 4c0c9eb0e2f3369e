/*
 * Pins down the wording of error messages: when ErrorBoxText adds a full stop, and what InOutError
 * says for an error code.
 */
#include "exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

// The last character decides: its code must be above 46, the dot's own, to get a full stop.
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

TEST(InOutError, NamesTheCode) {
  // Codes 2 to 5 have words of their own; the others here, 0 included, show their number.
  const struct {
    int code;
    const char* message;
  } cases[] = {
      {2, "File not found"},     {3, "Invalid filename"}, {4, "Too many open files"},
      {5, "File access denied"}, {32, "I/O error 32"},    {123, "I/O error 123"},
      {1, "I/O error 1"},        {0, "I/O error 0"},
  };
  for (const auto& c : cases) {
    const EInOutError e = InOutError(c.code);
    EXPECT_EQ(e.Message(), c.message);
    EXPECT_EQ(e.ErrorCode, c.code);
  }
}

}  // namespace
