#include "canvas.h"

#include <algorithm>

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

// One axis of a line: where it starts, which way it goes, and the bitmap's size along it.
struct Axis {
  // The first and last steps that land inside the bitmap along this axis.
  int64_t FirstStepInside() const { return step > 0 ? -start : start - (extent - 1); }
  int64_t LastStepInside() const { return step > 0 ? extent - 1 - start : start; }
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
      tiles_(width, height) {}

RasterCanvas::SettledTiles::SettledTiles(int width, int height)
    : width_(width),
      height_(height),
      columns_((width + kSide - 1) / kSide),
      rows_((height + kSide - 1) / kSide),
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
  const int64_t first_row = top / kSide, last_row = bottom / kSide + 1;
  const auto sum = [&](int64_t row, int64_t column) {
    return unsettled_sums_[static_cast<size_t>(row * stride + column)];
  };
  return sum(last_row, last_column) - sum(first_row, last_column) - sum(last_row, first_column) +
             sum(first_row, first_column) ==
         0;
}

void RasterCanvas::SettledTiles::Wrote(int64_t count, const std::vector<TColor>& pixels) {
  // A check costs at most a scan of the picture, so it waits for a picture's worth of writes.
  written_ += count;
  if (written_ >= static_cast<int64_t>(pixels.size())) Settle(pixels);
}

void RasterCanvas::SettledTiles::Forget(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  for (int64_t row = top / kSide; row <= bottom / kSide; ++row) {
    for (int64_t column = left / kSide; column <= right / kSide; ++column) {
      settled_[static_cast<size_t>(row * columns_ + column)] = 0;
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
        const int64_t bottom = std::min<int64_t>((row + 1) * kSide, height_);
        for (int64_t y = row * kSide; settled != 0 && y < bottom; ++y) {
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

void RasterCanvas::LineTo(int x, int y) {
  const int64_t delta_x = int64_t{x} - x_;
  const int64_t delta_y = int64_t{y} - y_;
  const bool x_major = Magnitude(delta_x) >= Magnitude(delta_y);
  const Axis major{x_major ? x_ : y_, Sign(x_major ? delta_x : delta_y),
                   x_major ? width_ : height_};
  const Axis minor{x_major ? y_ : x_, Sign(x_major ? delta_y : delta_x),
                   x_major ? height_ : width_};
  const LineSteps steps(Magnitude(x_major ? delta_x : delta_y),
                        Magnitude(x_major ? delta_y : delta_x), minor.step);
  const int64_t box_left = std::max<int64_t>(std::min(x_, x), 0);
  const int64_t box_right = std::min<int64_t>(std::max(x_, x), width_ - 1);
  const int64_t box_top = std::max<int64_t>(std::min(y_, y), 0);
  const int64_t box_bottom = std::min<int64_t>(std::max(y_, y), height_ - 1);
  const auto on_picture = [&](int64_t column, int64_t row) {
    return column >= 0 && column < width_ && row >= 0 && row < height_;
  };
  const bool ends_inside = on_picture(x_, y_) && on_picture(x, y);
  x_ = x;
  y_ = y;
  if (steps.major == 0 || box_left > box_right || box_top > box_bottom) return;
  if (tiles_.AllOf(pen_color_, box_left, box_top, box_right, box_bottom)) return;
  const TColor color = pen_color_;  // a local: the stores below could alias the member
  // Pixels as indices into pixels_; a step along either axis is a fixed stride.
  const int64_t major_stride = x_major ? major.step : major.step * int64_t{width_};
  const int64_t minor_stride = x_major ? minor.step * int64_t{width_} : minor.step;
  const auto pixel_index = [&](int64_t major_at, int64_t minor_at) {
    return x_major ? minor_at * width_ + major_at : major_at * width_ + minor_at;
  };

  // A line with both ends on the picture, short enough for 32.32 fixed point: the minor offset,
  // each term rounded up, is after k steps at most k + 1 units of 2^-32 above the exact fraction
  // (bias + 2 k minor) / (2 major), which never crosses an integer while major * major <= 2^31.
  // A step is then one addition. Every line of a picture up to 46,341 pixels wide is one.
  if (ends_inside && steps.major * steps.major <= uint64_t{1} << 31) {
    const uint64_t twice_major = 2 * steps.major;
    uint64_t offset = ((steps.bias << 32) + twice_major - 1) / twice_major;
    const uint64_t slope = ((steps.minor << 32) + steps.major - 1) / steps.major;
    int64_t pixel = pixel_index(major.start, minor.start);
    for (uint64_t i = 0; i < steps.major; ++i) {
      pixels_[static_cast<size_t>(pixel + static_cast<int64_t>(offset >> 32) * minor_stride)] =
          color;
      offset += slope;
      pixel += major_stride;
    }
    tiles_.Wrote(static_cast<int64_t>(steps.major), pixels_);
    return;
  }

  // Any other line: the steps whose major coordinate is on the picture, by the exact walk of the
  // rule, each kept when its minor coordinate is on the picture too.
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
    if (minor_at >= 0 && minor_at < minor.extent) {
      pixels_[static_cast<size_t>(pixel_index(major_at, minor_at))] = color;
    }
    // Without a branch: whether the minor coordinate steps is unpredictable.
    remainder += twice_minor;
    const int64_t carry = remainder >= twice_major;
    remainder -= carry * twice_major;
    minor_at += carry * minor.step;
    major_at += major.step;
  }
  tiles_.Wrote(std::max<int64_t>(0, last - first + 1), pixels_);
}

void RasterCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  const int64_t left = std::min(x1, x2);
  const int64_t top = std::min(y1, y2);
  const int64_t width = int64_t{std::max(x1, x2)} - left;
  const int64_t height = int64_t{std::max(y1, y2)} - top;
  if (width == 0 || height == 0) return;
  const uint64_t width_squared = Magnitude(width) * Magnitude(width);
  const uint64_t height_squared = Magnitude(height) * Magnitude(height);

  // A pixel belongs to the ellipse when its centre does: with the centre's doubled distances u
  // and v from the box's centre, (u / width)^2 + (v / height)^2 <= 1, in integers as
  // u^2 height^2 <= width^2 (height^2 - v^2), each side below 2^128. Exact, so the shape is
  // symmetric in both axes. x and y count from the box's corner.
  const auto inside = [&](int64_t x, int64_t y) {
    if (x < 0 || x >= width || y < 0 || y >= height) return false;
    const uint64_t u = Magnitude(2 * x + 1 - width);
    const uint64_t v = Magnitude(2 * y + 1 - height);
    return Multiply(u * u, height_squared) <= Multiply(width_squared, height_squared - v * v);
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
  tiles_.Forget(first_x, first_y, end_x - 1, end_y - 1);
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
