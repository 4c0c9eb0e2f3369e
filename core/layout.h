#pragma once
#include "scene.h"

// Replaces each point's coordinates with its pixel column and row in a width by height area.
// Along each axis min - 1 goes to pixel 0 and max + 1 to pixel `extent` (width or height):
// pixel = round(extent / (max - min + 2) * (value - min + 1)) as its low 32 bits, the quotient
// and the product each rounded to 64 significant bits and the product then to an integer, halves
// to even, as the x87 extended format does; exactly, in integers. The divisor and offsets are
// 64-bit, so no coordinate range wraps. The extremes are those loading leaves.
void LayOutScene(Scene& scene, int width, int height);
