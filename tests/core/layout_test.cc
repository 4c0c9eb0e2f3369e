#include "layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "test_helpers.h"

namespace {

// The points laid out in a width by height area, with extremes as loading leaves them.
std::vector<Point> LayOut(const std::vector<Point>& points, int width = 500, int height = 500) {
  const auto scene = std::make_unique<Scene>();
  scene->pointCount = static_cast<int32_t>(points.size());
  scene->minX = scene->minY = 2000000000;
  scene->maxX = scene->maxY = -2000000000;
  for (size_t i = 0; i < points.size(); ++i) {
    scene->pointX[i + 1] = points[i].x;
    scene->pointY[i + 1] = points[i].y;
    scene->minX = std::min(scene->minX, points[i].x);
    scene->maxX = std::max(scene->maxX, points[i].x);
    scene->minY = std::min(scene->minY, points[i].y);
    scene->maxY = std::max(scene->maxY, points[i].y);
  }
  LayOutScene(*scene, width, height);
  std::vector<Point> pixels;
  for (size_t i = 1; i <= points.size(); ++i)
    pixels.push_back({scene->pointX[i], scene->pointY[i]});
  return pixels;
}

TEST(LayOutScene, FitsPointsInsideTheEdges) {
  const struct {
    std::vector<Point> points, pixels;
  } cases[] = {
      {{{7, 7}}, {{250, 250}}},
      {{{0, 0}, {6, 0}}, {{62, 250}, {438, 250}}},                      // 62.5 and 437.5: to even
      {{{0, 0}, {2, 0}, {6, 0}}, {{62, 250}, {188, 250}, {438, 250}}},  // 187.5 goes up
      {{{0, 0}, {100, 100}}, {{5, 5}, {495, 495}}},
      {{{0, 0}, {6, 100}}, {{62, 5}, {438, 495}}},                       // axes scale apart
      {{{3, 9}, {3, -1}, {3, 4}}, {{250, 458}, {250, 42}, {250, 250}}},  // y not flipped
      {{{-5, 0}, {5, 0}}, {{42, 250}, {458, 250}}},                      // 500/12 and 5000/12
      // 500/56 * 21 is 187.5, but 500/56 to 64 bits is a little less: 187 (binary128 gives 188).
      {{{0, 0}, {54, 54}, {20, 20}}, {{9, 9}, {491, 491}, {187, 187}}},
  };
  for (const auto& c : cases) EXPECT_EQ(LayOut(c.points), c.pixels);
}

TEST(LayOutScene, UsesTheAreaSize) {
  EXPECT_EQ(LayOut({{0, 0}, {6, 10}}, 80, 24), (std::vector<Point>{{10, 2}, {70, 22}}));
}

// Ranges of 2^31 - 2 and more wrap a 32-bit divisor (to negative, or to zero at 2^32 - 2).
TEST(LayOutScene, LaysOutHugeRanges) {
  const struct {
    std::vector<Point> points, pixels;
  } cases[] = {
      {{{0, 0}, {1073741823, 0}, {2147483646, 0}}, {{0, 250}, {250, 250}, {500, 250}}},
      {{{INT32_MIN, 0}, {-1, 0}, {INT32_MAX - 1, 0}}, {{0, 250}, {250, 250}, {500, 250}}},
      {{{INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}}, {{0, 500}, {500, 0}}},
      // Beyond the sentinels the extremes stay at them.
      {{{2100000000, -2100000000}}, {{500, 0}}},
  };
  for (const auto& c : cases) EXPECT_EQ(LayOut(c.points), c.pixels);
}

// The layout's integer arithmetic against the x87 extended format it stands in for, where
// long double is that format: scale = extent / divisor, pixel = round(scale * offset), each
// operation rounded to a 64-bit significand, to nearest with halves to even.
#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
constexpr bool kExtendedLongDouble = true;
#else
constexpr bool kExtendedLongDouble = false;
#endif

int32_t ExtendedPixel(int extent, int64_t divisor, int64_t offset) {
  const long double scale = static_cast<long double>(extent) / static_cast<long double>(divisor);
  const long long pixel = std::llrint(scale * static_cast<long double>(offset));
  return static_cast<int32_t>(static_cast<uint32_t>(pixel));
}

// One axis at a time: columns with `divisor` and the given offsets (each 1 to divisor - 1) in a
// `width` wide area, rows likewise in a `height` high one.
class AxisCheck {
 public:
  AxisCheck() : scene_(std::make_unique<Scene>()) {}

