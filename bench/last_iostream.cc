// Peer of `last`: the formatted-stream loop as a C++ programmer would tune it.
#include <cstdio>
#include <iostream>
#include <tuple>

#include "plain_loop.h"

int main() {
  std::ios::sync_with_stdio(false);
  std::cin.tie(nullptr);
  std::ignore = std::freopen("tobrex.in", "r", stdin);
  std::ignore = std::freopen("tobrex.out", "w", stdout);
  PlainLoop(std::cin, std::cout);
}
