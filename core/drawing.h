#pragma once
#include "drawing_area.h"
#include "scene.h"

// The size of the viewer's picture, which everything that draws a scene as the viewer does
// draws into.
inline constexpr int kPictureWidth = 500;
inline constexpr int kPictureHeight = 500;

// Lays the scene out in the area (the points' pixel positions replace their coordinates), draws
// the segments in blue and then a red disc per point, and refreshes the area.
void DrawScene(Scene& scene, DrawingArea& area);
