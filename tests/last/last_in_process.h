#pragma once
// `last` in-process, as its tests and its fuzz target drive it: Run() through buffers of any size
// on files in memory, and the output that the plain formatted-stream loop gives, which it must
// match.
#define LAST_NO_MAIN
#include <unistd.h>

#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "last.cc"
#include "plain_loop.h"
#include "test_kit.h"

inline std::string Expected(std::string_view input) {
  std::istringstream in{std::string(input)};
  std::ostringstream out;
  PlainLoop(in, out);
  return out.str();
}

// The file's bytes from its start.
inline std::string ReadAll(int fd) {
  std::string text;
  lseek(fd, 0, SEEK_SET);
  char chunk[4096];
  for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, n);
  return text;
}

// A run with batches of `batch_lines` sums, formatted and written on threads of their own or not.
inline last::Outcome RunInBatches(last::Reader& reader, int out, std::size_t batch_lines,
                                  bool threads = true) {
  const last::RunBuffers sizes = last::RunBufferSizes(batch_lines);
  std::vector<long long> lines(sizes.lines);
  std::vector<char> texts(sizes.text);
  return last::Run(reader, out, lines, texts, threads);
}

// The output for `input` through a read buffer and batches of the given sizes; none when the run
// reports an error (a memory file that could not be made is one: its calls fail).
inline std::optional<std::string> Filter(std::string_view input, std::size_t read_size,
                                         std::size_t batch_lines, bool threads) {
  const int in = MemoryFile(input);
  const int out = MemoryFile("");
  std::vector<char> read_buffer(read_size);
  last::Reader reader(in, read_buffer);
  const last::Outcome outcome = RunInBatches(reader, out, batch_lines, threads);
  std::optional<std::string> output;
  if (outcome.read_error == 0 && outcome.write_error == 0) output = ReadAll(out);
  close(in);
  close(out);
  return output;
}
