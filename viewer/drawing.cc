#include "drawing.h"

#include "layout.h"

namespace {

// A hint to fetch what `address` points to ahead of its use; nothing in a portable build.
#if defined(__GNUC__) && !defined(NEVRIK_PORTABLE)
void Prefetch(const void* address) { __builtin_prefetch(address); }
#else
void Prefetch(const void*) {}
#endif

}  // namespace

void DrawScene(Scene& scene, DrawingArea& area) {
  LayOutScene(scene, area.Width(), area.Height());
  Canvas& canvas = area.GetCanvas();
  for (int32_t j = 1; j <= scene.segmentCount; ++j) {
    // Endpoints are random points of large tables: fetch them some segments ahead.
    if (constexpr int32_t kAhead = 16; j + kAhead <= scene.segmentCount) {
      Prefetch(&scene.pointX[scene.segFrom[j + kAhead]]);
      Prefetch(&scene.pointY[scene.segFrom[j + kAhead]]);
      Prefetch(&scene.pointX[scene.segTo[j + kAhead]]);
      Prefetch(&scene.pointY[scene.segTo[j + kAhead]]);
    }
    canvas.SetPenColor(clBlue);
    canvas.MoveTo(scene.pointX[scene.segFrom[j]], scene.pointY[scene.segFrom[j]]);
    canvas.LineTo(scene.pointX[scene.segTo[j]], scene.pointY[scene.segTo[j]]);
  }
  for (int32_t i = 1; i <= scene.pointCount; ++i) {
    const int column = scene.pointX[i];
    const int row = scene.pointY[i];
    canvas.SetPenColor(clRed);
    canvas.SetBrushColor(clRed);
    canvas.SetBrushStyleSolid();
    canvas.Ellipse(column - 2, row - 2, column + 2, row + 2);
  }
  area.Refresh();
}
