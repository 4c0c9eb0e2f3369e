// Peer of `last`: std::from_chars and std::to_chars over large read() and write() buffers. Reads
// the benchmark's inputs (optional '-', digits, blanks and line breaks) and stops at anything else.
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t kBufferSize = std::size_t{1} << 20;
char input[kBufferSize];
char output[kBufferSize + 32];

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

int main() {
  const int in = open("tobrex.in", O_RDONLY);
  const int out = open("tobrex.out", O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (in < 0 || out < 0) return 1;
  std::uint64_t sum = 0;
  char* line = output;
  std::size_t kept = 0;
  for (bool at_end = false, failed = false; !at_end && !failed;) {
    const ssize_t n = read(in, input + kept, kBufferSize - kept);
    if (n < 0) return 1;
    at_end = n == 0;
    const char* p = input;
    const char* end = input + kept + n;
    for (;;) {
      while (p < end && IsSpace(*p)) ++p;
      if (p == end) break;
      const char* token = p;
      while (p < end && !IsSpace(*p)) ++p;
      if (p == end && !at_end) {  // the token may go on in the next read
        p = token;
        break;
      }
      long long x;
      const auto [stop, error] = std::from_chars(token, p, x);
      if (error != std::errc() || stop != p) {
        failed = true;
        break;
      }
      line = std::to_chars(line, line + 32, static_cast<long long>(sum)).ptr;
      *line++ = '\n';
      sum += static_cast<std::uint64_t>(x);
      if (line >= output + kBufferSize) {
        if (write(out, output, line - output) != line - output) return 1;
        line = output;
      }
    }
    kept = end - p;
    std::memmove(input, p, kept);
  }
  line = std::to_chars(line, line + 32, static_cast<long long>(sum)).ptr;
  return write(out, output, line - output) == line - output ? 0 : 1;
}
