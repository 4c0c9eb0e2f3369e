#pragma once
#include "drawing_area.h"
#include "scene.h"

// Lays the scene out in the area (the points' pixel positions replace their coordinates), draws
// the segments in blue and then a red disc per point, and refreshes the area.
void DrawScene(Scene& scene, DrawingArea& area);
