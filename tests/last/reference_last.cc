// The plain program that `last` is compared against: "tobrex.in" to "tobrex.out" through the
// standard streams.
#include <cstdio>
#include <iostream>
#include <tuple>

#include "plain_loop.h"

// A file that does not open leaves its stream failed: no input, or no output.
int main() {
  std::ignore = std::freopen("tobrex.in", "r", stdin);
  std::ignore = std::freopen("tobrex.out", "w", stdout);
  PlainLoop(std::cin, std::cout);
}
