#include "layout.h"

#include <cmath>
#include <cstdint>

namespace {

// One axis's map from coordinates to pixels.
class AxisScale {
 public:
  AxisScale(int extent, int32_t min, int32_t max)
      : origin_(int64_t{min} - 1),
        factor_(static_cast<long double>(extent) /
                static_cast<long double>(int64_t{max} - int64_t{min} + 2)) {}

  int32_t Pixel(int32_t value) const {
    // llrintl rounds in the current mode, which is to nearest, halves to even.
    const long long pixel = std::llrint(factor_ * static_cast<long double>(value - origin_));
    return static_cast<int32_t>(static_cast<uint32_t>(pixel));
  }

 private:
  int64_t origin_;
  long double factor_;
};

}  // namespace

void LayOutScene(Scene& scene, int width, int height) {
  const AxisScale columns(width, scene.minX, scene.maxX);
  const AxisScale rows(height, scene.minY, scene.maxY);
  for (int32_t i = 1; i <= scene.pointCount; ++i) {
    scene.pointX[i] = columns.Pixel(scene.pointX[i]);
    scene.pointY[i] = rows.Pixel(scene.pointY[i]);
  }
}
