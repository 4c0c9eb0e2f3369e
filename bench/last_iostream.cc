// Peer of `last`: the formatted-stream loop as a C++ programmer would tune it.
#include <cstdio>
#include <iostream>

int main() {
  std::ios::sync_with_stdio(false);
  std::cin.tie(nullptr);
  std::freopen("tobrex.in", "r", stdin);
  std::freopen("tobrex.out", "w", stdout);
  long long x;
  unsigned long long sum = 0;
  while (std::cin >> x) {
    std::cout << static_cast<long long>(sum) << '\n';
    sum += static_cast<unsigned long long>(x);
  }
  std::cout << static_cast<long long>(sum);
}
