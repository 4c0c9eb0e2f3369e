#include "number_reader.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "exceptions.h"

namespace {

// Bytes of 32 or less separate tokens; byte 26, one of them, also ends the file wherever it
// stands. It is never consumed, so every later read ends there too.
bool IsSeparator(char byte) { return static_cast<unsigned char>(byte) <= 32; }
bool EndsFile(char byte) { return byte == 26; }

int DigitValue(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<int32_t> ParseNumber(std::string_view token) {
  bool negative = false;
  if (token.starts_with('+') || token.starts_with('-')) {
    negative = token.front() == '-';
    token.remove_prefix(1);
  }
  int base = 10;
  if (token.starts_with('$') || token.starts_with('x') || token.starts_with('X')) {
    base = 16;
    token.remove_prefix(1);
  } else if (token.starts_with("0x") || token.starts_with("0X")) {
    base = 16;
    token.remove_prefix(2);
  }
  if (token.empty()) return std::nullopt;

  uint64_t value = 0;
  for (const char c : token) {
    const int digit = DigitValue(c, base);
    if (digit < 0) return std::nullopt;
    value = value * base + digit;
    if (value > UINT32_MAX) return std::nullopt;  // beyond both ranges; also bounds the sum
  }
  if (base == 10 && value > (negative ? 0x80000000u : 0x7FFFFFFFu)) return std::nullopt;
  const auto pattern = static_cast<uint32_t>(value);
  return static_cast<int32_t>(negative ? 0u - pattern : pattern);
}

NumberReader::NumberReader(ByteSource& source) : source_(source), buffer_(1 << 16) {}

bool NumberReader::Refill() {
  if (ended_) return false;
  next_ = buffer_.data();
  end_ = next_ + source_.Read(buffer_.data(), buffer_.size());
  ended_ = end_ == next_;
  return !ended_;
}

namespace {

int32_t Parse(std::string_view token) {
  const std::optional<int32_t> value = ParseNumber(token);
  if (!value) throw EInOutError("Invalid numeric input", 0);
  return *value;
}

// The run of plain digits that the eight bytes at `bytes` begin with, read all at once: its
// length and value when it is one to seven digits long, else 0. Machines that store the first
// byte highest leave every token to the general rule.
int ShortDigitRun(const char* bytes, int32_t& value) {
  if constexpr (std::endian::native != std::endian::little) return 0;
  constexpr uint64_t kOnes = 0x0101010101010101;
  uint64_t chunk;
  std::memcpy(&chunk, bytes, sizeof chunk);
  // A byte's high bit marks a non-digit: below '0', above '9', or 128 and up. Borrows and carries
  // only run upward from the first non-digit, past the bytes that matter.
  const uint64_t non_digits =
      ((chunk - 0x30 * kOnes) | (chunk + 0x46 * kOnes) | chunk) & 0x80 * kOnes;
  const int length = std::countr_zero(non_digits) / 8;
  if (length == 0 || length == 8) return 0;
  // The digits' values moved to the top bytes, the first digit lowest, then summed in pairs,
  // fours and eights.
  uint64_t digits = (chunk - 0x30 * kOnes) << (8 * (8 - length));
  digits = ((digits * 2561) >> 8) & 0x00FF00FF00FF00FF;
  digits = ((digits * 6553601) >> 16) & 0x0000FFFF0000FFFF;
  digits = (digits * 42949672960001) >> 32;
  value = static_cast<int32_t>(digits);
  return length;
}

}  // namespace

int32_t NumberReader::Next() {
  for (;; ++next_) {
    if (next_ == end_ && !Refill()) return 0;
    if (!IsSeparator(*next_)) break;
    if (EndsFile(*next_)) return 0;
  }
  // The common token, one to seven plain digits and the separator after them, wholly buffered,
  // is consumed at once; anything else goes by the general rule.
  if (end_ - next_ >= 8) {
    int32_t value = 0;
    const int length = ShortDigitRun(next_, value);
    if (length != 0 && IsSeparator(next_[length]) && !EndsFile(next_[length])) {
      next_ += length + 1;
      return value;
    }
  }
  const char* const begin = next_;
  const auto available = static_cast<size_t>(end_ - next_);
  const char* end = begin;
  const char* const limit = begin + std::min(available, kMaxTokenLength);
  while (end != limit && !IsSeparator(*end)) ++end;
  if (end == limit && available < kMaxTokenLength) return NextSplitToken();
  next_ = end;
  return Parse(std::string_view(begin, end - begin));
}

int32_t NumberReader::NextSplitToken() {
  char token[kMaxTokenLength];
  size_t length = 0;
  while (length < kMaxTokenLength && (next_ != end_ || Refill()) && !IsSeparator(*next_)) {
    token[length++] = *next_++;
  }
  return Parse(std::string_view(token, length));
}
