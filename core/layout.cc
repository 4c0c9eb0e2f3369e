#include "layout.h"

#include <bit>
#include <compare>
#include <cstdint>
#include <optional>

#include "wide_integer.h"

// The scale and each product are rounded as extended precision (a 64-bit significand) rounds
// them, to nearest with halves to even, but in integers: the same pixels whatever the compiler's
// long double and the floating-point rounding mode.
namespace {

// A positive number significand * 2^exponent; the significand's top bit is set.
struct Extended {
  uint64_t significand;
  int exponent;
};

// Whether to round up a value whose kept bits end in an odd (`odd`) or even bit, and whose
// dropped bits compare to half a unit of the last kept one as `dropped`.
bool RoundsUp(std::strong_ordering dropped, bool odd) {
  return dropped > 0 || (dropped == 0 && odd);
}

// `kept` rounded to nearest, halves to even, by its dropped bits, which compare to half a unit of
// its last bit as `dropped`; a carry out of the top bit raises the exponent.
Extended Round(Extended kept, std::strong_ordering dropped) {
  if (!RoundsUp(dropped, kept.significand & 1)) return kept;
  if (++kept.significand == 0) return {uint64_t{1} << 63, kept.exponent + 1};
  return kept;
}

// numerator / denominator, both positive and below 2^40.
Extended Quotient(uint64_t numerator, uint64_t denominator) {
  // Scaled by a power of two so that denominator <= numerator < 2 * denominator: the quotient's
  // leading bit is then 1, and long division gives the next 63.
  int exponent =
      static_cast<int>(std::bit_width(numerator)) - static_cast<int>(std::bit_width(denominator));
  if (exponent >= 0) {
    denominator <<= exponent;
  } else {
    numerator <<= -exponent;
  }
  if (numerator < denominator) {
    numerator <<= 1;
    --exponent;
  }
  uint64_t significand = 0;
  for (int bit = 0; bit < 64; ++bit) {
    significand <<= 1;
    if (numerator >= denominator) {
      numerator -= denominator;
      significand |= 1;
    }
    numerator <<= 1;  // twice the remainder
  }
  return Round({significand, exponent - 63}, numerator <=> denominator);
}

// factor * value to 64 significant bits, then to an integer, each rounded to nearest with halves
// to even. `value` is positive.
uint64_t RoundedProduct(Extended factor, uint64_t value) {
  const Wide product = Multiply(factor.significand, value);
  uint64_t significand = product.low;  // exact while the product fits in 64 bits
  int exponent = factor.exponent;
  if (product.high != 0) {
    // The product's top 64 bits, rounded by the bits below them.
    const int shift = static_cast<int>(std::bit_width(product.high));  // 1 to 64
    const uint64_t top =
        shift == 64 ? product.high : (product.high << (64 - shift)) | (product.low >> shift);
    const uint64_t rest = shift == 64 ? product.low : product.low << (64 - shift);
    const Extended rounded = Round({top, exponent + shift}, rest <=> (uint64_t{1} << 63));
    significand = rounded.significand;
    exponent = rounded.exponent;
  }
  if (exponent >= 0) return significand << exponent;
  if (exponent < -64) return 0;                                 // below a half
  if (exponent == -64) return significand > uint64_t{1} << 63;  // a half or more: 1, a half: 0
  const int shift = -exponent;
  const uint64_t integer = significand >> shift;
  const uint64_t rest = significand & ((uint64_t{1} << shift) - 1);
  const uint64_t half = uint64_t{1} << (shift - 1);
  return integer + RoundsUp(rest <=> half, integer & 1);
}

// One axis's map from coordinates to pixels.
class AxisScale {
 public:
  AxisScale(int extent, int32_t min, int32_t max)
      : origin_(int64_t{min} - 1),
        negative_(extent < 0),
        factor_(extent == 0 ? Extended{0, 0}
                            : Quotient(extent < 0 ? 0 - static_cast<uint64_t>(extent)
                                                  : static_cast<uint64_t>(extent),
                                       static_cast<uint64_t>(int64_t{max} - int64_t{min} + 2))),
        window_shift_(-factor_.exponent - 33) {}

  int32_t Pixel(int32_t value) const {
    if (factor_.significand == 0) return 0;
    const auto offset = static_cast<uint64_t>(value - origin_);
    const std::optional<uint64_t> quick = Quick(offset);
    const uint64_t pixel = quick ? *quick : RoundedProduct(factor_, offset);
    return static_cast<int32_t>(static_cast<uint32_t>(negative_ ? 0 - pixel : pixel));
  }

 private:
  // The product's pixel straight from its exact bits, in nearly every case; RoundedProduct
  // rounds twice as the rule says, for the rest. The 64 bits from 2^30 down to 2^-33 of
  // factor * offset hold its integer part, the half and 32 bits below. With nothing above them,
  // the rounding to 64 significant bits changes the product by at most 2^-34; so unless those 32
  // bits are all 0 (a half may be exact) or all 1 (a carry may reach the half), the integer part
  // and the half stay as they are, and the pixel is the integer part, plus one from a half on.
  std::optional<uint64_t> Quick(uint64_t offset) const {
    if (window_shift_ < 0 || window_shift_ >= 128) return std::nullopt;
    const Wide product = Multiply(factor_.significand, offset);
    const int shift = window_shift_;
    const uint64_t window = shift == 0   ? product.low
                            : shift < 64 ? (product.low >> shift) | (product.high << (64 - shift))
                                         : product.high >> (shift - 64);
    if (shift < 64 && (shift == 0 ? product.high : product.high >> shift) != 0) return std::nullopt;
    const auto below = static_cast<uint32_t>(window);
    if (below == 0 || below == UINT32_MAX) return std::nullopt;
    return (window >> 33) + ((window >> 32) & 1);
  }

  int64_t origin_;
  bool negative_;
  Extended factor_;
  int window_shift_;  // from the product's bits to the window's: the bits below 2^-33
};

}  // namespace

void LayOutScene(Scene& scene, int width, int height) {
  if (scene.pointCount < 1) return;  // the extremes are the sentinels, which bound nothing
  const AxisScale columns(width, scene.minX, scene.maxX);
  const AxisScale rows(height, scene.minY, scene.maxY);
  for (int32_t i = 1; i <= scene.pointCount; ++i) {
    scene.pointX[i] = columns.Pixel(scene.pointX[i]);
    scene.pointY[i] = rows.Pixel(scene.pointY[i]);
  }
}
