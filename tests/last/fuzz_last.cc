// Arbitrary bytes through `last`, with the sizes of its read buffer and batches taken from the
// first two bytes so that tokens fall across refills and lines across batches, checked against
// the plain formatted-stream loop. Every input runs without threads; the first and one in sixteen
// after it run with them too (they are slow to start), so that a saved finding replays both ways.
#include <cstdlib>
#include <string>

#include "last_in_process.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t read_size = last::kLookahead + 1 + data[0] % 64;
  const std::size_t batch_lines = 1 + data[1] % 16;
  const std::string input(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::string expected = Expected(input);
  if (Filter(input, read_size, batch_lines, false) != expected) std::abort();
  static int runs = 0;
  if (runs++ % 16 == 0 && Filter(input, read_size, batch_lines, true) != expected) std::abort();
  return 0;
}
