// last: writes the running sums of the integers in "tobrex.in" to "tobrex.out", the empty sum
// first, one per line, the total without a line break. The input is read as the C++ formatted
// extraction of a signed 64-bit integer reads it in the C locale; the first failure ends it.
//
// Tests and the fuzz target include this file with LAST_NO_MAIN defined to reach Run().

#include <emmintrin.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>

namespace last {

constexpr std::size_t kReadBufferSize = std::size_t{1} << 20;
constexpr std::size_t kWriteBufferSize = std::size_t{1} << 20;

// The fast path looks at blocks of kBlock bytes and may read up to kLookahead from a block's
// start.
constexpr std::size_t kBlock = 64;
constexpr std::size_t kLookahead = 96;
// Writing one line of output (a sign, 19 digits and a line break) stores at most this many
// bytes, as digits are stored several at a time.
constexpr std::size_t kWriteSlack = 32;

constexpr std::uint64_t kMaxMagnitude = std::uint64_t{1} << 63;  // of a negative number

constexpr bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool IsDigit(unsigned char c) { return static_cast<unsigned>(c - '0') < 10; }

// One extraction, fed a byte at a time so that a token may span any number of refills: white
// space skipped, an optional sign, then decimal digits up to the first other byte. A number
// outside the signed 64-bit range fails. This is the whole definition of the input's syntax;
// the block scanner in Run() is a shortcut for plain tokens and must agree with it.
class Extraction {
 public:
  enum class Step { kConsumed, kNumber, kFailed };

  // kNumber: the number ended before `c`, which is not consumed.
  Step Feed(unsigned char c) {
    switch (stage_) {
      case Stage::kSpace:
        if (IsSpace(c)) return Step::kConsumed;
        if (c == '+' || c == '-') {
          negative_ = c == '-';
          stage_ = Stage::kSign;
          return Step::kConsumed;
        }
        [[fallthrough]];
      case Stage::kSign:
        if (!IsDigit(c)) return Step::kFailed;
        stage_ = Stage::kDigits;
        [[fallthrough]];
      case Stage::kDigits: {
        if (!IsDigit(c)) return Step::kNumber;
        const unsigned digit = c - '0';
        const std::uint64_t limit = negative_ ? kMaxMagnitude : kMaxMagnitude - 1;
        if (magnitude_ > (limit - digit) / 10) return Step::kFailed;
        magnitude_ = magnitude_ * 10 + digit;
        return Step::kConsumed;
      }
    }
    return Step::kFailed;
  }

  Step End() const { return stage_ == Stage::kDigits ? Step::kNumber : Step::kFailed; }

  // The number as the bits of a two's complement value.
  std::uint64_t Value() const { return negative_ ? 0 - magnitude_ : magnitude_; }

 private:
  enum class Stage { kSpace, kSign, kDigits };
  Stage stage_ = Stage::kSpace;
  bool negative_ = false;
  std::uint64_t magnitude_ = 0;
};

static_assert(std::endian::native == std::endian::little);

constexpr std::uint64_t kZeros = 0x3030303030303030;

// Eight bytes, each turned into its value as a digit.
inline std::uint64_t LoadDigits(const char* p) {
  std::uint64_t bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  return bytes ^ kZeros;
}

// The value of the first `count` (1 to 8) loaded digits.
inline std::uint64_t ParseDigits(std::uint64_t digits, int count) {
  digits <<= 64 - 8 * count;  // drops the bytes after them; zeros lead instead
  digits = (digits * 10) + (digits >> 8);
  digits = (((digits & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
            (((digits >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
           32;
  return digits;
}

constexpr auto kPowersOf10 = [] {
  std::array<std::uint64_t, 20> powers{1};
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}();

// The value of `count` (1 to 19) digits at `p`; up to 24 bytes are read.
inline std::uint64_t ParseNumber(const char* p, int count) {
  if (count <= 8) return ParseDigits(LoadDigits(p), count);
  const std::uint64_t high = ParseDigits(LoadDigits(p), 8);
  if (count <= 16) return high * kPowersOf10[count - 8] + ParseDigits(LoadDigits(p + 8), count - 8);
  const std::uint64_t middle = ParseDigits(LoadDigits(p + 8), 8);
  return (high * 100000000 + middle) * kPowersOf10[count - 16] +
         ParseDigits(LoadDigits(p + 16), count - 16);
}

// Which of the kBlock bytes at `p` are white space, digits and signs, one bit each.
struct ByteClasses {
  std::uint64_t space = 0;
  std::uint64_t digit = 0;
  std::uint64_t sign = 0;
};

inline ByteClasses Classify(const char* p) {
  // Unsigned x - low <= span, as min(x - low, span) == x - low, tests a range of bytes.
  auto in_range = [](__m128i bytes, char low, char span) {
    const __m128i offset = _mm_sub_epi8(bytes, _mm_set1_epi8(low));
    return _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(span)), offset);
  };
  auto bits = [](__m128i mask) {
    return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(mask))};
  };
  ByteClasses classes;
  for (std::size_t i = 0; i < kBlock; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i space =
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), in_range(bytes, '\t', 4));
    const __m128i sign = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('+')),
                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('-')));
    classes.space |= bits(space) << i;
    classes.digit |= bits(in_range(bytes, '0', 9)) << i;
    classes.sign |= bits(sign) << i;
  }
  return classes;
}

