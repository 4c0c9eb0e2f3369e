/*
 * Checks number parsing in two ways: against tables of chosen tokens and byte streams, and against
 * an independent model on seeded random bytes. ReadAll drives a NumberReader over a MemorySource
 * and turns the outcome into strings, so that an error can end the same list as the numbers before
 * it. ModelReadAll makes a list of the same shape from the same bytes, so the two compare
 * directly. The chunk size only moves the places where the buffer is refilled, so no expected
 * value depends on it.
 */
#include "number_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "exceptions.h"
#include "memory_source.h"

namespace {

using namespace std::string_literals;

// Decimal tokens must fit the signed 32-bit range, but hexadecimal ones are 32-bit patterns:
// $FFFFFFFF is -1, and a minus negates modulo 2^32, so -$80000000 is INT32_MIN again. Leading
// zeros do not count towards the length.
TEST(ParseNumber, AcceptsEveryTokenClass) {
  const struct {
    const char* token;
    int32_t value;
  } cases[] = {
      {"0", 0},
      {"-0", 0},
      {"+31", 31},
      {"007", 7},
      {"x1F", 31},
      {"X1f", 31},
      {"$1f", 31},
      {"0x1F", 31},
      {"0X1F", 31},
      {"-$10", -16},
      {"+0x10", 16},
      {"$0000000000000000000000001", 1},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"+2147483647", 2147483647},
      {"00000000000000000000002147483647", 2147483647},
      {"$FFFFFFFF", -1},
      {"-$FFFFFFFF", 1},
      {"$7FFFFFFF", INT32_MAX},
      {"$80000000", INT32_MIN},
      {"-$80000000", INT32_MIN},
      {"-0x7FFFFFFF", -INT32_MAX},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseNumber(c.token), c.value) << c.token;
  }
}

// A refusal is an empty optional, not an exception. At most one sign may come, before the prefix,
// and at least one digit must follow. -$100000000 is refused although its low 32 bits are zero:
// the digits are not cut to fit.
TEST(ParseNumber, RefusesEverythingElse) {
  const char* const cases[] = {
      "",
      "+",
      "-",
      "$",
      "x",
      "0x",
      "0X",
      "-$",
      "+0x",
      "--5",
      "+-5",
      "-+5",
      "12a",
      "a",
      "1f",
      "$1g",
      "0x1F.",
      "1.5",
      "1e3",
      "0b1",
      "00x1",
      "$-1",
      "x0x1",
      "$$1",
      "2147483648",
      "-2147483649",
      "4294967296",
      "$100000000",
      "0x100000000",
      "-$100000000",
      "99999999999999999999999999999999",
      "\x80",
      "1,000",
  };
  for (const char* token : cases) {
    EXPECT_EQ(ParseNumber(token), std::nullopt) << token;
  }
}

// Reads `count` numbers, or up to the error, which is reported as the string "error".
std::vector<std::string> ReadAll(std::string_view bytes, int count, size_t chunk) {
  // The source only views `bytes`, so the caller's string must live until this function returns.
  MemorySource source(bytes, chunk);
  NumberReader reader(source);
  std::vector<std::string> values;
  try {
    // Reading on after the end is no error but gives 0, so without an error the list has exactly
    // `count` entries.
    for (int i = 0; i < count; ++i) values.push_back(std::to_string(reader.Next()));
  } catch (const EInOutError& e) {
    // Checked here so that each error met through this helper also proves its message and code.
    // The list then ends early: "1 2a 3" gives 1 and "error".
    EXPECT_EQ(e.Message(), "Invalid numeric input");
    EXPECT_EQ(e.ErrorCode, 0);
    values.push_back("error");
  }
  return values;
}

