// Loading a scene against the read floor, in one process: each round reads the file into memory
// (the same read calls, no parsing) and loads it, alternately; prints each round's two times in
// milliseconds on a line, for bench/core.sh to sum up.
// Usage: core_load SCENE_FILE ROUNDS
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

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
  std::string bytes;
  bytes.reserve(1 << 23);
  try {
    for (int round = 0; round < rounds; ++round) {
      const double read_ms = Milliseconds([&] { ReadIntoMemory(argv[1], bytes); });
      const double load_ms = Milliseconds([&] { LoadScene(argv[1], scene); });
      std::printf("%.3f %.3f\n", read_ms, load_ms);
    }
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.Message().c_str());
    return 1;
  }
  return 0;
}
