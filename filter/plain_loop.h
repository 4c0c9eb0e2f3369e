#pragma once
// The plain formatted-stream loop that `last` does faster, with the sum kept unsigned so that its
// wrapping is defined: the trusted reference of its tests and the tuned peer of its benchmark.
#include <istream>
#include <ostream>

inline void PlainLoop(std::istream& in, std::ostream& out) {
  long long x;
  unsigned long long sum = 0;
  while (in >> x) {
    out << static_cast<long long>(sum) << "\n";
    sum += static_cast<unsigned long long>(x);
  }
  out << static_cast<long long>(sum);
}