TEST(NumberReader, SplitsTokensAndEndsAtCtrlZ) {
  const struct {
    // A std::string, not a char pointer, because one case holds a zero byte, which the s suffix on
    // its literal keeps.
    std::string bytes;
    std::vector<std::string> values;  // the first four reads
  } cases[] = {
      {"", {"0", "0", "0", "0"}},
      {" \t\r\n  ", {"0", "0", "0", "0"}},
      {"1\x01"
       "2\0"
       "3\x1f"
       "4"s,
       {"1", "2", "3", "4"}},                              // every byte up to 32 separates
      {"\n-5\n\n$a 7", {"-5", "10", "7", "0"}},            // missing numbers are 0
      {std::string(39, '0') + "7", {"0", "7", "0", "0"}},  // 40 digits: 32, then the rest
      {std::string(32, '1') + " 5", {"error"}},            // 32 bytes, out of range
      {std::string(31, '0') + "12 5", {"1", "2", "5", "0"}},
      {std::string(32, '0') + "x1", {"0", "1", "0", "0"}},  // the rest is a token of its own
      {std::string(32, '0') + "+", {"0", "error"}},
      {"12\x1a"
       "34 56",
       {"12", "0", "0", "0"}},               // Ctrl-Z inside a token
      {"1 \x1a 2 3", {"1", "0", "0", "0"}},  // Ctrl-Z between tokens
      {"\x1a"
       "1",
       {"0", "0", "0", "0"}},
      {"1 2a 3", {"1", "error"}},
      {"999999999 2147483648 1", {"999999999", "error"}},  // longer runs by the general rule
      {"1 \xff", {"1", "error"}},
  };
  for (const auto& c : cases) {
    // One-byte chunks put a refill inside every longer token, three-byte chunks shift the
    // boundaries about, and SIZE_MAX hands over everything at once.
    for (size_t chunk : {size_t{1}, size_t{3}, SIZE_MAX}) {
      EXPECT_EQ(ReadAll(c.bytes, 4, chunk), c.values) << c.bytes << " chunk " << chunk;
    }
  }
}

// With one-byte chunks, each read yields one byte, plus one empty read that shows the end. "1 2"
// thus allows four reads for ten numbers, so the reader has to remember that the input is over.
TEST(NumberReader, NeverReadsPastTheEnd) {
  for (const std::string bytes : {"", "1 2", "1\x1a 2"}) {
    MemorySource source(bytes, 1);
    NumberReader reader(source);
    for (int i = 0; i < 10; ++i) reader.Next();
    EXPECT_LE(source.Reads(), static_cast<int>(bytes.size()) + 1) << bytes;
  }
}

// A plain model of the file format: cut at Ctrl-Z, split at bytes up to 32, cut runs into
// 32-byte tokens, and judge each token with a regular expression.
std::vector<std::string> ModelReadAll(std::string bytes, int count) {
  // Without a Ctrl-Z, find returns npos and substr keeps the whole string.
  bytes = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> tokens;
  std::string run;
  // The added space flushes the last run, which would be lost if the bytes ended without a
  // separator.
  for (const char c : bytes + ' ') {
    // Where char is signed, bytes from 0x80 up would be negative and pass for separators without
    // the cast.
    if (static_cast<unsigned char>(c) > 32) {
      run += c;
      continue;
    }
    // An empty run adds no token, so neighbouring separators act as one. A run of 70 bytes gives
    // tokens of 32, 32 and 6.
    for (size_t i = 0; i < run.size(); i += 32) tokens.push_back(run.substr(i, 32));
    run.clear();
  }
  static const std::regex decimal("([+-]?)([0-9]+)");
  static const std::regex hexadecimal("([+-]?)(?:\\$|x|X|0x|0X)([0-9a-fA-F]+)");
  std::vector<std::string> values;
  for (int i = 0; i < count; ++i) {
    if (i >= static_cast<int>(tokens.size())) {
      values.push_back("0");
      continue;
    }
    std::smatch match;
    long long value = 0;
    if (std::regex_match(tokens[i], match, decimal)) {
      const std::string digits = match[2].str();
      const auto start = digits.find_first_not_of('0');
      const std::string significant = start == std::string::npos ? "0" : digits.substr(start);
      // More than ten significant digits cannot fit, and stoll would throw on the longest, so 2^40
      // stands in for them: it is out of range with either sign.
      value = significant.size() > 10 ? 1LL << 40 : std::stoll(significant);
      if (match[1] == "-") value = -value;
      // Tested after the sign is applied, as 2147483648 fits only when negative.
      if (value < INT32_MIN || value > INT32_MAX) {
        values.push_back("error");
        return values;
      }
    } else if (std::regex_match(tokens[i], match, hexadecimal)) {
      const std::string digits = match[2].str();
      const auto start = digits.find_first_not_of('0');
      const std::string significant = start == std::string::npos ? "0" : digits.substr(start);
      if (significant.size() > 8) {
        values.push_back("error");
        return values;
      }
      value = static_cast<int32_t>(static_cast<uint32_t>(std::stoull(significant, nullptr, 16)));
      // Subtracts as unsigned because negating INT32_MIN as a signed number would overflow.
      if (match[1] == "-") value = static_cast<int32_t>(0u - static_cast<uint32_t>(value));
    } else {
      values.push_back("error");
      return values;
    }
    values.push_back(std::to_string(value));
  }
  return values;
}

