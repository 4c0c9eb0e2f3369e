// Arbitrary bytes through `last`'s parsing, with buffer sizes taken from the first two bytes so
// that tokens fall across refills, checked against the plain formatted-stream loop.
#define LAST_NO_MAIN
#include <sys/mman.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "last.cc"
#include "plain_loop.h"

namespace {

int MemoryFile() { return memfd_create("fuzz_last", 0); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::vector<char> read_buffer(last::kLookahead + 1 + data[0] % 64);
  std::vector<char> write_buffer(last::kWriteSlack + 1 + data[1] % 64);
  const std::string input(reinterpret_cast<const char*>(data) + 2, size - 2);

  const int in = MemoryFile();
  const int out = MemoryFile();
  if (in < 0 || out < 0 ||
      write(in, input.data(), input.size()) != static_cast<ssize_t>(input.size()) ||
      lseek(in, 0, SEEK_SET) != 0) {
    std::abort();
  }
  last::Reader reader(in, read_buffer);
  const last::Outcome outcome = last::Run(reader, out, write_buffer);
  if (outcome.read_error != 0 || outcome.write_error != 0) std::abort();

  std::string output(static_cast<std::size_t>(lseek(out, 0, SEEK_END)), '\0');
  if (pread(out, output.data(), output.size(), 0) != static_cast<ssize_t>(output.size())) {
    std::abort();
  }
  close(in);
  close(out);

  std::istringstream reference_in(input);
  std::ostringstream reference_out;
  PlainLoop(reference_in, reference_out);
  if (output != reference_out.str()) std::abort();
  return 0;
}
