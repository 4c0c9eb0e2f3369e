#pragma once
#include "scene.h"

// Replaces each point's coordinates with its pixel column and row in a width by height area.
// Along each axis min - 1 goes to pixel 0 and max + 1 to pixel `extent` (width or height):
// pixel = round(extent / (max - min + 2) * (value - min + 1)), halves to even, as its low 32
// bits. The divisor and offsets are 64-bit, so no coordinate range wraps.
void LayOutScene(Scene& scene, int width, int height);