  // Lays the offsets out in both areas, in the floating-point rounding mode `mode`, and returns
  // how many pixels differ from the x87 result in the default mode.
  int Mismatches(int64_t divisor, const std::vector<int64_t>& offsets, int width, int height,
                 int mode = FE_TONEAREST) {
    // The smallest coordinate of a divisor up to 2^32 + 1 whose range still fits in 32 bits.
    const int32_t min = divisor > 1000000 ? INT32_MIN : 0;
    scene_->pointCount = static_cast<int32_t>(offsets.size());
    scene_->minX = scene_->minY = min;
    scene_->maxX = scene_->maxY = static_cast<int32_t>(min + divisor - 2);
    for (size_t i = 0; i < offsets.size(); ++i) {
      scene_->pointX[i + 1] = scene_->pointY[i + 1] = static_cast<int32_t>(min + offsets[i] - 1);
    }
    std::fesetround(mode);
    LayOutScene(*scene_, width, height);
    std::fesetround(FE_TONEAREST);
    int mismatches = 0;
    for (size_t i = 0; i < offsets.size(); ++i) {
      const int32_t column = ExtendedPixel(width, divisor, offsets[i]);
      const int32_t row = ExtendedPixel(height, divisor, offsets[i]);
      if (scene_->pointX[i + 1] != column || scene_->pointY[i + 1] != row) {
        if (++mismatches <= 5) {
          ADD_FAILURE() << "divisor " << divisor << ", offset " << offsets[i] << ": pixel "
                        << scene_->pointX[i + 1] << ", " << scene_->pointY[i + 1] << ", x87 "
                        << column << ", " << row;
        }
      }
    }
    return mismatches;
  }

 private:
  std::unique_ptr<Scene> scene_;
};

TEST(LayOutScene, MatchesExtendedPrecisionForEverySmallDivisorAndOffset) {
  if (!kExtendedLongDouble) GTEST_SKIP() << "long double is not the x87 extended format here";
  // The designed 500 first; odd sizes and the extremes of an int in pairs of width and height.
  const std::pair<int, int> areas[] = {{500, 499}, {1, 2147483647}, {-500, 46341}};
  AxisCheck check;
  std::vector<int64_t> offsets;
  for (const auto& [width, height] : areas) {
    for (int64_t divisor = 2; divisor <= 3000; ++divisor) {
      offsets.resize(divisor - 1);
      std::iota(offsets.begin(), offsets.end(), 1);
      ASSERT_EQ(check.Mismatches(divisor, offsets, width, height), 0) << width << " by " << height;
    }
  }
}

// Large divisors up to 2^32 + 1, the widest range a scene can have, at the offsets where the exact
// product is a half (a divisor of 8 k and 1000 * offset / divisor odd, for the 500 wide area),
// next to them and anywhere; under every rounding mode, which must change nothing.
TEST(LayOutScene, MatchesExtendedPrecisionAtHalvesOfLargeDivisors) {
  if (!kExtendedLongDouble) GTEST_SKIP() << "long double is not the x87 extended format here";
  std::mt19937_64 random(2024);
  std::vector<int64_t> divisors = {(int64_t{1} << 32) + 1, int64_t{1} << 32, 4294967288};
  while (divisors.size() < 50000) {
    divisors.push_back(8 * std::uniform_int_distribution<int64_t>(1, int64_t{1} << 29)(random));
    divisors.push_back(std::uniform_int_distribution<int64_t>(2, (int64_t{1} << 32) + 1)(random));
  }
  AxisCheck check;
  for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    for (const int64_t divisor : divisors) {
      std::vector<int64_t> offsets = {
          1, divisor - 1, std::uniform_int_distribution<int64_t>(1, divisor - 1)(random)};
      if (divisor % 8 == 0) {
        // 500 * offset / divisor is a half at offset = t * divisor / g for odd t below g.
        const int64_t g = std::gcd(divisor, int64_t{1000});
        const int64_t t = 2 * std::uniform_int_distribution<int64_t>(0, (g - 2) / 2)(random) + 1;
        const int64_t half = t * (divisor / g);
        ASSERT_EQ(1000 * half % divisor == 0 && 1000 * half / divisor % 2 == 1, true) << divisor;
        offsets.insert(offsets.end(), {half - 1, half, half + 1});
        std::erase_if(offsets, [&](int64_t offset) { return offset < 1 || offset >= divisor; });
      }
      ASSERT_EQ(check.Mismatches(divisor, offsets, 500, 333, mode), 0) << "rounding mode " << mode;
    }
  }
}

}  // namespace
