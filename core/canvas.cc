#include "canvas.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "usable_cpus.h"
#include "wide_integer.h"

namespace {

// The one tie rule of lines. Pixel i of a line with `major` steps along its longer axis and
// `minor` along the other lies round(i * minor / major) steps along the minor axis; this bias,
// added to 2 * i * minor before dividing by 2 * major, decides the halves: `major` takes the
// pixel farther from the start, `major - 1` the nearer one. As in Windows's GDI, a halfway
// line takes the pixel of smaller minor coordinate (above or to the left), whichever way it runs.
uint64_t LineTieBias(uint64_t major, int minor_step) { return minor_step > 0 ? major - 1 : major; }

// A line's steps along its longer axis (`major` of them) and its shorter one (`minor`).
struct LineSteps {
  LineSteps(uint64_t major, uint64_t minor, int minor_step)
      : major(major), minor(minor), bias(LineTieBias(major, minor_step)) {}
  // Where step i stands: its minor offset round(i * minor / major), under the tie rule, and the
  // remainder a walk carries on from. Exact, as i * minor < 2^64 for 32-bit coordinates.
  struct Position {
    uint64_t offset;
    uint64_t remainder;  // below 2 * major
  };
  Position At(int64_t i) const {
    const uint64_t product = static_cast<uint64_t>(i) * minor;
    const uint64_t twice_rest = 2 * (product % major) + bias;
    const bool carry = twice_rest >= 2 * major;
    return {product / major + carry, twice_rest - (carry ? 2 * major : 0)};
  }
  uint64_t major;
  uint64_t minor;
  uint64_t bias;
};

int Sign(int64_t value) { return (value > 0) - (value < 0); }
uint64_t Magnitude(int64_t value) { return static_cast<uint64_t>(value < 0 ? -value : value); }

// One axis of a line: where it starts, which way it goes, and the part of the bitmap drawn on
// along it, from `low` to `high` - 1.
struct Axis {
  // The first and last steps that land on that part along this axis.
  int64_t FirstStepInside() const { return step > 0 ? low - start : start - (high - 1); }
  int64_t LastStepInside() const { return step > 0 ? high - 1 - start : start - low; }
  bool Inside(int64_t at) const { return at >= low && at < high; }
  int64_t start;
  int step;
  int64_t low;
  int64_t high;
};

}  // namespace

// A line's walk over the bitmap: its longer axis (major) and its shorter one, along x the whole
// width and along y the band's rows, its steps under the tie rule, and how far apart in pixels_
// two pixels one step apart along each axis are.
struct RasterCanvas::LineWalk {
  LineWalk(const Line& line, int width, int top, int bottom)
      : LineWalk(int64_t{line.x1} - line.x0, int64_t{line.y1} - line.y0,
                 Axis{line.x0, Sign(int64_t{line.x1} - line.x0), 0, width},
                 Axis{line.y0, Sign(int64_t{line.y1} - line.y0), top, bottom}, width) {}
  int64_t PixelIndex(int64_t major_at, int64_t minor_at) const {
    return x_major ? minor_at * width + major_at : major_at * width + minor_at;
  }
  bool x_major;
  Axis major;
  Axis minor;
  LineSteps steps;
  int64_t major_stride;
  int64_t minor_stride;
  int64_t width;

 private:
  LineWalk(int64_t delta_x, int64_t delta_y, const Axis& columns, const Axis& rows, int width)
      : x_major(Magnitude(delta_x) >= Magnitude(delta_y)),
        major(x_major ? columns : rows),
        minor(x_major ? rows : columns),
        steps(Magnitude(x_major ? delta_x : delta_y), Magnitude(x_major ? delta_y : delta_x),
              minor.step),
        major_stride(x_major ? major.step : major.step * int64_t{width}),
        minor_stride(x_major ? minor.step * int64_t{width} : minor.step),
        width(width) {}
};

