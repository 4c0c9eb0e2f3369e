#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "byte_source.h"

// The value of one token: an optional sign, then decimal digits within the signed 32-bit range,
// or a hexadecimal prefix ($, x, X, 0x, 0X) and digits below 2^32 taken as a signed 32-bit
// pattern (a "-" then negates it). Empty for anything else.
std::optional<int32_t> ParseNumber(std::string_view token);

// Reads a scene file's numbers one at a time. Bytes of 32 or less separate tokens, a token is at
// most 32 bytes (a longer run gives several), and byte 26 ends the file wherever it stands.
class NumberReader {
 public:
  explicit NumberReader(ByteSource& source);
  NumberReader(const NumberReader&) = delete;  // its positions point into its own buffer
  NumberReader& operator=(const NumberReader&) = delete;

  // The next number; 0 once the file has ended. Throws EInOutError "Invalid numeric input".
  int32_t Next();

 private:
  static constexpr size_t kMaxTokenLength = 32;

  bool Refill();  // false at the end of the file
  // The token from the current position when it may run past the buffered bytes.
  int32_t NextSplitToken();

  ByteSource& source_;
  std::vector<char> buffer_;
  const char* next_ = nullptr;  // the unread bytes of the buffer
  const char* end_ = nullptr;
  bool ended_ = false;
};
