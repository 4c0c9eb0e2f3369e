// last: writes the running sums of the integers in "tobrex.in" to "tobrex.out", the empty sum
// first, one per line, the total without a line break. The input is read as the C++ formatted
// extraction of a signed 64-bit integer reads it in the C locale; the first failure ends it.
// A failed run (exit status 1, with a message) leaves "tobrex.out" as it was, or holding the
// sums written so far, each ending in a line break: only a complete output ends with the total.
// SIGINT, SIGTERM and SIGHUP stop a run the same way, and then end it by that signal. It takes
// no arguments: --help and --version answer on standard output, anything else is a usage error
// (exit status 2), and neither opens a file.
//
// The sums go in batches from the thread that reads and parses to two others, which take turns:
// while one formats a batch, the other writes the one before. The output is the same byte for
// byte as one thread's, failures included.
//
// Tests and the fuzz target include this file with LAST_NO_MAIN defined to reach Run().

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <semaphore>
#include <span>
#include <string_view>
#include <thread>
#include <tuple>

// On x86-64, SSE2 classifies the bytes of a block and stores the sums for the other thread around
// the cache; elsewhere, and when NEVRIK_PORTABLE asks for it, plain 64-bit word arithmetic and
// plain stores do.
#if defined(__SSE2__) && defined(__x86_64__) && !defined(NEVRIK_PORTABLE)
#define LAST_SSE2
#include <emmintrin.h>
#endif

namespace last {

constexpr std::size_t kReadBufferSize = std::size_t{1} << 20;
constexpr std::size_t kBatchLines = std::size_t{1} << 14;  // sums handed over at once
constexpr std::size_t kFormatters = 2;

// The block scanner classifies kBlock bytes at a time, one bit per byte of a std::uint64_t.
constexpr std::size_t kBlock = 64;
static_assert(kBlock == std::numeric_limits<std::uint64_t>::digits);
// How far past a block's start the scanner may read: a whole token ends before the block's last
// byte, so its digits start at byte kBlock - 2 at the latest, and ParseNumber loads three 8-byte
// words from there (kBlock + 22 = 86 bytes), rounded up to kBlock + 32.
constexpr std::size_t kLookahead = 96;
static_assert(kLookahead >= kBlock - 2 + 3 * 8);
// A line of output holds at most a sign, 19 digits and a line break; writing one stores at most
// kWriteSlack bytes, as digits are stored several at a time.
constexpr std::size_t kLongestLine = 21;
constexpr std::size_t kWriteSlack = 32;
// How long a stopped run waits for a pipe's reader to take the rest of the line being written.
constexpr std::chrono::milliseconds kFinishLineTime{250};

// The first stop signal caught, 0 while the run may go on. A stop ends reading and writing as an
// error would, with EINTR, which the signal gives the call it interrupts.
inline std::atomic<int> stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler sets stop_signal");

inline bool Stopped() { return stop_signal.load(std::memory_order_relaxed) != 0; }

constexpr std::uint64_t kMaxMagnitude = std::uint64_t{1} << 63;  // of a negative number

constexpr bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool IsDigit(unsigned char c) { return static_cast<unsigned>(c - '0') < 10; }

// One extraction, fed a byte at a time so that a token may span any number of refills: white
// space skipped, an optional sign, then decimal digits up to the first other byte. A number
// outside the signed 64-bit range fails. This is the whole definition of the input's syntax;
// the block scanner, ScanBlocks, is a shortcut for plain tokens and must agree with it.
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

// Bytes are read and written eight at a time as a std::uint64_t whose lowest byte is the first,
// whatever the machine's byte order.
static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "words of eight bytes are read in one byte order or the other");

constexpr std::uint64_t ByteSwap(std::uint64_t v) {
  v = (v & 0x00FF00FF00FF00FF) << 8 | (v >> 8 & 0x00FF00FF00FF00FF);
  v = (v & 0x0000FFFF0000FFFF) << 16 | (v >> 16 & 0x0000FFFF0000FFFF);
  return v << 32 | v >> 32;
}
static_assert(ByteSwap(0x0102030405060708) == 0x0807060504030201);