namespace {

// Pixel (x, y), counted from the corner, of the ellipse fitting a width by height box: 0 outside,
// 1 inside, 2 on the outline (inside, with a neighbour outside). A pixel belongs to the ellipse
// when its centre does: with the centre's doubled distances u and v from the box's centre,
// (u / width)^2 + (v / height)^2 <= 1, in integers as u^2 height^2 <= width^2 (height^2 - v^2),
// each side below 2^128. Exact, so the shape is symmetric in both axes.
uint8_t EllipsePixel(int64_t width, int64_t height, int64_t x, int64_t y) {
  const uint64_t width_squared = Magnitude(width) * Magnitude(width);
  const uint64_t height_squared = Magnitude(height) * Magnitude(height);
  const auto inside = [&](int64_t at_x, int64_t at_y) {
    if (at_x < 0 || at_x >= width || at_y < 0 || at_y >= height) return false;
    const uint64_t u = Magnitude(2 * at_x + 1 - width);
    const uint64_t v = Magnitude(2 * at_y + 1 - height);
    return Multiply(u * u, height_squared) <= Multiply(width_squared, height_squared - v * v);
  };
  if (!inside(x, y)) return 0;
  return !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1) ? 2 : 1;
}

// The fixed-point walk: `count` pixels from index `pixel`, a step of `along` each, and of
// `across` wherever the 32.32 offset's integer part grows by one.
void WalkFixedPoint(TColor* pixel, int64_t along, int64_t across, uint64_t offset, uint64_t slope,
                    uint64_t count, TColor color) {
  for (const TColor* const end = pixel + static_cast<int64_t>(count) * along; pixel != end;
       pixel += along) {
    pixel[static_cast<int64_t>(offset >> 32) * across] = color;
    offset += slope;
  }
}

}  // namespace

RasterCanvas::RasterCanvas(int width, int height)
    : width_(width),
      height_(height),
      pixels_(static_cast<size_t>(width) * height, clWhite),
      tiles_(width, 0, height) {}

RasterCanvas::SettledTiles::SettledTiles(int width, int top, int bottom)
    : width_(width),
      top_(top),
      bottom_(bottom),
      columns_((width + kSide - 1) / kSide),
      rows_((bottom - top + kSide - 1) / kSide),
      settled_(static_cast<size_t>(columns_) * rows_, 0),
      unsettled_sums_(static_cast<size_t>(columns_ + 1) * (rows_ + 1)) {}

// Inline, as it is the check of every line.
inline bool RasterCanvas::SettledTiles::AllOf(TColor color, int64_t left, int64_t top,
                                              int64_t right, int64_t bottom) {
  if (color != color_) {
    std::fill(settled_.begin(), settled_.end(), 0);
    sums_valid_ = false;
    color_ = color;
  }
  if (!sums_valid_) return false;
  const int64_t stride = columns_ + 1;
  const int64_t first_column = left / kSide, last_column = right / kSide + 1;
  const int64_t first_row = (top - top_) / kSide, last_row = (bottom - top_) / kSide + 1;
  const auto sum = [&](int64_t row, int64_t column) {
    return unsettled_sums_[static_cast<size_t>(row * stride + column)];
  };
  return sum(last_row, last_column) - sum(first_row, last_column) - sum(last_row, first_column) +
             sum(first_row, first_column) ==
         0;
}

void RasterCanvas::SettledTiles::Wrote(int64_t count, const std::vector<TColor>& pixels) {
  // A check costs at most a scan of the rows, so it waits for the rows' worth of writes.
  written_ += count;
  if (written_ >= int64_t{width_} * (bottom_ - top_)) Settle(pixels);
}

void RasterCanvas::SettledTiles::Forget(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  // Unsigned: the box is on the picture, and the divisions become shifts.
  const auto tile = [](int64_t at) { return static_cast<uint64_t>(at) / kSide; };
  for (uint64_t row = tile(top - top_); row <= tile(bottom - top_); ++row) {
    for (uint64_t column = tile(left); column <= tile(right); ++column) {
      settled_[row * columns_ + column] = 0;
    }
  }
  sums_valid_ = false;
}

