#include "layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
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

}  // namespace