inline std::uint64_t LoadWord(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return std::endian::native == std::endian::little ? word : ByteSwap(word);
}

inline void StoreWord(char* p, std::uint64_t word) {
  if (std::endian::native == std::endian::big) word = ByteSwap(word);
  std::memcpy(p, &word, sizeof word);
}

constexpr std::uint64_t kEveryByte = 0x0101010101010101;

// Eight bytes, each turned into its value as a digit.
inline std::uint64_t LoadDigits(const char* p) { return LoadWord(p) ^ kEveryByte * '0'; }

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

#ifdef LAST_SSE2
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
#else
// The high bit of each byte of `word` from `low` to `high` (both below 0x80) set, the rest clear.
// No byte carries into the next: the low seven bits of a byte plus at most 0x80 stay below 0x100.
inline std::uint64_t InRange(std::uint64_t word, unsigned low, unsigned high) {
  const std::uint64_t seven = word & kEveryByte * 0x7F;
  const std::uint64_t at_least_low = seven + kEveryByte * (0x80 - low);
  const std::uint64_t above_high = seven + kEveryByte * (0x7F - high);
  return at_least_low & ~above_high & ~word & kEveryByte * 0x80;
}

// The high bits of the eight bytes as eight bits, the first byte's lowest: the multiplication
// moves byte i's bit to bit 56 + i, and no two of its partial products meet.
inline std::uint64_t HighBits(std::uint64_t word) { return (word >> 7) * 0x0102040810204080 >> 56; }

inline ByteClasses Classify(const char* p) {
  ByteClasses classes;
  for (std::size_t i = 0; i < kBlock; i += 8) {
    const std::uint64_t word = LoadWord(p + i);
    const std::uint64_t space = InRange(word, '\t', '\r') | InRange(word, ' ', ' ');
    const std::uint64_t sign = InRange(word, '+', '+') | InRange(word, '-', '-');
    classes.space |= HighBits(space) << i;
    classes.digit |= HighBits(InRange(word, '0', '9')) << i;
    classes.sign |= HighBits(sign) << i;
  }
  return classes;
}
#endif

// The four decimal digits of every number below 10^4, leading zeros included, the first digit
// in the lowest byte.
constexpr auto kFourDigits = [] {
  std::array<std::uint32_t, 10000> digits{};
  for (std::uint32_t i = 0; i < 10000; ++i) {
    for (std::uint32_t d = 0, v = i; d < 4; ++d, v /= 10)
      digits[i] |= ('0' + v % 10) << 8 * (3 - d);
  }
  return digits;
}();

inline std::uint32_t FourDigits(std::uint32_t v) { return kFourDigits[v]; }

