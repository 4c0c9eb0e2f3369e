/*
 * Turns a loaded scene into a picture in one pass: layout, lines, discs, refresh.
 */
#include "drawing.h"

#include "layout.h"

void DrawScene(Scene& scene, DrawingArea& area) {
  // Must come first, and once per load: it overwrites the coordinates the callbacks below read.
  LayOutScene(scene, area.Width(), area.Height());
  Canvas& canvas = area.GetCanvas();
  // Both in file order.
  canvas.LinesThenEllipses(
      {clBlue, scene.segmentCount,
       [&scene](int i) {
         const int32_t from = scene.segFrom[i + 1], to = scene.segTo[i + 1];
         return Line{scene.pointX[from], scene.pointY[from], scene.pointX[to], scene.pointY[to]};
       }},
      {clRed, clRed, scene.pointCount, [&scene](int i) {
         const int column = scene.pointX[i + 1], row = scene.pointY[i + 1];
         // With right and bottom excluded, a point at (10, 10) covers columns 8 to 11.
         return Box{column - 2, row - 2, column + 2, row + 2};
       }});
  area.Refresh();
}