// Checks the unsettled tiles, each up to its first pixel of another colour, and sums them up.
void RasterCanvas::SettledTiles::Settle(const std::vector<TColor>& pixels) {
  const int64_t stride = columns_ + 1;
  for (int64_t row = 0; row < rows_; ++row) {
    int32_t unsettled_in_row = 0;
    for (int64_t column = 0; column < columns_; ++column) {
      uint8_t& settled = settled_[static_cast<size_t>(row * columns_ + column)];
      if (settled == 0) {
        settled = 1;
        const int64_t right = std::min<int64_t>((column + 1) * kSide, width_);
        const int64_t bottom = std::min<int64_t>(top_ + (row + 1) * kSide, bottom_);
        for (int64_t y = top_ + row * kSide; settled != 0 && y < bottom; ++y) {
          const TColor* const line = pixels.data() + y * width_;
          settled = std::all_of(line + column * kSide, line + right,
                                [&](TColor pixel) { return pixel == color_; });
        }
      }
      unsettled_in_row += 1 - settled;
      unsettled_sums_[static_cast<size_t>((row + 1) * stride + column + 1)] =
          unsettled_sums_[static_cast<size_t>(row * stride + column + 1)] + unsettled_in_row;
    }
  }
  sums_valid_ = true;
  written_ = 0;
}

std::vector<unsigned char> RasterCanvas::RgbBytes() const {
  std::vector<unsigned char> rgb;
  rgb.reserve(pixels_.size() * 3);
  for (const TColor color : pixels_) {  // 0x00BBGGRR
    rgb.push_back(static_cast<unsigned char>(color & 0xFF));
    rgb.push_back(static_cast<unsigned char>((color >> 8) & 0xFF));
    rgb.push_back(static_cast<unsigned char>((color >> 16) & 0xFF));
  }
  return rgb;
}

void RasterCanvas::SetPenColor(TColor color) { pen_color_ = color; }
void RasterCanvas::SetBrushColor(TColor color) { brush_color_ = color; }
// The only brush style this canvas knows; the brush starts solid.
void RasterCanvas::SetBrushStyleSolid() {}

void RasterCanvas::MoveTo(int x, int y) {
  x_ = x;
  y_ = y;
}

// Inline, as it is the check of every line in every band: most lines miss most bands, and most
// of the rest fall on pixels of their colour already.
inline void RasterCanvas::DrawLine(const Line& line, TColor color, SettledTiles& band) {
  const int box_top = std::max(std::min(line.y0, line.y1), band.Top());
  const int box_bottom = std::min(std::max(line.y0, line.y1), band.Bottom() - 1);
  if (box_top > box_bottom) return;
  const int box_left = std::max(std::min(line.x0, line.x1), 0);
  const int box_right = std::min(std::max(line.x0, line.x1), width_ - 1);
  if (box_left > box_right || band.AllOf(color, box_left, box_top, box_right, box_bottom)) return;
  WalkLine(line, color, band);
}

void RasterCanvas::WalkLine(const Line& line, TColor color, SettledTiles& band) {
  const LineWalk walk(line, width_, band.Top(), band.Bottom());
  if (walk.steps.major == 0) return;
  const auto on_picture = [&](int64_t column, int64_t row) {
    return column >= 0 && column < width_ && row >= 0 && row < height_;
  };
  // Every line of a picture up to 46,341 pixels wide is short enough for the fixed-point walk.
  if (on_picture(line.x0, line.y0) && on_picture(line.x1, line.y1) &&
      walk.steps.major * walk.steps.major <= uint64_t{1} << 31) {
    WalkShortLine(line, walk, color, band);
  } else {
    WalkAnyLine(walk, color, band);
  }
}