// Stores the last `count` (1 to 8) of the eight digits of `v` < 10^8, leading zeros included;
// always stores eight bytes.
inline void StoreDigits(char* out, std::uint32_t v, int count) {
  const std::uint64_t text = FourDigits(v / 10000) | std::uint64_t{FourDigits(v % 10000)} << 32;
  StoreWord(out, text >> (8 * (8 - count)));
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
    StoreWord(out,
              FourDigits(static_cast<std::uint32_t>(magnitude / kTenTo8)) >> (8 * (12 - length)));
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

// Hands the numbers of the plain tokens (an optional sign and digits, between white space) in
// whole blocks from `p` to `take`, while kLookahead bytes remain from a block's start before
// `end`. Returns where it stopped: at the first token it cannot take whole (an odd byte, a block
// without white space, a number that may be out of range), or after the last white space byte
// of the last block it took; the byte-at-a-time extraction goes on from there.
template <typename Take>
inline const char* ScanBlocks(const char* p, const char* end, Take&& take) {
  while (static_cast<std::size_t>(end - p) >= kLookahead) {
    const ByteClasses classes = Classify(p);
    if (classes.space == 0) return p;
    // Tokens that end before the block's last white space byte are whole.
    const int last_space = static_cast<int>(kBlock) - 1 - std::countl_zero(classes.space);
    const std::uint64_t whole = (std::uint64_t{1} << last_space) - 1;
    // A token starts at the block's first byte: what precedes it is white space, the start of
    // the input or a number already taken.
    std::uint64_t starts = ~classes.space & (classes.space << 1 | 1) & whole;
    const std::uint64_t leading_signs = classes.sign & starts & classes.digit >> 1;
    if ((~classes.space & ~classes.digit & ~leading_signs & whole) != 0) return p;
    for (; starts != 0; starts &= starts - 1) {
      const int start = std::countr_zero(starts);
      const int length = std::countr_zero(classes.space >> start);
      const bool negative = p[start] == '-';
      const int sign = (classes.sign >> start) & 1;
      const int digits = length - sign;
      std::uint64_t magnitude = 0;
      if (digits <= 19) magnitude = ParseNumber(p + start + sign, digits);
      if (digits > 19 || magnitude > kMaxMagnitude - !negative) return p + start;
      take(negative ? 0 - magnitude : magnitude);
    }
    p += last_space + 1;
  }
  return p;
}

// Reads into a buffer, keeping the unread bytes when it refills.
class Reader {
 public:
  // The buffer must hold at least kLookahead bytes.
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
  // error or a stop ends the input too, and is kept in error().
  void Refill() {
    const std::size_t unread = available();
    std::memmove(begin_, pos_, unread);
    pos_ = begin_;
    end_ = begin_ + unread;
    while (!at_end_ && available() < kLookahead) {
      if (Stopped()) {
        error_ = EINTR;
        at_end_ = true;
        break;
      }
      const ssize_t n = read(fd_, end_, limit_ - end_);
      if (n < 0 && errno == EINTR) continue;  // a stop, or a signal that asks none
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

// The next number of any form, fed to an Extraction a byte at a time across refills; none when
// the extraction fails.
inline std::optional<std::uint64_t> ExtractOne(Reader& reader) {
  Extraction extraction;
  for (;;) {
    if (reader.available() == 0) {
      if (!reader.at_end()) {
        reader.Refill();
        continue;
      }
      // A token cut short by a read error may have had more digits.
      if (reader.error() != 0 || extraction.End() == Extraction::Step::kFailed) return {};
      return extraction.Value();
    }
    switch (extraction.Feed(*reader.pos())) {
      case Extraction::Step::kConsumed:
        reader.Consume(reader.pos() + 1);
        break;
      case Extraction::Step::kNumber:
        return extraction.Value();
      case Extraction::Step::kFailed:
        return {};
    }
  }
}

// Writes the output from the file's start, in pieces of whole lines, the total after the last of
// them. Once a write has failed or a stop has come, it writes nothing more, and the output ends
// at a line break where that can be done: a file is cut back to it; after a stop, an output that
// cannot be cut (a pipe, a device) gets the rest of the line being written, if it takes it within
// kFinishLineTime.
class Writer {
 public:
  explicit Writer(int fd) : fd_(fd) {}

  int error() const { return error_; }
  // The bytes written up to the last line break among them.
  off_t whole_lines() const { return whole_lines_; }

  void Write(const char* begin, const char* end) {
    for (const char* p = begin; p < end && error_ == 0;) {
      if (Stopped()) {
        error_ = EINTR;
        if (!CutToLine()) FinishLine(p, end);
        break;
      }
      const ssize_t n = write(fd_, p, end - p);
      if (n >= 0) {
        Wrote(std::string_view(p, n));
        p += n;
      } else if (errno != EINTR) {
        error_ = errno;
        CutToLine();  // a device or a pipe keeps what it got; the error is reported either way
      }
    }
  }

 private:
  void Wrote(std::string_view bytes) {
    const std::size_t newline = bytes.rfind('\n');
    if (newline != bytes.npos) whole_lines_ = written_ + static_cast<off_t>(newline + 1);
    written_ += static_cast<off_t>(bytes.size());
  }

  // Whether the output now ends at a line break, cut back to it if need be.
  bool CutToLine() { return whole_lines_ == written_ || ftruncate(fd_, whole_lines_) == 0; }

  // Writes the rest of the line that starts before `p`, up to its line break or `end`, without
  // waiting longer than kFinishLineTime in all for a reader to make room.
  void FinishLine(const char* p, const char* end) {
    const char* line_end = std::find(p, end, '\n');
    if (line_end != end) ++line_end;
    const auto deadline = std::chrono::steady_clock::now() + kFinishLineTime;
    const int flags = fcntl(fd_, F_GETFL);
    if (flags < 0 || fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0) return;
    while (p < line_end) {
      const ssize_t n = write(fd_, p, line_end - p);
      if (n > 0) {
        p += n;
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) return;
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return;
      pollfd room = {fd_, POLLOUT, 0};
      poll(&room, 1, static_cast<int>(left.count()));
    }
  }

  int fd_;
  off_t written_ = 0;
  off_t whole_lines_ = 0;
  int error_ = 0;
};

// The sums of a stretch of the input, handed from the thread that reads and parses to the one that
// formats and writes: the sum before each number, as its line, and, after the last batch's lines,
// the total, unless a read error or a stop ended the input.
struct Batch {
  explicit Batch(std::span<long long> buffer) : lines(buffer) {}

  std::span<long long> lines;
  std::size_t count = 0;
  bool last = false;
  std::optional<std::uint64_t> total;
};

// Stores the sum of the batch's next line. On x86-64 the store goes around this core's cache, as
// the other thread reads it and a cache line comes to it from memory faster than from this core.
inline void StoreLine(Batch& batch, std::uint64_t sum) {
  long long* const line = &batch.lines[batch.count++];
#ifdef LAST_SSE2
  _mm_stream_si64(line, static_cast<long long>(sum));
#else
  *line = static_cast<long long>(sum);
#endif
}

// Before the batch is handed over, its lines are where the other thread sees them.
inline void LinesStored() {
#ifdef LAST_SSE2
  _mm_sfence();
#endif
}

// Bytes that the text of a batch of `lines` may take, the total and the last store's slack
// included.
constexpr std::size_t TextCapacity(std::size_t lines) {
  return (lines + 1) * kLongestLine + kWriteSlack;
}

// What Run needs for batches of `batch_lines` sums: two batches of lines for each formatter, and
// the text of one.
struct RunBuffers {
  std::size_t lines;
  std::size_t text;
};
constexpr RunBuffers RunBufferSizes(std::size_t batch_lines) {
  return {kFormatters * 2 * batch_lines, kFormatters * TextCapacity(batch_lines)};
}

// Writes the text of `batch` from `out`: each line's sum and a line break, then the total with
// none. Returns the end of the text.
inline char* Format(const Batch& batch, char* out) {
  for (std::size_t i = 0; i < batch.count; ++i) {
    out = WriteDecimal(out, static_cast<std::uint64_t>(batch.lines[i]));
    *out++ = '\n';
  }
  if (batch.total) out = WriteDecimal(out, *batch.total);
  return out;
}

// The signals that stop a run, and the one that wakes its threads again and again after a stop,
// should a signal have come between a thread's last look at Stopped() and a call that waits.
inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kWakeSignal = SIGALRM;
constexpr suseconds_t kWakeInterval = 50000;  // microseconds

// The threads of a run, for the handlers: a signal interrupts only the waiting call of the thread
// it is delivered to. The reading thread is the first; the formatters are listed from their
// start to their end, and take the stop signals only while listed and never the wake signal, so
// that a handler that runs on no formatter runs on the reading thread, which alone joins them:
// a formatter that it finds listed has not been joined.
struct RunThread {
  std::atomic<bool> running{false};
  pthread_t id;
};
inline RunThread run_threads[1 + kFormatters];

// Makes the calling thread known to the handlers for as long as the object lives.
class RunThreadEntry {
 public:
  explicit RunThreadEntry(RunThread& entry) : entry_(entry) {
    entry_.id = pthread_self();
    entry_.running.store(true);
  }
  ~RunThreadEntry() { entry_.running.store(false); }
  RunThreadEntry(const RunThreadEntry&) = delete;
  RunThreadEntry& operator=(const RunThreadEntry&) = delete;

 private:
  RunThread& entry_;
};

inline void Wake(const RunThread& thread) {
  if (thread.running.load()) pthread_kill(thread.id, stop_signal.load());
}

inline void WakeFormatters() {
  for (std::size_t i = 1; i < std::size(run_threads); ++i) Wake(run_threads[i]);
}

// The handler of kWakeSignal, on the reading thread.
inline void OnWakeSignal(int) {
  const int saved_errno = errno;
  WakeFormatters();
  errno = saved_errno;
}

// The handler of the stop signals. The first one stops the run; a formatter passes it on to the
// reading thread, which wakes the formatters, then again every kWakeInterval until the end.
inline void OnStopSignal(int signal) {
  const int saved_errno = errno;
  int none = 0;
  const bool first = stop_signal.compare_exchange_strong(none, signal);
  const bool formatter =
      std::any_of(std::begin(run_threads) + 1, std::end(run_threads),
                  [self = pthread_self()](const RunThread& thread) {
                    return thread.running.load() && pthread_equal(thread.id, self);
                  });
  if (formatter) {
    if (first) Wake(run_threads[0]);
  } else {
    WakeFormatters();
    struct sigaction wake = {};
    wake.sa_handler = OnWakeSignal;
    sigemptyset(&wake.sa_mask);
    sigaction(kWakeSignal, &wake, nullptr);
    const itimerval every = {{0, kWakeInterval}, {0, kWakeInterval}};
    setitimer(ITIMER_REAL, &every, nullptr);
  }
  errno = saved_errno;
}

// Two batches that go round between the threads: one is filled while the other is emptied.
class BatchRing {
 public:
  // Each batch takes half of `lines`.
  explicit BatchRing(std::span<long long> lines)
      : batches_{Batch(lines.first(lines.size() / 2)), Batch(lines.last(lines.size() / 2))} {}

  // The next batch to fill, once it is empty.
  Batch& ToFill() {
    empty_.acquire();
    Batch& batch = batches_[filled_++ % 2];
    batch = Batch(batch.lines);
    return batch;
  }
  void Filled() {
    LinesStored();
    full_.release();
  }
  // The next batch to empty, once it is filled.
  const Batch& ToEmpty() {
    full_.acquire();
    return batches_[emptied_++ % 2];
  }
  void Emptied() { empty_.release(); }

 private:
  std::array<Batch, 2> batches_;
  std::counting_semaphore<2> empty_{2};
  std::counting_semaphore<2> full_{0};
  std::size_t filled_ = 0;   // by the reading thread
  std::size_t emptied_ = 0;  // by the writing thread
};

// errno values of the failures, 0 when there was none, and the bytes of the output up to its
// last line break, where a failure found later cuts it back to.
struct Outcome {
  int read_error = 0;
  int write_error = 0;
  off_t whole_lines = 0;
};

// Reads the numbers from `reader` and writes the running sums to `out`, from its start. This
// thread reads and parses; kFormatters threads take the batches in turn, format them and write
// them out in order (this thread does it, without `threads` or for any that cannot be had). `lines`
// and `texts`, of RunBufferSizes, are shared out evenly among the formatters. On a read error the
// lines already produced are still written, and the total is not; a write error or a stop ends the
// run.
inline Outcome Run(Reader& reader, int out, std::span<long long> lines, std::span<char> texts,
                   bool threads = true) {
  Writer writer(out);
  std::atomic<bool> write_failed{false};
  // Turn i lets formatter i write; each passes it on to the next once it has written.
  static_assert(kFormatters == 2);
  std::array<std::binary_semaphore, kFormatters> turns{std::binary_semaphore{1},
                                                       std::binary_semaphore{0}};
  struct Formatter {
    Formatter(std::span<long long> lines, std::span<char> text_buffer)
        : ring(lines), text(text_buffer) {}

    BatchRing ring;
    std::span<char> text;
    std::thread thread;
  };
  const std::size_t lines_each = lines.size() / kFormatters;
  const std::size_t text_each = texts.size() / kFormatters;
  std::array<Formatter, kFormatters> formatters = {
      Formatter(lines.first(lines_each), texts.first(text_each)),
      Formatter(lines.subspan(lines_each, lines_each), texts.subspan(text_each, text_each))};
  // Formatter i's work on its next batch; false after the last.
  auto format_next = [&](std::size_t i) {
    Formatter& formatter = formatters[i];
    const Batch& batch = formatter.ring.ToEmpty();
    const bool last = batch.last;
    char* const begin = formatter.text.data();
    char* const end = write_failed.load(std::memory_order_relaxed) ? begin : Format(batch, begin);
    turns[i].acquire();
    writer.Write(begin, end);
    if (writer.error() != 0) write_failed.store(true, std::memory_order_relaxed);
    turns[(i + 1) % kFormatters].release();
    formatter.ring.Emptied();
    return !last;
  };
  const RunThreadEntry reading(run_threads[0]);
  // The formatters start with the stop signals and the wake signal blocked; each takes the stop
  // signals as the caller did only while it is listed.
  sigset_t held, caller_mask;
  sigemptyset(&held);
  for (const int signal : kStopSignals) sigaddset(&held, signal);
  sigaddset(&held, kWakeSignal);
  pthread_sigmask(SIG_BLOCK, &held, &caller_mask);
  sigset_t formatter_mask = caller_mask;
  sigaddset(&formatter_mask, kWakeSignal);
  for (std::size_t i = 0; i < kFormatters && threads; ++i) {
    try {
      formatters[i].thread = std::thread([&format_next, &held, &formatter_mask, i] {
        const RunThreadEntry entry(run_threads[1 + i]);
        pthread_sigmask(SIG_SETMASK, &formatter_mask, nullptr);
        while (format_next(i)) {
        }
        pthread_sigmask(SIG_BLOCK, &held, nullptr);
      });
    } catch (const std::exception&) {
      // This thread then formats and writes that formatter's batches itself.
    }
  }
  pthread_sigmask(SIG_SETMASK, &caller_mask, nullptr);

  std::size_t next = 0;  // the formatter of the batch being filled
  // Hands the batch to its formatter; returns the next batch to fill, but after the last.
  auto hand_over = [&](Batch& batch) -> Batch* {
    Formatter& formatter = formatters[next];
    formatter.ring.Filled();
    if (!formatter.thread.joinable()) format_next(next);
    next = (next + 1) % kFormatters;
    return batch.last ? nullptr : &formatters[next].ring.ToFill();
  };
  Batch* batch = &formatters[0].ring.ToFill();
  std::uint64_t sum = 0;
  // Adds a line for the sum so far, then adds `number` to it.
  auto add = [&](std::uint64_t number) {
    StoreLine(*batch, sum);
    sum += number;
    if (batch->count == batch->lines.size()) batch = hand_over(*batch);
  };
  while (!write_failed.load(std::memory_order_relaxed)) {
    if (!reader.at_end() && reader.available() < kLookahead) reader.Refill();
    reader.Consume(ScanBlocks(reader.pos(), reader.end(), add));
    // What the blocks left: refill while more can come, else one token of any form.
    if (!reader.at_end() && reader.available() < kLookahead) continue;
    const std::optional<std::uint64_t> number = ExtractOne(reader);
    if (!number) {
      if (reader.error() == 0) batch->total = sum;
      break;
    }
    add(*number);
  }
  batch->last = true;
  hand_over(*batch);
  // A last batch with nothing in it for each of the other formatters, so that all of them end.
  for (std::size_t i = 1; i < kFormatters; ++i) {
    Batch& empty = formatters[next].ring.ToFill();
    empty.last = true;
    hand_over(empty);
  }
  for (Formatter& formatter : formatters) {
    if (formatter.thread.joinable()) formatter.thread.join();
  }
  return {reader.error(), writer.error(), writer.whole_lines()};
}

}  // namespace last

#ifndef LAST_NO_MAIN

namespace {

constexpr char kInputName[] = "tobrex.in";
constexpr char kOutputName[] = "tobrex.out";

// Ends the process by `signal`, as the caller would have seen it without the catch.
int EndBySignal(int signal) {
  std::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);  // SIGPIPE is held during a run
  std::raise(signal);
  return 128 + signal;  // as a shell would report it, had the signal not ended the process
}

int EndByStopSignal() { return EndBySignal(last::stop_signal.load(std::memory_order_relaxed)); }

// Reports a failure, but after a stop, which may be what failed the call, ends silently by it.
int Fail(const char* what, const char* file, int error) {
  if (last::Stopped()) return EndByStopSignal();
  std::fprintf(stderr, "last: cannot %s %s: %s\n", what, file, std::strerror(error));
  return 1;
}

// Opens /dev/null on any of descriptors 0 to 2 that is closed, so that neither file can take one
// of them and a message meant for standard error never lands in a file.
bool OpenStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF && open("/dev/null", O_RDWR) != fd) return false;
  }
  return true;
}

