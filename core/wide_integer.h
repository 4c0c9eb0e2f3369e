#pragma once
#include <compare>
#include <cstdint>

// An unsigned 128-bit integer, for exact products of 64-bit ones in standard C++.
struct Wide {
  uint64_t high;
  uint64_t low;
  auto operator<=>(const Wide&) const = default;
};

// a * b, exactly.
inline Wide Multiply(uint64_t a, uint64_t b) {
  const uint64_t a_low = a & 0xFFFFFFFF, a_high = a >> 32;
  const uint64_t b_low = b & 0xFFFFFFFF, b_high = b >> 32;
  const uint64_t low_low = a_low * b_low;
  const uint64_t high_low = a_high * b_low;
  const uint64_t middle = (low_low >> 32) + (high_low & 0xFFFFFFFF) + a_low * b_high;
  return {a_high * b_high + (high_low >> 32) + (middle >> 32),
          (middle << 32) | (low_low & 0xFFFFFFFF)};
}
