#pragma once
#include <memory>

#include "canvas.h"

// What drawing needs of an image control: its size, its canvas and a repaint.
class DrawingArea {
 public:
  virtual ~DrawingArea() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // The picture's canvas; the first call creates the picture, white, at the control's size.
  virtual Canvas& GetCanvas() = 0;
  // Asks the control to repaint itself from its picture.
  virtual void Refresh() = 0;
};

// An image control's picture, off screen: a RasterCanvas made on first use.
class PictureArea : public DrawingArea {
 public:
  PictureArea(int width, int height) : width_(width), height_(height) {}
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  Canvas& GetCanvas() override;
  void Refresh() override {}
  // Null until something asked for the canvas.
  const RasterCanvas* Picture() const { return picture_.get(); }

 private:
  int width_;
  int height_;
  std::unique_ptr<RasterCanvas> picture_;
};