// The caller's choice to ignore one (nohup, for one) stands. No SA_RESTART: a call that waits,
// on a pipe or a FIFO say, gives up with EINTR.
void CatchStopSignals() {
  struct sigaction action = {};
  action.sa_handler = last::OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : last::kStopSignals) {
    struct sigaction before;
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
      sigaction(signal, &action, nullptr);
    }
  }
}

// A reader of an output pipe that has gone ends the run by SIGPIPE, as it ends any filter, but only
// once the run is over, so that a stop that came first (Ctrl-C reaches the reader too) ends it
// by its own signal: meanwhile SIGPIPE is held (blocked, for the threads too) and the write fails
// with EPIPE. Whether it is held: not where the caller ignores or blocks it, which makes the
// failure the write error "Broken pipe".
bool HoldPipeSignal() {
  struct sigaction action;
  sigset_t pipe_signal, mask;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  if (sigaction(SIGPIPE, nullptr, &action) != 0 || action.sa_handler == SIG_IGN ||
      pthread_sigmask(SIG_BLOCK, &pipe_signal, &mask) != 0) {
    return false;
  }
  return !sigismember(&mask, SIGPIPE);
}

// last takes no arguments; these two answer a user who asks. Anything else is refused before
// a file is opened, so that no output is lost to a mistyped command.
constexpr char kUsage[] =
    "usage: last\n"
    "       last --help | --version\n";