// In 32.32 fixed point the minor offset, each term rounded up, is after k steps at most k + 1
// units of 2^-32 above the exact fraction (bias + 2 k minor) / (2 major), which never crosses an
// integer while major * major <= 2^31. A step is then one addition, and the steps on the band's
// rows are found from the same sums.
void RasterCanvas::WalkShortLine(const Line& line, const LineWalk& walk, TColor color,
                                 SettledTiles& band) {
  const LineSteps& steps = walk.steps;
  const Axis &major = walk.major, &minor = walk.minor;
  const uint64_t twice_major = 2 * steps.major;
  const uint64_t start_offset = ((steps.bias << 32) + twice_major - 1) / twice_major;
  const uint64_t slope = ((steps.minor << 32) + steps.major - 1) / steps.major;
  // All steps when the line lies on the band's rows; else those on them.
  uint64_t first = 0, end = steps.major;
  const bool whole =
      std::min(line.y0, line.y1) >= band.Top() && std::max(line.y0, line.y1) < band.Bottom();
  if (!whole) {
    if (walk.x_major) {
      // The steps whose minor offset lands on the band's rows: the first step at an offset of
      // at least the first such offset, up to the first past the last.
      const auto first_at = [&](int64_t offset) -> uint64_t {
        if (offset <= 0) return 0;
        if (slope == 0) return steps.major;
        const uint64_t target = static_cast<uint64_t>(offset) << 32;
        return std::min(steps.major, (target - start_offset + slope - 1) / slope);
      };
      first = first_at(minor.FirstStepInside());
      end = first_at(minor.LastStepInside() + 1);
    } else {
      first = static_cast<uint64_t>(std::max<int64_t>(0, major.FirstStepInside()));
      end = static_cast<uint64_t>(
          std::clamp<int64_t>(major.LastStepInside() + 1, 0, static_cast<int64_t>(steps.major)));
    }
  }
  if (first >= end) return;
  // The box of exactly these steps' pixels, which is much smaller than the line's when it
  // crosses the band.
  const int64_t major_first = major.start + major.step * static_cast<int64_t>(first);
  const int64_t major_last = major.start + major.step * static_cast<int64_t>(end - 1);
  const int64_t minor_first =
      minor.start + minor.step * static_cast<int64_t>((start_offset + first * slope) >> 32);
  const int64_t minor_last =
      minor.start + minor.step * static_cast<int64_t>((start_offset + (end - 1) * slope) >> 32);
  const int64_t column_first = walk.x_major ? major_first : minor_first;
  const int64_t column_last = walk.x_major ? major_last : minor_last;
  const int64_t row_first = walk.x_major ? minor_first : major_first;
  const int64_t row_last = walk.x_major ? minor_last : major_last;
  if (!whole &&
      band.AllOf(color, std::min(column_first, column_last), std::min(row_first, row_last),
                 std::max(column_first, column_last), std::max(row_first, row_last))) {
    return;
  }
  // Counted first, so that the walk ends the function with few values left to keep.
  band.Wrote(static_cast<int64_t>(end - first), pixels_);
  WalkFixedPoint(pixels_.data() + walk.PixelIndex(major_first, minor.start), walk.major_stride,
                 walk.minor_stride, start_offset + first * slope, slope, end - first, color);
}

// The steps whose major coordinate is on the part drawn on, by the exact walk of the rule, each
// kept when its minor coordinate is on it too.
void RasterCanvas::WalkAnyLine(const LineWalk& walk, TColor color, SettledTiles& band) {
  const LineSteps& steps = walk.steps;
  const Axis &major = walk.major, &minor = walk.minor;
  const int64_t first = std::max<int64_t>(0, major.FirstStepInside());
  const int64_t last =
      std::min<int64_t>(static_cast<int64_t>(steps.major) - 1, major.LastStepInside());
  const LineSteps::Position position = steps.At(first);
  int64_t major_at = major.start + major.step * first;
  int64_t minor_at = minor.start + minor.step * static_cast<int64_t>(position.offset);
  auto remainder = static_cast<int64_t>(position.remainder);
  const auto twice_major = static_cast<int64_t>(2 * steps.major);
  const auto twice_minor = static_cast<int64_t>(2 * steps.minor);
  for (int64_t i = first; i <= last; ++i) {
    if (minor.Inside(minor_at))
      pixels_[static_cast<size_t>(walk.PixelIndex(major_at, minor_at))] = color;
    // Without a branch: whether the minor coordinate steps is unpredictable.
    remainder += twice_minor;
    const int64_t carry = remainder >= twice_major;
    remainder -= carry * twice_major;
    minor_at += carry * minor.step;
    major_at += major.step;
  }
  band.Wrote(std::max<int64_t>(0, last - first + 1), pixels_);
}

void RasterCanvas::LineTo(int x, int y) {
  DrawLine({x_, y_, x, y}, pen_color_, tiles_);
  x_ = x;
  y_ = y;
}

void Canvas::LinesThenEllipses(const LineRun& lines, const EllipseRun& ellipses) {
  for (int i = 0; i < lines.count; ++i) {
    const Line line = lines.line(i);
    SetPenColor(lines.pen);
    MoveTo(line.x0, line.y0);
    LineTo(line.x1, line.y1);
  }
  for (int i = 0; i < ellipses.count; ++i) {
    const Box box = ellipses.box(i);
    SetPenColor(ellipses.pen);
    SetBrushColor(ellipses.brush);
    SetBrushStyleSolid();
    Ellipse(box.x1, box.y1, box.x2, box.y2);
  }
}

