#pragma once
// The trusted reference for `last`: the plain formatted-stream loop, with the sum kept unsigned
// so that its wrapping is defined.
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
