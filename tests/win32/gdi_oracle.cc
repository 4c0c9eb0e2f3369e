// Draws seeded random segments and discs with the real GDI (MoveToEx, LineTo, Ellipse into a
// DIB section) and with RasterCanvas, and counts the pixels where the two pictures differ.
// Usage: gdi_oracle SEED ROUNDS. Prints the count and the first primitive that made a
// difference; exits 0 only when every picture is identical.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "canvas.h"

namespace {

constexpr int kSize = 500;
constexpr int kPrimitivesPerRound = 10;  // few, so that a later one rarely hides a difference

struct Primitive {
  bool disc;
  int x1, y1, x2, y2;
  TColor pen;
  TColor brush;

  std::string Describe() const {
    char text[128];
    std::snprintf(text, sizeof text, "%s(%d, %d, %d, %d)", disc ? "Ellipse" : "Line", x1, y1, x2,
                  y2);
    return text;
  }
};

// Segments of every direction and of length 0 to 700 from anywhere in and around the picture,
// and 4 by 4 discs, many of them across the picture's edges.
std::vector<Primitive> MakeRound(std::mt19937& random) {
  std::uniform_int_distribution<int> around(-150, kSize + 150);
  std::uniform_int_distribution<int> near_edge(-3, 3);
  std::uniform_int_distribution<int> coin(0, 3);
  std::uniform_real_distribution<double> angle(0, 2 * 3.14159265358979);
  std::uniform_real_distribution<double> length(0, 700);
  std::uniform_int_distribution<TColor> color(0, 0xFFFFFE);  // white is the background
  std::vector<Primitive> round;
  for (int i = 0; i < kPrimitivesPerRound; ++i) {
    Primitive p{};
    p.disc = coin(random) == 0;
    p.pen = color(random);
    p.brush = color(random);
    if (p.disc) {
      int x = around(random) % kSize;
      int y = around(random) % kSize;
      if (coin(random) == 0) x = (coin(random) < 2 ? 0 : kSize) + near_edge(random);
      if (coin(random) == 0) y = (coin(random) < 2 ? 0 : kSize) + near_edge(random);
      p.x1 = x - 2, p.y1 = y - 2, p.x2 = x + 2, p.y2 = y + 2;
    } else {
      const double a = angle(random);
      const double l = coin(random) == 0 ? length(random) / 20 : length(random);
      p.x1 = around(random), p.y1 = around(random);
      p.x2 = p.x1 + static_cast<int>(std::lround(l * std::cos(a)));
      p.y2 = p.y1 + static_cast<int>(std::lround(l * std::sin(a)));
    }
    round.push_back(p);
  }
  return round;
}

// A white kSize by kSize DIB section selected into a memory DC.
class GdiPicture {
 public:
  GdiPicture() : dc_(CreateCompatibleDC(nullptr)) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kSize;
    info.bmiHeader.biHeight = -kSize;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap_ == nullptr) {
      std::fprintf(stderr, "CreateDIBSection failed\n");
      std::exit(2);
    }
    pixels_ = static_cast<uint32_t*>(bits);
    SelectObject(dc_, bitmap_);
  }
  ~GdiPicture() {
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }

  void Clear() {
    GdiFlush();
    std::memset(pixels_, 0xFF, sizeof(uint32_t) * kSize * kSize);
  }

  void Draw(const Primitive& p, int pen_width) {
    const HPEN pen = CreatePen(PS_SOLID, pen_width, p.pen);
    const HBRUSH brush = CreateSolidBrush(p.brush);
    const HGDIOBJ old_pen = SelectObject(dc_, pen);
    const HGDIOBJ old_brush = SelectObject(dc_, brush);
    if (p.disc) {
      Ellipse(dc_, p.x1, p.y1, p.x2, p.y2);
    } else {
      MoveToEx(dc_, p.x1, p.y1, nullptr);
      LineTo(dc_, p.x2, p.y2);
    }
    SelectObject(dc_, old_pen);
    SelectObject(dc_, old_brush);
    DeleteObject(pen);
    DeleteObject(brush);
  }

  // Call once drawing is done, before reading pixels.
  void Finish() { GdiFlush(); }

  // As a TColor (0x00BBGGRR); the DIB holds 0x00RRGGBB.
  TColor Pixel(int x, int y) const {
    const uint32_t v = pixels_[y * kSize + x] & 0xFFFFFF;
    return (v & 0xFF) << 16 | (v & 0xFF00) | v >> 16;
  }

 private:
  HDC dc_;
  HBITMAP bitmap_ = nullptr;
  uint32_t* pixels_ = nullptr;
};

void DrawOnCanvas(RasterCanvas& canvas, const Primitive& p) {
  canvas.SetPenColor(p.pen);
  if (p.disc) {
    canvas.SetBrushColor(p.brush);
    canvas.SetBrushStyleSolid();
    canvas.Ellipse(p.x1, p.y1, p.x2, p.y2);
  } else {
    canvas.MoveTo(p.x1, p.y1);
    canvas.LineTo(p.x2, p.y2);
  }
}

// The first `count` primitives drawn both ways; returns the number of differing pixels and
// prints the first of them when `show` is set.
long Compare(GdiPicture& gdi, const std::vector<Primitive>& round, size_t count, int pen_width,
             bool show) {
  gdi.Clear();
  RasterCanvas canvas(kSize, kSize);
  for (size_t i = 0; i < count; ++i) {
    gdi.Draw(round[i], pen_width);
    DrawOnCanvas(canvas, round[i]);
  }
  gdi.Finish();
  long differing = 0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const TColor expected = gdi.Pixel(x, y);
      if (canvas.Pixel(x, y) == expected) continue;
      if (show && differing == 0) {
        std::printf("  first differing pixel (%d, %d): GDI %06X, canvas %06X\n", x, y,
                    static_cast<unsigned>(expected), static_cast<unsigned>(canvas.Pixel(x, y)));
      }
      ++differing;
    }
  }
  return differing;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gdi_oracle SEED ROUNDS\n");
    return 2;
  }
  std::mt19937 random(static_cast<std::mt19937::result_type>(std::strtoul(argv[1], nullptr, 10)));
  const long rounds = std::strtol(argv[2], nullptr, 10);
  GdiPicture gdi;
  long differing = 0;
  long primitives = 0;
  bool shown = false;
  for (long r = 0; r < rounds; ++r) {
    const std::vector<Primitive> round = MakeRound(random);
    // The viewer's pen is one pixel wide; width 0 (the cosmetic pen) must draw the same.
    for (const int pen_width : {1, 0}) {
      const long round_differing = Compare(gdi, round, round.size(), pen_width, false);
      differing += round_differing;
      if (round_differing == 0 || shown) continue;
      shown = true;
      for (size_t count = 1; count <= round.size(); ++count) {
        if (Compare(gdi, round, count, pen_width, false) == 0) continue;
        std::printf("first difference: round %ld, pen width %d, %s\n", r, pen_width,
                    round[count - 1].Describe().c_str());
        Compare(gdi, round, count, pen_width, true);
        break;
      }
    }
    primitives += static_cast<long>(round.size());
  }
  std::printf("%ld primitives, pens of width 1 and 0: %ld differing pixels\n", primitives,
              differing);
  return differing == 0 ? 0 : 1;
}