constexpr char kHelp[] =
    "Writes the running sums of the integers in tobrex.in, in the current folder, to tobrex.out:\n"
    "the empty sum 0 first, one per line, the total last with no line break after it.\n";

// The answer to a command line with arguments: 0 for --help or --version alone, 1 when that
// answer cannot be written, 2 (and the usage on standard error) for anything else.
int AnswerArguments(int argc, char** argv) {
  const std::string_view argument = argv[1];
  if (argc == 2 && (argument == "--help" || argument == "--version")) {
    if (argument == "--help") {
      std::fputs(kUsage, stdout);
      std::fputs(kHelp, stdout);
    } else {
      std::printf("last (nevrik) %s\n", NEVRIK_VERSION);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      return Fail("write", "standard output", errno);
    }
    return 0;
  }
  std::fprintf(stderr, "last: takes no arguments, not '%s'\n%s", argv[1], kUsage);
  return 2;
}

// Closes the output; errno's value when that fails, else 0. A file system that writes a file out
// as it is closed (NFS, for one) reports a failed write only then: a regular file is closed
// through a duplicate, so that the output can still be cut back to its last line break.
int CloseOutput(int out, bool regular_file, off_t whole_lines) {
  const int keep = regular_file ? dup(out) : -1;
  const int error = close(out) == 0 ? 0 : errno;
  if (keep >= 0) {
    if (error != 0) std::ignore = ftruncate(keep, whole_lines);
    close(keep);  // lets the file go: the first close has reported what it had to
  }
  return error;
}

