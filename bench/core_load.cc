// Loading a scene against the read floor, in one process: each round reads the file into memory
// (the same read calls, no parsing) and loads it, alternately; prints the medians and the ratio.
// Usage: core_load SCENE_FILE ROUNDS
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "exceptions.h"
#include "loader.h"

namespace {

Scene scene;

// Reads the whole file into `bytes` in the chunks the loader uses.
void ReadIntoMemory(const char* name, std::string& bytes) {
  const int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(name);
    std::exit(1);
  }
  bytes.clear();
  char chunk[1 << 16];
  for (ssize_t count; (count = read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, count);
  close(fd);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

template <class F>
double Milliseconds(F f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: core_load SCENE_FILE ROUNDS\n");
    return 2;
  }
  const int rounds = std::atoi(argv[2]);
  std::vector<double> read_times, load_times;
  std::string bytes;
  bytes.reserve(1 << 23);
  try {
    for (int round = 0; round < rounds; ++round) {
      read_times.push_back(Milliseconds([&] { ReadIntoMemory(argv[1], bytes); }));
      load_times.push_back(Milliseconds([&] { LoadScene(argv[1], scene); }));
    }
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.Message().c_str());
    return 1;
  }
  const double read_ms = Median(read_times), load_ms = Median(load_times);
  std::printf("read into memory %.2f ms, load %.2f ms: load / read = %.2f\n", read_ms, load_ms,
              load_ms / read_ms);
  return 0;
}
