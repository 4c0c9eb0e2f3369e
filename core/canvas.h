#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// A framework colour value: blue in the high byte, red in the low byte (0x00BBGGRR).
using TColor = uint32_t;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clWhite = 0xFFFFFF;

// A line from (x0, y0) up to, not including, (x1, y1), and an ellipse's box from (x1, y1) to
// (x2, y2), its right and bottom edges excluded.
struct Line {
  int x0, y0, x1, y1;
};
struct Box {
  int x1, y1, x2, y2;
};
// Lines 0 to count - 1 in one pen, and ellipses in boxes 0 to count - 1 outlined in one pen and
// filled with one brush. line(i) and box(i) may be called from several threads at once.
struct LineRun {
  TColor pen;
  int count;
  std::function<Line(int i)> line;
};
struct EllipseRun {
  TColor pen;
  TColor brush;
  int count;
  std::function<Box(int i)> box;
};

// The drawing operations of an image control's canvas, with the pixel rules of the Windows
// functions of the same names (MoveToEx, LineTo, Ellipse). The pen is solid and one pixel wide.
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void SetPenColor(TColor color) = 0;
  virtual void SetBrushColor(TColor color) = 0;
  virtual void SetBrushStyleSolid() = 0;
  virtual void MoveTo(int x, int y) = 0;
  // A line from the current position up to, not including, (x, y), the new current position.
  virtual void LineTo(int x, int y) = 0;
  // The ellipse fitting the box (x1, y1)-(x2, y2), right and bottom edges excluded, outlined
  // with the pen and filled with the brush.
  virtual void Ellipse(int x1, int y1, int x2, int y2) = 0;
  // The lines, then the ellipses: what SetPenColor, MoveTo and LineTo give for each line in
  // turn, then SetPenColor, SetBrushColor, SetBrushStyleSolid and Ellipse for each box in turn,
  // which is what this does.
  virtual void LinesThenEllipses(const LineRun& lines, const EllipseRun& ellipses);
};

// A canvas over a width by height bitmap, white at start; drawing outside it is clipped.
class RasterCanvas final : public Canvas {
 public:
  RasterCanvas(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  TColor Pixel(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  // Row by row, top row first.
  const std::vector<TColor>& Pixels() const { return pixels_; }
  // The same as 8-bit red, green and blue bytes, the form pictures are written and shown in.
  std::vector<unsigned char> RgbBytes() const;

  void SetPenColor(TColor color) override;
  void SetBrushColor(TColor color) override;
  void SetBrushStyleSolid() override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void Ellipse(int x1, int y1, int x2, int y2) override;
  // The same pixels, drawn in horizontal bands at once, one thread each: lines of one pen and one
  // raster operation may be drawn in any order, and each band's ellipses follow them in order.
  // LinesThenEllipsesInBands with a band a CPU that the process may use, up to eight, for a few
  // thousand lines and ellipses or more; one band for fewer.
  void LinesThenEllipses(const LineRun& lines, const EllipseRun& ellipses) override;
  // As LinesThenEllipses, in at most `bands` bands.
  void LinesThenEllipsesInBands(const LineRun& lines, const EllipseRun& ellipses, int bands);

 private:
  int width_;
  int height_;
  std::vector<TColor> pixels_;
  TColor pen_color_ = 0x000000;
  TColor brush_color_ = clWhite;
  int x_ = 0;  // the current position
  int y_ = 0;

  // Tiles of rows `top` to `bottom` - 1 of the picture known to hold only one colour, so that a
  // line of that colour lying wholly on them can be skipped: a picture drawn over many times is
  // soon mostly one colour. Boxes are inclusive and on those rows of the picture.
  class SettledTiles {
   public:
    SettledTiles(int width, int top, int bottom);
    // Whether every pixel of the box is known to be `color`. Asking about another colour than
    // the last one forgets every tile.
    bool AllOf(TColor color, int64_t left, int64_t top, int64_t right, int64_t bottom);
    // Up to `count` pixels were set to the last colour asked about; after the rows' worth of them
    // the unsettled tiles of `pixels` are checked again.
    void Wrote(int64_t count, const std::vector<TColor>& pixels);
    // Pixels of the box may now hold other colours.
    void Forget(int64_t left, int64_t top, int64_t right, int64_t bottom);
    int Top() const { return top_; }
    int Bottom() const { return bottom_; }

   private:
    static constexpr int kSide = 8;
    void Settle(const std::vector<TColor>& pixels);
    int width_;
    int top_;
    int bottom_;
    int columns_;
    int rows_;
    std::vector<uint8_t> settled_;  // per tile, row by row
    // Unsettled tiles above and left of each tile corner, (rows_ + 1) by (columns_ + 1); valid
    // only while sums_valid_.
    std::vector<int32_t> unsettled_sums_;
    bool sums_valid_ = false;
    TColor color_ = clWhite;
    int64_t written_ = 0;  // since the last check
  };
  SettledTiles tiles_;  // of the whole picture

  // The line's pixels on the rows of `band`, in `color`; WalkLine those of a line that is not
  // known to lie on pixels of that colour, by one of two walks: WalkShortLine's fixed point
  // for a line with both ends on the picture and short enough, WalkAnyLine's exact remainders
  // for any other.
  struct LineWalk;
  void DrawLine(const Line& line, TColor color, SettledTiles& band);
  void WalkLine(const Line& line, TColor color, SettledTiles& band);
  void WalkShortLine(const Line& line, const LineWalk& walk, TColor color, SettledTiles& band);
  void WalkAnyLine(const LineWalk& walk, TColor color, SettledTiles& band);

  // The pixels of the last small ellipse box drawn, row by row: 0 outside, 1 fill, 2 outline.
  // The viewer draws thousands of equal small discs: their shape is worked out once. Its room is
  // taken at the start, so that drawing allocates nothing.
  struct EllipseShape {
    static constexpr int64_t kLargestSide = 32;  // of a small box; larger ones are worked out anew
    EllipseShape() { kinds.reserve(kLargestSide * kLargestSide); }
    std::vector<uint8_t> kinds;
    int64_t width = 0;
    int64_t height = 0;
  };
  EllipseShape ellipse_shape_;

  // The ellipse's pixels on rows `top` to `bottom` - 1 of the picture.
  void DrawEllipse(const Box& box, TColor pen, TColor brush, int top, int bottom,
                   EllipseShape& shape);
};