// The four decimal digits of every number below 10^4, leading zeros included.
constexpr auto kFourDigits = [] {
  std::array<char, 4 * 10000> digits{};
  for (int i = 0; i < 10000; ++i) {
    for (int d = 3, v = i; d >= 0; --d, v /= 10)
      digits[4 * i + d] = static_cast<char>('0' + v % 10);
  }
  return digits;
}();

inline std::uint32_t FourDigits(std::uint32_t v) {
  std::uint32_t text;
  std::memcpy(&text, kFourDigits.data() + 4 * v, sizeof text);
  return text;
}

// Stores the last `count` (1 to 8) of the eight digits of `v` < 10^8, leading zeros included;
// always stores eight bytes.
inline void StoreDigits(char* out, std::uint32_t v, int count) {
  const std::uint64_t text = FourDigits(v / 10000) | std::uint64_t{FourDigits(v % 10000)} << 32;
  const std::uint64_t kept = text >> (8 * (8 - count));
  std::memcpy(out, &kept, sizeof kept);
}

inline int DecimalLength(std::uint64_t v) {
  v |= 1;
  const int guess = (64 - std::countl_zero(v)) * 1233 >> 12;  // log10 of the top bit, rounded down
  return guess + (v >= kPowersOf10[guess]);
}

// Writes `value` (two's complement bits) in decimal. May store up to kWriteSlack bytes from
// `out`; returns the end of the number. The length comes first, from the value alone, so that
// the next number's position does not wait for these digits.
inline char* WriteDecimal(char* out, std::uint64_t value) {
  const bool negative = static_cast<std::int64_t>(value) < 0;
  *out = '-';
  out += negative;
  const std::uint64_t magnitude = negative ? 0 - value : value;
  const int length = DecimalLength(magnitude);
  constexpr std::uint64_t kTenTo8 = 100000000;
  if (length <= 8) {
    StoreDigits(out, static_cast<std::uint32_t>(magnitude), length);
  } else if (length <= 12) {
    const std::uint32_t high =
        FourDigits(static_cast<std::uint32_t>(magnitude / kTenTo8)) >> (8 * (12 - length));
    std::memcpy(out, &high, sizeof high);
    StoreDigits(out + length - 8, static_cast<std::uint32_t>(magnitude % kTenTo8), 8);
  } else if (length <= 16) {
    StoreDigits(out, static_cast<std::uint32_t>(magnitude / kTenTo8), length - 8);
    StoreDigits(out + length - 8, static_cast<std::uint32_t>(magnitude % kTenTo8), 8);
  } else {
    const std::uint64_t low16 = magnitude % (kTenTo8 * kTenTo8);
    StoreDigits(out, static_cast<std::uint32_t>(magnitude / (kTenTo8 * kTenTo8)), length - 16);
    StoreDigits(out + length - 16, static_cast<std::uint32_t>(low16 / kTenTo8), 8);
    StoreDigits(out + length - 8, static_cast<std::uint32_t>(low16 % kTenTo8), 8);
  }
  return out + length;
}

// Reads into a buffer, keeping the unread bytes when it refills.
class Reader {
 public:
  Reader(int fd, std::span<char> buffer)
      : fd_(fd),
        begin_(buffer.data()),
        limit_(buffer.data() + buffer.size()),
        pos_(begin_),
        end_(begin_) {}

  const char* pos() const { return pos_; }
  const char* end() const { return end_; }
  std::size_t available() const { return end_ - pos_; }
  bool at_end() const { return at_end_; }
  int error() const { return error_; }

  void Consume(const char* to) { pos_ = to; }

  // Keeps the unread bytes and reads until kLookahead are available or the input ends. A read
  // error ends the input too, and is kept in error().
  void Refill() {
    const std::size_t unread = available();
    std::memmove(begin_, pos_, unread);
    pos_ = begin_;
    end_ = begin_ + unread;
    while (!at_end_ && available() < kLookahead) {
      const ssize_t n = read(fd_, end_, limit_ - end_);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error_ = errno;
      at_end_ = n <= 0;
      end_ += n > 0 ? n : 0;
    }
  }

 private:
  int fd_;
  char* begin_;
  char* limit_;
  const char* pos_;
  char* end_;
  bool at_end_ = false;
  int error_ = 0;
};

// Writes out a buffer of lines.
class Writer {
 public:
  Writer(int fd, std::span<char> buffer)
      : fd_(fd), begin_(buffer.data()), limit_(buffer.data() + buffer.size() - kWriteSlack) {}

  char* begin() const { return begin_; }
  // A line fits at any position up to this one.
  char* limit() const { return limit_; }
  int error() const { return error_; }

