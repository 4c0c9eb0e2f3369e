// Writes the benchmark inputs of `last` to standard output, the same bytes for the same
// arguments: COUNT uniform numbers in [-MAX, MAX], each followed by SEPARATOR ("line" or "blank").
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s COUNT MAX line|blank\n", argv[0]);
    return 2;
  }
  const long long count = std::atoll(argv[1]);
  const long long max = std::atoll(argv[2]);
  const char separator = std::strcmp(argv[3], "line") == 0 ? '\n' : ' ';
  std::mt19937_64 random(42);
  std::uniform_int_distribution<long long> number(-max, max);
  for (long long i = 0; i < count; ++i) std::printf("%lld%c", number(random), separator);
}