namespace {

// Runs `work` on `threads` threads at once, this one among them, or on fewer when the system has
// no more to spare, threads or memory for one; `work` takes its share itself, so that a thread
// that the system starts late holds no one up. `work` must not throw.
void RunOnThreads(int threads, const std::function<void()>& work) {
  std::vector<std::thread> started;
  started.reserve(static_cast<size_t>(std::max(threads - 1, 0)));
  try {
    while (static_cast<int>(started.size()) + 1 < threads) started.emplace_back(work);
  } catch (const std::system_error&) {
    // No more threads to be had: those there are do the work.
  } catch (const std::bad_alloc&) {
    // Nor the memory of one.
  }
  work();
  for (std::thread& thread : started) thread.join();
}

}  // namespace

void RasterCanvas::LinesThenEllipses(const LineRun& lines, const EllipseRun& ellipses) {
  // Each band reads every line and box, so more bands cost more in all; past eight, the largest
  // scene drew no sooner. A thread takes about as long to start as one band takes to draw a
  // thousand lines, so a small scene is drawn on this thread alone.
  constexpr int kMostBands = 8;
  constexpr int kFewestForThreads = 4096;
  const bool large = int64_t{lines.count} + ellipses.count >= kFewestForThreads;
  LinesThenEllipsesInBands(lines, ellipses, large ? std::min(UsableCpus(), kMostBands) : 1);
}

void RasterCanvas::LinesThenEllipsesInBands(const LineRun& lines, const EllipseRun& ellipses,
                                            int bands) {
  const int count = std::max(lines.count, 0);
  bands = std::max(bands, 1);
  const int band_height = std::max(1, (height_ + bands - 1) / bands);
  const int band_count = (height_ + band_height - 1) / band_height;
  // Every band reads every line, so they are gathered once, in slices. Left uninitialised, so
  // that the memory is first touched by the threads, side by side.
  const std::unique_ptr<Line[]> lines_owner(new Line[static_cast<size_t>(count)]);
  const std::unique_ptr<std::atomic<bool>[]> gathered_owner(new std::atomic<bool>[band_count]());
  // What the threads read for every line is copied into their own closures: a value that shares
  // a cache line with one another thread writes (this one's stack, as it works) would be fetched
  // anew each time.
  Line* const gathered_lines = lines_owner.get();
  std::atomic<bool>* const gathered = gathered_owner.get();
  const auto slice_start = [count, band_count](int slice) {
    return static_cast<int>(int64_t{count} * slice / band_count);
  };
  const auto gather = [gathered_lines, gathered, slice_start, &lines](int slice) {
    const int end = slice_start(slice + 1);
    for (int i = slice_start(slice); i < end; ++i) gathered_lines[i] = lines.line(i);
    gathered[slice].store(true, std::memory_order_release);
    gathered[slice].notify_all();
  };
  // A band draws every slice of lines, each once it is gathered, with tiles of its own; then
  // every ellipse on its rows, in order, with a shape of its own. The boxes are read in order, so
  // each band reads them itself. The tiles and shapes are made here, so that the threads
  // allocate nothing and cannot fail; each band's on cache lines of its own, as its thread writes
  // them all the time.
  struct alignas(64) Band {
    SettledTiles tiles;
    EllipseShape shape;
  };
  std::vector<Band> band_state;
  band_state.reserve(static_cast<size_t>(band_count));
  for (int top = 0; top < height_; top += band_height) {
    band_state.push_back({SettledTiles(width_, top, std::min(top + band_height, height_)), {}});
  }
  const auto draw = [this, gathered_lines, gathered, slice_start, band_count,
                     bands_state = band_state.data(), pen = lines.pen,
                     ellipse_count = ellipses.count, ellipse_pen = ellipses.pen,
                     brush = ellipses.brush, &box = ellipses.box](int band) {
    SettledTiles& tiles = bands_state[band].tiles;
    EllipseShape& shape = bands_state[band].shape;
    const int top = tiles.Top(), bottom = tiles.Bottom();
    for (int k = 0; k < band_count; ++k) {
      const int slice = (band + k) % band_count;
      gathered[slice].wait(false, std::memory_order_acquire);
      const Line* const end = gathered_lines + slice_start(slice + 1);
      for (const Line* l = gathered_lines + slice_start(slice); l != end; ++l) {
        DrawLine(*l, pen, tiles);
      }
    }
    for (int i = 0; i < ellipse_count; ++i) {
      const Box b = box(i);
      if (std::max(b.y1, b.y2) > top && std::min(b.y1, b.y2) < bottom) {
        DrawEllipse(b, ellipse_pen, brush, top, bottom, shape);
      }
    }
  };
  // Slices first, then bands, each to whichever thread asks first.
  std::atomic<int> next_slice{0}, next_band{0};
  RunOnThreads(band_count, [gather, draw, band_count, &next_slice, &next_band] {
    for (int slice; (slice = next_slice.fetch_add(1)) < band_count;) gather(slice);
    for (int band; (band = next_band.fetch_add(1)) < band_count;) draw(band);
  });
  // The picture's own tiles knew nothing of these pixels; the pen, brush and position are left
  // as the plain loop leaves them.
  if (width_ > 0 && height_ > 0) tiles_.Forget(0, 0, width_ - 1, height_ - 1);
  if (count > 0) {
    const Line last = band_count > 0 ? gathered_lines[count - 1] : lines.line(count - 1);
    pen_color_ = lines.pen;
    x_ = last.x1;
    y_ = last.y1;
  }
  if (ellipses.count > 0) {
    pen_color_ = ellipses.pen;
    brush_color_ = ellipses.brush;
  }
}

void RasterCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  const int left = std::max(std::min(x1, x2), 0), right = std::min(std::max(x1, x2), width_);
  const int top = std::max(std::min(y1, y2), 0), bottom = std::min(std::max(y1, y2), height_);
  if (left >= right || top >= bottom) return;
  tiles_.Forget(left, top, right - 1, bottom - 1);
  DrawEllipse({x1, y1, x2, y2}, pen_color_, brush_color_, 0, height_, ellipse_shape_);
}

void RasterCanvas::DrawEllipse(const Box& box, TColor pen, TColor brush, int top, int bottom,
                               EllipseShape& shape) {
  const int64_t left = std::min(box.x1, box.x2);
  const int64_t box_top = std::min(box.y1, box.y2);
  const int64_t width = int64_t{std::max(box.x1, box.x2)} - left;
  const int64_t height = int64_t{std::max(box.y1, box.y2)} - box_top;
  const int64_t first_x = std::max<int64_t>(left, 0);
  const int64_t end_x = std::min<int64_t>(left + width, width_);
  const int64_t first_y = std::max<int64_t>(box_top, top);
  const int64_t end_y = std::min<int64_t>(box_top + height, bottom);
  if (first_x >= end_x || first_y >= end_y) return;
  const TColor colors[] = {0, brush, pen};
  if (width > EllipseShape::kLargestSide || height > EllipseShape::kLargestSide) {
    for (int64_t y = first_y; y < end_y; ++y) {
      TColor* const row = pixels_.data() + y * width_;
      for (int64_t x = first_x; x < end_x; ++x) {
        const uint8_t kind = EllipsePixel(width, height, x - left, y - box_top);
        if (kind != 0) row[x] = colors[kind];
      }
    }
    return;
  }
  if (width != shape.width || height != shape.height) {
    shape.kinds.resize(static_cast<size_t>(width * height));
    for (int64_t y = 0; y < height; ++y) {
      for (int64_t x = 0; x < width; ++x) {
        shape.kinds[y * width + x] = EllipsePixel(width, height, x, y);
      }
    }
    shape.width = width;
    shape.height = height;
  }
  for (int64_t y = first_y; y < end_y; ++y) {
    TColor* const row = pixels_.data() + y * width_;
    const uint8_t* const kinds = shape.kinds.data() + (y - box_top) * width;
    for (int64_t x = first_x; x < end_x; ++x) {
      if (const uint8_t kind = kinds[x - left]; kind != 0) row[x] = colors[kind];
    }
  }
}
