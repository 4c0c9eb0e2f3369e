#include "canvas.h"

#include <algorithm>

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
  // remainder Bresenham carries on from. Exact, as i * minor < 2^64 for 32-bit coordinates.
  struct Position {
    uint64_t offset;
    uint64_t remainder;  // below 2 * major
  };
  Position At(int64_t i) const {
    if (i == 0) return {0, bias};  // the common start, without a division
    const uint64_t product = static_cast<uint64_t>(i) * minor;
    const uint64_t twice_rest = 2 * (product % major) + bias;
    const bool carry = twice_rest >= 2 * major;
    return {product / major + carry, twice_rest - (carry ? 2 * major : 0)};
  }
  uint64_t major;
  uint64_t minor;
  uint64_t bias;
};

// One axis of a line: where it starts, which way it goes, and the bitmap's size along it.
struct Axis {
  // The first and last steps that land inside the bitmap along this axis.
  int64_t FirstStepInside() const { return step > 0 ? -start : start - (extent - 1); }
  int64_t LastStepInside() const { return step > 0 ? extent - 1 - start : start; }
  bool Inside(uint64_t offset) const {
    const int64_t at = start + step * static_cast<int64_t>(offset);
    return at >= 0 && at < extent;
  }
  int64_t start;
  int step;
  int64_t extent;
};

int Sign(int64_t value) { return (value > 0) - (value < 0); }
uint64_t Magnitude(int64_t value) { return static_cast<uint64_t>(value < 0 ? -value : value); }

}  // namespace

RasterCanvas::RasterCanvas(int width, int height)
    : width_(width),
      height_(height),
      pixels_(static_cast<size_t>(width) * height, clWhite),
      tile_columns_((width + kTileSide - 1) / kTileSide),
      tile_rows_((height + kTileSide - 1) / kTileSide),
      settled_(static_cast<size_t>(tile_columns_) * tile_rows_, 0),
      unsettled_sums_(static_cast<size_t>(tile_columns_ + 1) * (tile_rows_ + 1)) {}

// Whether every pixel of the box, inclusive and on the bitmap, is known to be settled_color_.
bool RasterCanvas::Settled(int64_t left, int64_t top, int64_t right, int64_t bottom) const {
  if (!sums_valid_) return false;
  const int64_t stride = tile_columns_ + 1;
  const int64_t first_column = left / kTileSide, last_column = right / kTileSide + 1;
  const int64_t first_row = top / kTileSide, last_row = bottom / kTileSide + 1;
  const auto sum = [&](int64_t row, int64_t column) {
    return unsettled_sums_[static_cast<size_t>(row * stride + column)];
  };
  return sum(last_row, last_column) - sum(first_row, last_column) - sum(last_row, first_column) +
             sum(first_row, first_column) ==
         0;
}

// Forgets what is known of the tiles under the box, inclusive and on the bitmap.
void RasterCanvas::UnsettleTiles(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  for (int64_t row = top / kTileSide; row <= bottom / kTileSide; ++row) {
    for (int64_t column = left / kTileSide; column <= right / kTileSide; ++column) {
      settled_[static_cast<size_t>(row * tile_columns_ + column)] = 0;
    }
  }
  sums_valid_ = false;
}

// Checks the unsettled tiles, each up to its first pixel of another colour, and sums them up.
void RasterCanvas::SettleTiles() {
  const int64_t stride = tile_columns_ + 1;
  for (int64_t row = 0; row < tile_rows_; ++row) {
    int32_t unsettled_in_row = 0;
    for (int64_t column = 0; column < tile_columns_; ++column) {
      uint8_t& settled = settled_[static_cast<size_t>(row * tile_columns_ + column)];
      if (settled == 0) {
        settled = 1;
        const int64_t right = std::min<int64_t>((column + 1) * kTileSide, width_);
        const int64_t bottom = std::min<int64_t>((row + 1) * kTileSide, height_);
        for (int64_t y = row * kTileSide; settled != 0 && y < bottom; ++y) {
          const TColor* const line = pixels_.data() + y * width_;
          settled = std::all_of(line + column * kTileSide, line + right,
                                [&](TColor pixel) { return pixel == settled_color_; });
        }
      }
      unsettled_in_row += 1 - settled;
      unsettled_sums_[static_cast<size_t>((row + 1) * stride + column + 1)] =
          unsettled_sums_[static_cast<size_t>(row * stride + column + 1)] + unsettled_in_row;
    }
  }
  sums_valid_ = true;
  written_since_settling_ = 0;
}

