#include "canvas.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "test_helpers.h"

namespace {

std::string LineArt(int x0, int y0, int x1, int y1) {
  RasterCanvas canvas(6, 5);
  canvas.SetPenColor(clBlue);
  canvas.MoveTo(x0, y0);
  canvas.LineTo(x1, y1);
  return Art(canvas);
}

TEST(RasterCanvas, StartsWhite) { EXPECT_EQ(Art(RasterCanvas(3, 2)), "...\n...\n"); }

TEST(RasterCanvas, GivesItsPixelsAsRedGreenBlueBytes) {
  RasterCanvas canvas(3, 1);
  canvas.SetPenColor(clRed);
  canvas.MoveTo(0, 0);
  canvas.LineTo(1, 0);
  canvas.SetPenColor(0x123456);  // blue 0x12, green 0x34, red 0x56
  canvas.LineTo(2, 0);
  EXPECT_EQ(canvas.RgbBytes(),
            (std::vector<unsigned char>{255, 0, 0, 0x56, 0x34, 0x12, 255, 255, 255}));
}

TEST(RasterCanvas, DrawsLinesWithoutTheEndPixel) {
  const struct {
    int x0, y0, x1, y1;
    const char* art;
  } cases[] = {
      {1, 1, 5, 1, "......\n.BBBB.\n......\n......\n......\n"},
      {4, 3, 0, 3, "......\n......\n......\n.BBBB.\n......\n"},
      {2, 0, 2, 4, "..B...\n..B...\n..B...\n..B...\n......\n"},
      {0, 0, 4, 4, "B.....\n.B....\n..B...\n...B..\n......\n"},
      {5, 4, 1, 0, "......\n..B...\n...B..\n....B.\n.....B\n"},
      {3, 2, 3, 2, "......\n......\n......\n......\n......\n"},
      // Halfway between two pixels the line takes the upper or left one, as Windows's GDI does.
      {0, 0, 4, 2, "BB....\n..BB..\n......\n......\n......\n"},
      {4, 2, 0, 0, ".B....\n..BB..\n....B.\n......\n......\n"},
      {1, 0, 3, 4, ".B....\n.B....\n..B...\n..B...\n......\n"},
      // Starting just off the right or bottom edge, where the layout puts its extreme points.
      {6, 2, 0, 2, "......\n......\n.BBBBB\n......\n......\n"},
      {6, 4, 0, 4, "......\n......\n......\n......\n.BBBBB\n"},
      {2, 5, 2, 0, "......\n..B...\n..B...\n..B...\n..B...\n"},
      // Clipped, and exact however far the ends lie off the picture.
      {-3, -3, 10, 10, "B.....\n.B....\n..B...\n...B..\n....B.\n"},
      {INT_MIN, 2, INT_MAX, 2, "......\n......\nBBBBBB\n......\n......\n"},
      {INT_MAX, INT_MAX, INT_MIN, INT_MIN, "B.....\n.B....\n..B...\n...B..\n....B.\n"},
      {0, INT_MIN + 2, 1, INT_MAX, "B.....\n.B....\n.B....\n.B....\n.B....\n"},
      {INT_MIN + 2, 0, INT_MAX, 1, "B.....\n.BBBBB\n......\n......\n......\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LineArt(c.x0, c.y0, c.x1, c.y1), c.art)
        << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
  }
}

// Clipping must give the same pixels as drawing on a larger picture and cropping it.
TEST(RasterCanvas, ClipsLinesLikeCropping) {
  constexpr int kMargin = 20;
  std::mt19937 random(7);
  std::uniform_int_distribution<int> coordinate(-15, 20);
  for (int round = 0; round < 2000; ++round) {
    const int x0 = coordinate(random), y0 = coordinate(random);
    const int x1 = coordinate(random), y1 = coordinate(random);
    RasterCanvas large(6 + 2 * kMargin, 5 + 2 * kMargin);
    large.SetPenColor(clBlue);
    large.MoveTo(x0 + kMargin, y0 + kMargin);
    large.LineTo(x1 + kMargin, y1 + kMargin);
    ASSERT_EQ(LineArt(x0, y0, x1, y1), Art(large, kMargin, kMargin, 6, 5))
        << x0 << "," << y0 << " -> " << x1 << "," << y1;
  }
}

// Long lines on a wide picture, the longest beyond the fixed-point walk's reach: every column
// from the start up to the end's holds one pixel of the line, at the row nearest to the true
// line (the upper one at a halfway point), and nothing lies beyond. The first lines have halfway
// points that the fixed-point walk would miss if it ran past its reach.
TEST(RasterCanvas, LongLinesStayNearestToTheTrueLine) {
  constexpr int kWidth = 60001, kHeight = 40;
  std::vector<std::pair<Point, Point>> lines = {
      {{0, 0}, {60000, 4}}, {{0, 30}, {60000, 21}}, {{60000, 2}, {0, 16}}};
  std::mt19937 random(11);
  std::uniform_int_distribution<int> column(0, kWidth - 1), row(0, kHeight - 1);
  while (lines.size() < 300) {
    lines.push_back({{column(random), row(random)}, {column(random), row(random)}});
  }
  RasterCanvas canvas(kWidth, kHeight);
  TColor color = 0;  // a colour of its own for each line
  for (const auto& [start, end] : lines) {
    const int x0 = start.x, y0 = start.y, x1 = end.x, y1 = end.y;
    canvas.SetPenColor(++color);
    canvas.MoveTo(x0, y0);
    canvas.LineTo(x1, y1);
    const int64_t dx = x1 - x0, dy = y1 - y0;
    if (std::abs(dx) < std::abs(dy)) continue;  // the picture is wide: x-major lines only
    const int column_step = dx > 0 ? 1 : -1;
    for (int x = x0; x != x1 + column_step; x += column_step) {
      int on_line = 0, nearest = 0;
      for (int y = std::max(0, std::min(y0, y1) - 1);
           y <= std::min(kHeight - 1, std::max(y0, y1) + 1); ++y) {
        if (canvas.Pixel(x, y) != color) continue;
        ++on_line;
        // -1/2 <= y - true row < 1/2, times 2 |dx|.
        const int64_t twice_off = (2 * (y - y0) * dx - 2 * (x - x0) * dy) * (dx > 0 ? 1 : -1);
        nearest += twice_off >= -std::abs(dx) && twice_off < std::abs(dx);
      }
      ASSERT_EQ(on_line, x == x1 ? 0 : 1)
          << x0 << "," << y0 << " -> " << x1 << "," << y1 << " at x " << x;
      ASSERT_EQ(nearest, on_line) << x0 << "," << y0 << " -> " << x1 << "," << y1 << " at x " << x;
    }
  }
}

// A canvas drawn over many times, in runs of one colour and with discs between, must hold what
// each operation alone gives on a fresh canvas, laid over one another in order: knowing that
// parts of the picture are already one colour must never lose a pixel.
TEST(RasterCanvas, OverdrawingGivesEachOperationsPixels) {
  constexpr int kWidth = 45, kHeight = 37;
  constexpr TColor kMarker = 0x123456;
  const TColor colors[] = {clBlue, clRed, clWhite, 0x00FF00};
  std::mt19937 random(5);
  std::uniform_int_distribution<int> x(-10, kWidth + 10), y(-10, kHeight + 10), percent(0, 99);
  RasterCanvas canvas(kWidth, kHeight);
  std::vector<TColor> expected(kWidth * kHeight, clWhite);
  TColor pen = clBlue;
  for (int round = 0; round < 20000; ++round) {
    if (percent(random) == 0) pen = colors[percent(random) % 4];  // long runs of one colour
    RasterCanvas alone(kWidth, kHeight);
    const int x1 = x(random), y1 = y(random);
    const bool disc = percent(random) < 2;
    // Drawn alone in a marker colour, the operation shows which pixels it sets.
    alone.SetPenColor(kMarker);
    canvas.SetPenColor(pen);
    TColor fill = kMarker;
    if (disc) {
      alone.SetBrushColor(kMarker + 1);
      fill = colors[percent(random) % 4];
      canvas.SetBrushColor(fill);
      canvas.SetBrushStyleSolid();
      canvas.Ellipse(x1, y1, x1 + 5, y1 + 4);
      alone.Ellipse(x1, y1, x1 + 5, y1 + 4);
    } else {
      const int x0 = x(random), y0 = y(random);
      canvas.MoveTo(x0, y0);
      canvas.LineTo(x1, y1);
      alone.MoveTo(x0, y0);
      alone.LineTo(x1, y1);
    }
    for (size_t i = 0; i < expected.size(); ++i) {
      if (alone.Pixels()[i] == kMarker) expected[i] = pen;
      if (alone.Pixels()[i] == kMarker + 1) expected[i] = fill;
    }
    ASSERT_EQ(canvas.Pixels(), expected) << "after operation " << round;
  }
}

// Lines of one pen and then ellipses drawn in bands, on threads, must give the pixels of the same
// lines and ellipses drawn one by one, whatever the bands: over a picture already drawn on in
// other colours, with lines and boxes on and off the picture, so many lines that parts of it are
// soon all one colour, and ellipses whose outline and fill differ, so that their order shows.
TEST(RasterCanvas, BandsGiveThePixelsOfLinesAndEllipsesDrawnOneByOne) {
  std::mt19937 random(17);
  for (int round = 0; round < 40; ++round) {
    const int width = std::uniform_int_distribution<int>(1, 90)(random);
    const int height = std::uniform_int_distribution<int>(1, 130)(random);
    const int line_count =
        std::uniform_int_distribution<int>(0, round % 4 == 0 ? 6000 : 300)(random);
    const int ellipse_count = std::uniform_int_distribution<int>(0, 200)(random);
    std::uniform_int_distribution<int> column(0, width), row(0, height), percent(0, 99);
    std::uniform_int_distribution<int> far(INT_MIN, INT_MAX), near(-50, 200), size(0, 12);
    const auto coordinate = [&](std::uniform_int_distribution<int>& on_picture) {
      const int kind = percent(random);
      return kind < 90 ? on_picture(random) : kind < 96 ? near(random) : far(random);
    };
    std::vector<Line> lines;
    for (int i = 0; i < line_count; ++i) {
      lines.push_back({coordinate(column), coordinate(row), coordinate(column), coordinate(row)});
    }
    std::vector<Box> boxes;
    for (int i = 0; i < ellipse_count; ++i) {
      const int x1 = coordinate(column), y1 = coordinate(row), kind = percent(random);
      boxes.push_back(kind < 80   ? Box{x1, y1, x1 + size(random), y1 + size(random)}
                      : kind < 95 ? Box{x1, y1, coordinate(column), coordinate(row)}
                                  : Box{far(random), far(random), far(random), far(random)});
    }
    const LineRun line_run{clBlue, line_count,
                           [&](int i) { return lines[static_cast<size_t>(i)]; }};
    const EllipseRun ellipse_run{0x00FF00, clRed, ellipse_count,
                                 [&](int i) { return boxes[static_cast<size_t>(i)]; }};
    // The same start on both: a few lines of other colours, one by one.
    RasterCanvas one_by_one(width, height), in_bands(width, height);
    for (RasterCanvas* canvas : {&one_by_one, &in_bands}) {
      for (int i = 0; i < line_count / 10; ++i) {
        canvas->SetPenColor(i % 2 ? clRed : clWhite);
        canvas->MoveTo(lines[i].x1, lines[i].y0);
        canvas->LineTo(lines[i].x0, lines[i].y1);
      }
    }
    one_by_one.Canvas::LinesThenEllipses(line_run, ellipse_run);  // the plain loops
    const int bands = round % 8 == 7 ? 0 : std::uniform_int_distribution<int>(1, 20)(random);
    if (bands == 0) {
      in_bands.LinesThenEllipses(line_run, ellipse_run);  // a band a usable CPU
    } else {
      in_bands.LinesThenEllipsesInBands(line_run, ellipse_run, bands);
    }
    ASSERT_EQ(in_bands.Pixels(), one_by_one.Pixels())
        << width << "x" << height << ", " << line_count << " lines, " << ellipse_count
        << " ellipses, " << bands << " bands";
    // Both go on from where the runs left the pen, brush and position.
    for (RasterCanvas* canvas : {&one_by_one, &in_bands}) {
      canvas->LineTo(width / 2, height / 2);
      canvas->Ellipse(0, 0, width / 2, height / 3);
    }
    ASSERT_EQ(in_bands.Pixels(), one_by_one.Pixels()) << "after the next line and ellipse";
  }
}

std::string EllipseArt(int width, int height, int x1, int y1, int x2, int y2) {
  RasterCanvas canvas(width, height);
  canvas.SetPenColor(clBlue);
  canvas.SetBrushColor(clRed);
  canvas.SetBrushStyleSolid();
  canvas.Ellipse(x1, y1, x2, y2);
  return Art(canvas);
}

TEST(RasterCanvas, FillsAndOutlinesEllipses) {
  const struct {
    int width, height, x1, y1, x2, y2;
    const char* art;
  } cases[] = {
      // The viewer's disc: 12 pixels of the 4 by 4 box, corners left out.
      {6, 6, 1, 1, 5, 5, "......\n..BB..\n.BRRB.\n.BRRB.\n..BB..\n......\n"},
      {7, 7, 0, 0, 6, 6, ".BBBB..\nBRRRRB.\nBRRRRB.\nBRRRRB.\nBRRRRB.\n.BBBB..\n.......\n"},
      {5, 3, 0, 0, 5, 1, "BBBBB\n.....\n.....\n"},
      {3, 3, -2, -2, 2, 2, "RB.\nB..\n...\n"},  // clipped at the corner
      {3, 3, 1, 1, 5, 5, "...\n..B\n.BR\n"},
      {3, 3, 2, 2, 2, 9, "...\n...\n...\n"},                       // an empty box
      {4, 2, INT_MIN, INT_MIN, INT_MAX, INT_MAX, "RRRR\nRRRR\n"},  // deep inside a huge one
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EllipseArt(c.width, c.height, c.x1, c.y1, c.x2, c.y2), c.art)
        << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
}

// Also clipped, with half of the box off the picture: the visible part is unchanged.
TEST(RasterCanvas, EllipsesAreSymmetricInsideTheirBox) {
  std::vector<std::pair<int, int>> sizes = {{40, 30}, {33, 41}, {100, 2}};  // and larger ones
  for (int w = 1; w <= 12; ++w) {
    for (int h = 1; h <= 12; ++h) sizes.emplace_back(w, h);
  }
  const auto draw = [](RasterCanvas& canvas, int left, int top, int w, int h) {
    canvas.SetPenColor(clBlue);
    canvas.SetBrushColor(clRed);
    canvas.Ellipse(left, top, left + w, top + h);
  };
  for (const auto& [w, h] : sizes) {
    RasterCanvas canvas(w + 4, h + 4);
    draw(canvas, 2, 2, w, h);
    RasterCanvas clipped(w + 4, h + 4);
    draw(clipped, 2 - w / 2, 2 - h / 2, w, h);
    int painted = 0;
    for (int y = 0; y < h + 4; ++y) {
      for (int x = 0; x < w + 4; ++x) {
        const TColor color = canvas.Pixel(x, y);
        painted += color != clWhite;
        if (color != clWhite) {
          EXPECT_TRUE(x >= 2 && x < 2 + w && y >= 2 && y < 2 + h) << w << "x" << h;
        }
        EXPECT_EQ(color, canvas.Pixel(w + 3 - x, y)) << w << "x" << h;
        EXPECT_EQ(color, canvas.Pixel(x, h + 3 - y)) << w << "x" << h;
        if (x + w / 2 < w + 4 && y + h / 2 < h + 4) {
          EXPECT_EQ(clipped.Pixel(x, y), canvas.Pixel(x + w / 2, y + h / 2)) << w << "x" << h;
        }
      }
    }
    EXPECT_GT(painted, 0) << w << "x" << h;
    EXPECT_EQ(EllipseArt(w + 4, h + 4, 2 + w, 2 + h, 2, 2),
              EllipseArt(w + 4, h + 4, 2, 2, 2 + w, 2 + h));
  }
}

}  // namespace
