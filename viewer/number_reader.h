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
  NumberReader(const NumberReader&) = delete;  // it points into itself
  NumberReader& operator=(const NumberReader&) = delete;

  // The next number; 0 once the file has ended. Throws EInOutError "Invalid numeric input".
  int32_t Next() {
    if (queued_ != queue_end_) return *queued_++;
    return FillQueue() ? *queued_++ : NextToken();
  }

 private:
  static constexpr size_t kMaxTokenLength = 32;
  // Bytes classified at once by FillQueue; they end at most half as many numbers.
  static constexpr size_t kBlockLength = 64;
  static constexpr size_t kQueueLength = kBlockLength / 2;
  // Buffered bytes kept before the unread ones, so that FillQueue can read the eight bytes that end
  // with any token.
  static constexpr size_t kLookBehind = 8;

  // Parses the plain numbers of one to eight digits that the next block of buffered bytes begins
  // with, each with a separator after it in the block, into the queue,
  // and consumes them. Their positions are found for the whole block at once, so they are parsed
  // independently of each other rather than one after another. False when there is none: anything
  // else is left to NextToken, so its numbers, refusals and the end of the file come exactly as by
  // the general rule.
  bool FillQueue();
  // The token after any separators, by the general rule.
  int32_t NextToken();
  bool Refill();  // false at the end of the file
  // The token from the current position when it may run past the buffered bytes.
  int32_t NextSplitToken();

  ByteSource& source_;
  std::vector<char> buffer_;
  // The unread bytes of the buffer, as pointers: the fast path then needs no base address.
  const char* next_ = nullptr;
  const char* end_ = nullptr;
  bool ended_ = false;
  // Numbers parsed ahead by FillQueue and not yet delivered: they come before the unread bytes.
  int32_t queue_[kQueueLength];
  const int32_t* queued_ = queue_;
  const int32_t* queue_end_ = queue_;
};