void RasterCanvas::SetPenColor(TColor color) { pen_color_ = color; }
void RasterCanvas::SetBrushColor(TColor color) { brush_color_ = color; }
// The only brush style this canvas knows; the brush starts solid.
void RasterCanvas::SetBrushStyleSolid() {}

void RasterCanvas::MoveTo(int x, int y) {
  x_ = x;
  y_ = y;
}

void RasterCanvas::LineTo(int x, int y) {
  const int64_t delta_x = int64_t{x} - x_;
  const int64_t delta_y = int64_t{y} - y_;
  const bool x_major = Magnitude(delta_x) >= Magnitude(delta_y);
  Axis major{x_major ? x_ : y_, Sign(x_major ? delta_x : delta_y), x_major ? width_ : height_};
  Axis minor{x_major ? y_ : x_, Sign(x_major ? delta_y : delta_x), x_major ? height_ : width_};
  const LineSteps steps(Magnitude(x_major ? delta_x : delta_y),
                        Magnitude(x_major ? delta_y : delta_x), minor.step);
  const int64_t box_left = std::max<int64_t>(std::min(x_, x), 0);
  const int64_t box_right = std::min<int64_t>(std::max(x_, x), width_ - 1);
  const int64_t box_top = std::max<int64_t>(std::min(y_, y), 0);
  const int64_t box_bottom = std::min<int64_t>(std::max(y_, y), height_ - 1);
  x_ = x;
  y_ = y;
  if (steps.major == 0 || box_left > box_right || box_top > box_bottom) return;
  if (pen_color_ != settled_color_) {
    std::fill(settled_.begin(), settled_.end(), 0);
    sums_valid_ = false;
    settled_color_ = pen_color_;
  }
  if (Settled(box_left, box_top, box_right, box_bottom)) return;  // it would change no pixel

  // Only the steps that land on the bitmap are walked: first those whose major coordinate is
  // on it, then, as the minor offset only grows, those whose minor coordinate is too. A line
  // whose ends are both on the bitmap lies on it throughout.
  int64_t first = std::max<int64_t>(0, major.FirstStepInside());
  int64_t last = std::min<int64_t>(static_cast<int64_t>(steps.major) - 1, major.LastStepInside());
  if (first > last) return;
  const bool ends_inside =
      x >= 0 && x < width_ && y >= 0 && y < height_ && major.Inside(0) && minor.Inside(0);
  if (!ends_inside &&
      (!minor.Inside(steps.At(first).offset) || !minor.Inside(steps.At(last).offset))) {
    // The first step of first..last + 1 whose offset is `offset` or more (a binary search).
    const auto first_step_reaching = [&](int64_t offset) {
      int64_t low = first;
      int64_t high = last + 1;
      while (low < high) {
        const int64_t middle = low + (high - low) / 2;
        if (steps.At(middle).offset < static_cast<uint64_t>(offset)) {
          low = middle + 1;
        } else {
          high = middle;
        }
      }
      return low;
    };
    const int64_t high = minor.LastStepInside();
    if (high < 0) return;
    const int64_t new_first = first_step_reaching(std::max<int64_t>(minor.FirstStepInside(), 0));
    last = first_step_reaching(high + 1) - 1;
    first = new_first;
    if (first > last) return;
  }

  // The steps on the bitmap, by fixed point or, for very long lines, by Bresenham in two
  // independent halves that run interleaved.
  const int64_t major_stride = x_major ? major.step : major.step * int64_t{width_};
  const int64_t minor_stride = x_major ? minor.step * int64_t{width_} : minor.step;
  const auto twice_major = static_cast<int64_t>(2 * steps.major);
  const auto twice_minor = static_cast<int64_t>(2 * steps.minor);
  struct Walker {
    int64_t pixel;  // an index into pixels_
    int64_t remainder;
  };
  const auto walker_at = [&](int64_t step) {
    const LineSteps::Position position = steps.At(step);
    const int64_t major_at = major.start + major.step * step;
    const int64_t minor_at = minor.start + minor.step * static_cast<int64_t>(position.offset);
    const int64_t pixel_x = x_major ? major_at : minor_at;
    const int64_t pixel_y = x_major ? minor_at : major_at;
    return Walker{pixel_y * width_ + pixel_x, static_cast<int64_t>(position.remainder)};
  };
  const TColor color = pen_color_;  // a local: the stores below could alias the member
  const int64_t count = last - first + 1;
  const Walker start = walker_at(first);
  // Settling costs at most a scan of the picture, so it waits for a picture's worth of writes.
  written_since_settling_ += count;
  if (written_since_settling_ >= static_cast<int64_t>(pixels_.size())) SettleTiles();

  // The minor offset as 32.32 fixed point, each term rounded up: after k steps it is at most
  // k + 1 units of 2^-32 above the exact fraction (remainder + 2 k minor) / (2 major), which never
  // crosses an integer while major * count <= 2^31. A step is then one addition, not Bresenham's
  // chain of dependent operations on the remainder.
  if (steps.major * static_cast<uint64_t>(count) <= uint64_t{1} << 31) {
    const uint64_t twice_major_units = 2 * steps.major;
    uint64_t offset = ((static_cast<uint64_t>(start.remainder) << 32) + twice_major_units - 1) /
                      twice_major_units;
    const uint64_t slope = ((steps.minor << 32) + steps.major - 1) / steps.major;
    int64_t pixel = start.pixel;
    for (int64_t i = 0; i < count; ++i) {
      pixels_[static_cast<size_t>(pixel + static_cast<int64_t>(offset >> 32) * minor_stride)] =
          color;
      offset += slope;
      pixel += major_stride;
    }
    return;
  }

  const auto plot_and_step = [&](Walker& walker) {
    pixels_[static_cast<size_t>(walker.pixel)] = color;
    walker.pixel += major_stride;
    walker.remainder += twice_minor;
    // All ones when the minor coordinate steps, without a branch: slopes are unpredictable.
    const int64_t step_minor = (twice_major - 1 - walker.remainder) >> 63;
    walker.remainder -= twice_major & step_minor;
    walker.pixel += minor_stride & step_minor;
  };
  const int64_t half = count / 2;
  Walker front = start;
  Walker back = walker_at(first + half);
  for (int64_t i = 0; i < half; ++i) {
    plot_and_step(front);
    plot_and_step(back);
  }
  if (count % 2 != 0) plot_and_step(back);
}

void RasterCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  const int64_t left = std::min(x1, x2);
  const int64_t top = std::min(y1, y2);
  const int64_t width = int64_t{std::max(x1, x2)} - left;
  const int64_t height = int64_t{std::max(y1, y2)} - top;
  if (width == 0 || height == 0) return;
  const auto width_squared = static_cast<long double>(width) * width;
  const auto height_squared = static_cast<long double>(height) * height;

  // A pixel belongs to the ellipse when its centre does: with the centre's doubled distances u
  // and v from the box's centre, (u / width)^2 + (v / height)^2 <= 1. The test is exact under
  // mirroring, so the shape is symmetric in both axes. x and y count from the box's corner.
  const auto inside = [&](int64_t x, int64_t y) {
    const auto u = static_cast<long double>(2 * x + 1 - width);
    const auto v = static_cast<long double>(2 * y + 1 - height);
    return u * u * height_squared + v * v * width_squared <= width_squared * height_squared;
  };
  const auto shape = [&](int64_t x, int64_t y) -> uint8_t {
    if (!inside(x, y)) return 0;
    return !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1) ? 2 : 1;
  };

  // The viewer draws thousands of equal small discs: their shape is worked out once.
  constexpr int64_t kShapeCacheSide = 32;
  const bool cached = width <= kShapeCacheSide && height <= kShapeCacheSide;
  if (cached && (width != ellipse_shape_width_ || height != ellipse_shape_height_)) {
    ellipse_shape_.resize(static_cast<size_t>(width * height));
    for (int64_t y = 0; y < height; ++y) {
      for (int64_t x = 0; x < width; ++x) ellipse_shape_[y * width + x] = shape(x, y);
    }
    ellipse_shape_width_ = width;
    ellipse_shape_height_ = height;
  }
  const TColor colors[] = {0, brush_color_, pen_color_};
  const int64_t first_x = std::max<int64_t>(left, 0);
  const int64_t end_x = std::min<int64_t>(left + width, width_);
  const int64_t first_y = std::max<int64_t>(top, 0);
  const int64_t end_y = std::min<int64_t>(top + height, height_);
  if (first_x >= end_x || first_y >= end_y) return;
  UnsettleTiles(first_x, first_y, end_x - 1, end_y - 1);
  for (int64_t y = first_y; y < end_y; ++y) {
    for (int64_t x = first_x; x < end_x; ++x) {
      const uint8_t kind =
          cached ? ellipse_shape_[(y - top) * width + (x - left)] : shape(x - left, y - top);
      if (kind != 0) {
        pixels_[static_cast<size_t>(y) * width_ + static_cast<size_t>(x)] = colors[kind];
      }
    }
  }
}