  // Writes out the bytes from begin() to `end`. Returns false on a write error.
  bool Write(const char* end) {
    for (const char* p = begin_; p < end;) {
      const ssize_t n = write(fd_, p, end - p);
      if (n < 0) {
        if (errno == EINTR) continue;
        error_ = errno;
        return false;
      }
      p += n;
    }
    return true;
  }

 private:
  int fd_;
  char* begin_;
  char* limit_;
  int error_ = 0;
};

// errno values of the failures, 0 when there was none.
struct Outcome {
  int read_error = 0;
  int write_error = 0;
};

// Reads the numbers from `in` and writes the running sums to `out`. On a read error the lines
// already produced are still written, and the total is not. The read buffer must hold at least
// kLookahead bytes, the write buffer more than kWriteSlack.
inline Outcome Run(int in, int out, std::span<char> read_buffer, std::span<char> write_buffer) {
  Reader reader(in, read_buffer);
  Writer writer(out, write_buffer);
  char* line = writer.begin();
  std::uint64_t sum = 0;
  // Writes the sum so far, then adds `number`. False on a write error.
  auto add = [&](std::uint64_t number) {
    line = WriteDecimal(line, sum);
    *line++ = '\n';
    sum += number;
    if (line <= writer.limit()) return true;
    if (!writer.Write(line)) return false;
    line = writer.begin();
    return true;
  };
  for (;;) {
    if (!reader.at_end() && reader.available() < kLookahead) reader.Refill();

    // Blocks of plain tokens (an optional sign and digits, between white space) well inside the
    // buffer; a block stops at the first token it cannot take whole and leaves it below.
    const char* p = reader.pos();
    const char* const end = reader.end();
    while (static_cast<std::size_t>(end - p) >= kLookahead) {
      const ByteClasses classes = Classify(p);
      if (classes.space == 0) break;
      // Tokens that end before the block's last white space byte are whole.
      const int last_space = 63 - std::countl_zero(classes.space);
      const std::uint64_t whole = (std::uint64_t{1} << last_space) - 1;
      std::uint64_t starts = ~classes.space & (classes.space << 1 | 1) & whole;
      const std::uint64_t leading_signs = classes.sign & starts & classes.digit >> 1;
      if ((~classes.space & ~classes.digit & ~leading_signs & whole) != 0) break;
      const char* stop = p + last_space + 1;
      for (; starts != 0; starts &= starts - 1) {
        const int start = std::countr_zero(starts);
        const int length = std::countr_zero(classes.space >> start);
        const bool negative = p[start] == '-';
        const int sign = (classes.sign >> start) & 1;
        const int digits = length - sign;
        std::uint64_t magnitude = 0;
        if (digits <= 19) magnitude = ParseNumber(p + start + sign, digits);
        if (digits > 19 || magnitude > kMaxMagnitude - !negative) {
          stop = p + start;
          break;
        }
        if (!add(negative ? 0 - magnitude : magnitude)) return {0, writer.error()};
      }
      const bool stopped = starts != 0;
      p = stop;
      if (stopped) break;
    }
    reader.Consume(p);
    if (!reader.at_end() && reader.available() < kLookahead) continue;

    // One token of any kind, across refills.
    Extraction extraction;
    Extraction::Step step = Extraction::Step::kConsumed;
    while (step == Extraction::Step::kConsumed) {
      if (reader.available() == 0) {
        if (!reader.at_end()) {
          reader.Refill();
        } else {
          // A token cut short by a read error may have had more digits.
          step = reader.error() == 0 ? extraction.End() : Extraction::Step::kFailed;
        }
        continue;
      }
      step = extraction.Feed(*reader.pos());
      if (step == Extraction::Step::kConsumed) reader.Consume(reader.pos() + 1);
    }
    if (step == Extraction::Step::kFailed) break;
    if (!add(extraction.Value())) return {0, writer.error()};
  }
  if (reader.error() == 0) line = WriteDecimal(line, sum);
  return {reader.error(), writer.Write(line) ? 0 : writer.error()};
}

}  // namespace last

#ifndef LAST_NO_MAIN

namespace {

constexpr char kInputName[] = "tobrex.in";
constexpr char kOutputName[] = "tobrex.out";

int Fail(const char* what, const char* file, int error) {
  std::fprintf(stderr, "last: cannot %s %s: %s\n", what, file, std::strerror(error));
  return 1;
}

char read_buffer[last::kReadBufferSize];
char write_buffer[last::kWriteBufferSize];

}  // namespace

int main() {
  // The input is opened first so that a missing one leaves an earlier output alone.
  const int in = open(kInputName, O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail("open", kInputName, errno);
  const int out = open(kOutputName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) return Fail("create", kOutputName, errno);

  const last::Outcome outcome = last::Run(in, out, read_buffer, write_buffer);
  int status = 0;
  if (outcome.read_error != 0) status = Fail("read", kInputName, outcome.read_error);
  if (outcome.write_error != 0) status = Fail("write", kOutputName, outcome.write_error);
  if (close(out) != 0 && status == 0) status = Fail("write", kOutputName, errno);
  return status;
}

#endif  // LAST_NO_MAIN
