// Arbitrary bytes through `last`, with the sizes of its read buffer and batches taken from the
// first two bytes so that tokens fall across refills and lines across batches, checked against
// the plain formatted-stream loop. Every input runs without threads; the first and one in sixteen
// after it run with them too (they are slow to start), so that a saved finding replays both ways.
#define LAST_NO_MAIN
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "last.cc"
#include "plain_loop.h"
#include "test_kit.h"

namespace {

// The output of `input` through `last`; aborts on any failure.
std::string Filter(const std::string& input, std::size_t read_size, std::size_t batch_lines,
                   bool threads) {
  std::vector<char> read_buffer(read_size);
  std::vector<long long> lines(last::kFormatters * 2 * batch_lines);
  std::vector<char> texts(last::kFormatters * last::TextCapacity(batch_lines));
  const int in = MemoryFile(input);
  const int out = MemoryFile("");
  if (in < 0 || out < 0) std::abort();
  last::Reader reader(in, read_buffer);
  const last::Outcome outcome = last::Run(reader, out, lines, texts, threads);
  if (outcome.read_error != 0 || outcome.write_error != 0) std::abort();

  std::string output(static_cast<std::size_t>(lseek(out, 0, SEEK_END)), '\0');
  if (pread(out, output.data(), output.size(), 0) != static_cast<ssize_t>(output.size())) {
    std::abort();
  }
  close(in);
  close(out);
  return output;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t read_size = last::kLookahead + 1 + data[0] % 64;
  const std::size_t batch_lines = 1 + data[1] % 16;
  const std::string input(reinterpret_cast<const char*>(data) + 2, size - 2);

  std::istringstream reference_in(input);
  std::ostringstream reference_out;
  PlainLoop(reference_in, reference_out);
  const std::string expected = reference_out.str();

  if (Filter(input, read_size, batch_lines, false) != expected) std::abort();
  static int runs = 0;
  if (runs++ % 16 == 0 && Filter(input, read_size, batch_lines, true) != expected) std::abort();
  return 0;
}
