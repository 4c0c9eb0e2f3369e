/*
 * Checks the full 128-bit product of two 64-bit numbers, and the ordering of such products, on
 * worked values and, where the compiler has a 128-bit type, on random operands.
 */
#include "wide_integer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

// The square of kMax is 2^128 - 2^65 + 1, hence a high half of kMax - 1 and a low half of 1.
TEST(Multiply, CarriesAcrossEveryHalf) {
  constexpr uint64_t kMax = UINT64_MAX;
  const struct {
    uint64_t a, b;
    Wide product;
  } cases[] = {
      {0, kMax, {0, 0}},
      {kMax, 1, {0, kMax}},
      {kMax, kMax, {kMax - 1, 1}},
      {uint64_t{1} << 32, uint64_t{1} << 32, {1, 0}},
      {0xFFFFFFFF, 0xFFFFFFFF, {0, 0xFFFFFFFE00000001}},
      {0xFFFFFFFF00000000, 0xFFFFFFFF, {0xFFFFFFFE, 0x0000000100000000}},
  };
  for (const auto& c : cases) {
    const Wide product = Multiply(c.a, c.b);
    EXPECT_EQ(product.high, c.product.high) << c.a << " * " << c.b;
    EXPECT_EQ(product.low, c.product.low) << c.a << " * " << c.b;
  }
  // In both pairs the smaller product has the larger low half, so the high halves must decide.
  EXPECT_LT(Multiply(kMax, kMax - 1), Multiply(kMax, kMax));
  EXPECT_LT(Multiply(1, kMax), Multiply(2, uint64_t{1} << 63));
}

#if defined(__SIZEOF_INT128__)
// Against the compiler's own 128-bit type where it has one.
TEST(Multiply, AgreesWithTheCompilersWideType) {
  std::mt19937_64 random(3);
  for (int round = 0; round < 100000; ++round) {
    // Random widths too, so that small and mixed operands come up.
    const uint64_t a = random() >> (random() % 64), b = random() >> (random() % 64);
    // The cast comes before the multiplication, which would otherwise wrap at 64 bits.
    __extension__ const unsigned __int128 expected = static_cast<unsigned __int128>(a) * b;
    const Wide product = Multiply(a, b);
    ASSERT_EQ(product.high, static_cast<uint64_t>(expected >> 64)) << a << " * " << b;
    ASSERT_EQ(product.low, static_cast<uint64_t>(expected)) << a << " * " << b;
  }
}
#endif

}  // namespace
