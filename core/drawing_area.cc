/*
 * Creates the picture on first request; later calls return the same one.
 */
#include "drawing_area.h"

Canvas& PictureArea::GetCanvas() {
  if (!picture_) picture_ = std::make_unique<RasterCanvas>(width_, height_);
  return *picture_;
}
