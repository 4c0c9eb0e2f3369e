#include "number_reader.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "exceptions.h"

namespace {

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

NumberReader::NumberReader(ByteSource& source)
    : source_(source), buffer_(kLookBehind + (1 << 16)) {}

bool NumberReader::Refill() {
  if (ended_) return false;
  next_ = buffer_.data() + kLookBehind;
  end_ = next_ + source_.Read(buffer_.data() + kLookBehind, buffer_.size() - kLookBehind);
  ended_ = end_ == next_;
  return !ended_;
}

namespace {

int32_t Parse(std::string_view token) {
  const std::optional<int32_t> value = ParseNumber(token);
  if (!value) throw EInOutError("Invalid numeric input", 0);
  return *value;
}

// For a token of n digits in the top n bytes of eight, the low halves of those bytes: the digits'
// values, with the bytes before the token cleared.
constexpr auto kDigitMasks = [] {
  std::array<uint64_t, 9> masks{};
  for (size_t n = 1; n < masks.size(); ++n) masks[n] = 0x0F0F0F0F0F0F0F0F << (8 * (8 - n));
  return masks;
}();

// Four numbers of up to eight digits in the lanes of two vectors, each as its digits' values in
// the top bytes of an eight-byte lane with zeros before them: the numbers in order.
__m128i FourValues(__m128i first_two, __m128i last_two) {
  // Times 10 * 256 + 1, the top byte of every 16 bits is ten times its first byte plus its second;
  // then pairs of those make fours (times 100 and 1), and pairs of fours eights (10000 and 1).
  const auto fours = [](__m128i digits) {
    const __m128i pairs = _mm_srli_epi16(_mm_mullo_epi16(digits, _mm_set1_epi16(2561)), 8);
    return _mm_madd_epi16(pairs, _mm_set1_epi32(1 << 16 | 100));
  };
  return _mm_madd_epi16(_mm_packs_epi32(fours(first_two), fours(last_two)),
                        _mm_set1_epi32(1 << 16 | 10000));
}

constexpr uint64_t kLastByte = uint64_t{1} << 63;

}  // namespace

bool NumberReader::FillQueue() {
  if (static_cast<size_t>(end_ - next_) < kBlockLength) return false;
  // Bit i of each mask tells about byte i of the block.
  uint64_t separators = 0, digits = 0;
  for (size_t i = 0; i < kBlockLength; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next_ + i));
    const __m128i separator =
        _mm_andnot_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(26)),
                         _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(32)), bytes));
    const __m128i above_zero = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(above_zero, _mm_set1_epi8(9)), above_zero);
    separators |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(separator))) << i;
    digits |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(digit))) << i;
  }
  // The first nine digits in a row: a longer number than one eight-byte read parses.
  uint64_t long_runs = digits & digits >> 1;
  long_runs &= long_runs >> 2;
  long_runs &= long_runs >> 4;
  long_runs &= digits >> 8;
  // The block is taken up to the first byte that is not a digit or a separator other than 26, or
  // the first long number, or its last byte, whose bit then marks no token.
  const uint64_t stops = ~(separators | digits) | long_runs | kLastByte;
  const uint64_t taken = (stops & (0 - stops)) - 1;
  // A token ends at a separator after a digit, and starts at a digit after a separator or at the
  // current position, which never lies inside a token; only the starts of the ends are kept.
  uint64_t ends = separators & digits << 1 & taken;
  if (ends == 0) return false;
  const int taken_length = std::bit_width(ends);  // up to the last number's separator
  uint64_t starts = digits & (separators << 1 | 1) & ((uint64_t{1} << taken_length) - 1);
  const char* const block = next_;
  next_ += taken_length;
  queued_ = queue_;
  queue_end_ = queue_ + std::popcount(ends);
  // The eight bytes that end with the next token, cut to its digits' values; all zero once there
  // is none, as both masks are then empty.
  const auto next_digits = [&] {
    const auto start = static_cast<unsigned>(std::countr_zero(starts | kLastByte));
    const auto end = static_cast<unsigned>(std::countr_zero(ends | kLastByte));
    starts &= starts - 1;
    ends &= ends - 1;
    uint64_t chunk;
    std::memcpy(&chunk, block + end - 8, sizeof chunk);
    return chunk & kDigitMasks[end - start];
  };
  // Four at a time, the last perhaps past the last token as zeros: the queue has room for them.
  int32_t* queued = queue_;
  while (ends != 0) {  // next_digits() clears the lowest bit of `ends`
    const uint64_t first = next_digits(), second = next_digits();
    const uint64_t third = next_digits(), fourth = next_digits();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(queued),
                     FourValues(_mm_set_epi64x(second, first), _mm_set_epi64x(fourth, third)));
    queued += 4;
  }
  return true;
}

int32_t NumberReader::NextToken() {
  for (;; ++next_) {
    if (next_ == end_ && !Refill()) return 0;
    const auto byte = static_cast<unsigned char>(*next_);
    if (byte > 32) break;
    if (byte == 26) return 0;  // never consumed, so every later read ends here too
  }
  const char* const begin = next_;
  const auto available = static_cast<size_t>(end_ - next_);
  const char* end = begin;
  const char* const limit = begin + std::min(available, kMaxTokenLength);
  while (end != limit && static_cast<unsigned char>(*end) > 32) ++end;
  if (end == limit && available < kMaxTokenLength) return NextSplitToken();
  next_ = end;
  return Parse(std::string_view(begin, end - begin));
}

int32_t NumberReader::NextSplitToken() {
  char token[kMaxTokenLength];
  size_t length = 0;
  while (length < kMaxTokenLength && (next_ != end_ || Refill()) &&
         static_cast<unsigned char>(*next_) > 32) {
    token[length++] = *next_++;
  }
  return Parse(std::string_view(token, length));
}
