// The plain program that `last` is compared against: "tobrex.in" to "tobrex.out" through the
// standard streams.
#include <cstdio>
#include <iostream>

#include "plain_loop.h"

int main() {
  std::freopen("tobrex.in", "r", stdin);
  std::freopen("tobrex.out", "w", stdout);
  PlainLoop(std::cin, std::cout);
}
