#pragma once
#include <cstdint>

#include "scene.h"

// One axis's map from coordinates to pixels: min - 1 goes to pixel 0 and max + 1 to pixel
// `extent`. The divisor and offsets are 64-bit, so no coordinate range wraps.
class AxisScale {
 public:
  AxisScale(int extent, int32_t min, int32_t max);
  // round(factor * (value - min + 1)), halves to even, as its low 32 bits.
  int32_t Pixel(int32_t value) const;

 private:
  int64_t origin_;
  long double factor_;
};

// Replaces each point's coordinates with its pixel column and row in a width by height area.
void LayOutScene(Scene& scene, int width, int height);