TEST(NumberReader, AgreesWithAPlainModelOnRandomBytes) {
  // Repeated characters are drawn more often: four zeros and three ones make valid numbers
  // likelier.
  const std::string alphabet = "0000111789aAfFgxX$+-  \n\t\r\0\x1a\x80\xb5\xff"s;
  const std::string separators = "    \n\n\t\r\0\x01\x1f"s;
  // The fixed seed makes a failing round repeat with the same standard library.
  std::mt19937 random(12345);
  const auto pick = [&](const std::string& from) {
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
  };
  for (int round = 0; round < 6000; ++round) {
    std::string bytes;
    int count = 12;
    size_t chunk = std::uniform_int_distribution<size_t>(1, 40)(random);
    if (round % 2 == 0) {
      bytes.resize(std::uniform_int_distribution<size_t>(0, 120)(random));
      for (char& c : bytes) {
        c = pick(alphabet);
        // One Ctrl-Z hides all that follows, so three in four become zeros, leaving about one in
        // 120 bytes.
        if (c == '\x1a' && random() % 4 != 0) c = '0';  // Ctrl-Z now and then
      }
    } else {
      // Long runs of short plain numbers, as in real scenes, with a rare longer number (up to nine
      // digits, or a run of zeros past the token length), or some other byte; read from buffers
      // of all sizes, so that short numbers take the fast path and meet every buffer end.
      const size_t length = std::uniform_int_distribution<size_t>(0, 700)(random);
      while (bytes.size() < length) {
        // Kinds 0 and 1 put a byte or a run of zeros directly before the digits, so a '-' may
        // become their sign and 40 zeros push them past the token cut.
        const unsigned kind = random() % 64;
        if (kind == 0) {
          bytes += pick(alphabet);
        } else if (kind == 1) {
          bytes += std::string(std::uniform_int_distribution<size_t>(25, 40)(random), '0');
        }
        const size_t digits = std::uniform_int_distribution<size_t>(1, kind < 8 ? 9 : 7)(random);
        for (size_t i = 0; i < digits; ++i) bytes += static_cast<char>('0' + random() % 10);
        // random() % 8 / 6 is 1 only for 6 and 7, so a quarter of the numbers get two separators.
        for (size_t i = 1 + random() % 8 / 6; i > 0; --i) bytes += pick(separators);
      }
      // Usually more than the bytes hold, so the zeros after the end are compared too.
      count = 300;
      const size_t chunks[] = {chunk, 64 + random() % 200, SIZE_MAX};
      chunk = chunks[random() % 3];
    }
    ASSERT_EQ(ReadAll(bytes, count, chunk), ModelReadAll(bytes, count))
        << bytes << " chunk " << chunk;
  }
}

}  // namespace