constexpr last::RunBuffers kRunBuffers = last::RunBufferSizes(last::kBatchLines);
char read_buffer[last::kReadBufferSize];
long long line_buffer[kRunBuffers.lines];
char text_buffer[kRunBuffers.text];

}  // namespace

// Nothing touches an earlier tobrex.out until the input has opened and given its first bytes
// (or its end), and is known to be another file. A stop signal that comes while a call waits
// (for a FIFO's other end, say) fails it; every failure looks for a stop first.
int main(int argc, char** argv) {
  if (argc > 1) return AnswerArguments(argc, argv);
  std::signal(SIGXFSZ, SIG_IGN);  // so that a file size limit fails write() with EFBIG instead
  CatchStopSignals();
  if (!OpenStandardDescriptors()) return Fail("open", "/dev/null", errno);
  const int in = open(kInputName, O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail("open", kInputName, errno);
  last::Reader reader(in, read_buffer);
  reader.Refill();  // a directory, for one, fails here
  if (reader.error() != 0) return Fail("read", kInputName, reader.error());

  // Opened without O_TRUNC, and emptied only once it is known not to be the input.
  const int out = open(kOutputName, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (out < 0) return Fail("create", kOutputName, errno);
  struct stat in_stat, out_stat;
  if (fstat(in, &in_stat) != 0) return Fail("read", kInputName, errno);
  if (fstat(out, &out_stat) != 0) return Fail("create", kOutputName, errno);
  if (last::Stopped()) return EndByStopSignal();
  // Only a regular file, a FIFO or a block device is lost by being both; a character device such
  // as /dev/null may well be.
  const bool same_file = (S_ISREG(out_stat.st_mode) || S_ISFIFO(out_stat.st_mode)) &&
                         in_stat.st_dev == out_stat.st_dev && in_stat.st_ino == out_stat.st_ino;
  const bool same_device =
      S_ISBLK(in_stat.st_mode) && S_ISBLK(out_stat.st_mode) && in_stat.st_rdev == out_stat.st_rdev;
  if (same_file || same_device) {
    std::fprintf(stderr, "last: %s is the same file as %s\n", kOutputName, kInputName);
    return 1;
  }
  // Only a file that holds something is emptied: O_TRUNC leaves devices and pipes alone, and
  // ext4 takes even an empty file's truncation as the cue to flush it on close.
  const bool regular_file = S_ISREG(out_stat.st_mode);
  if (regular_file && out_stat.st_size != 0 && ftruncate(out, 0) != 0) {
    return Fail("create", kOutputName, errno);
  }

  const bool pipe_signal_held = HoldPipeSignal();
  const last::Outcome outcome = last::Run(reader, out, line_buffer, text_buffer);
  const int close_error = CloseOutput(out, regular_file, outcome.whole_lines);
  // A stop ends the run by its signal, even one that came once everything was written.
  if (last::Stopped()) return EndByStopSignal();
  if (pipe_signal_held && outcome.write_error == EPIPE) return EndBySignal(SIGPIPE);
  int status = 0;
  if (outcome.read_error != 0) status = Fail("read", kInputName, outcome.read_error);
  if (outcome.write_error != 0) status = Fail("write", kOutputName, outcome.write_error);
  if (close_error != 0 && status == 0) status = Fail("write", kOutputName, close_error);
  return status;
}

#endif  // LAST_NO_MAIN
