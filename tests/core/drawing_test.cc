/*
 * Checks DrawScene by the order of its calls, by the pixels it leaves, and by comparing two ways
 * of drawing the same scene. LoadedScene turns scene text into a Scene, which a test hands to
 * DrawScene with some DrawingArea: RecordingArea writes the calls down, PictureArea paints a
 * picture, and OneByOneArea paints through separate calls. DrawScene overwrites the scene's
 * coordinates with pixels, so a scene has to be loaded afresh for each drawing.
 */
#include "drawing.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "exceptions.h"
#include "loader.h"
#include "memory_source.h"
#include "test_helpers.h"

namespace {

// Goes through ReadScene, so the extremes that the layout relies on are set as they would be for a
// file. The scene is on the heap because of its size, and the caller owns it.
std::unique_ptr<Scene> LoadedScene(std::string_view bytes) {
  auto scene = std::make_unique<Scene>();
  MemorySource source(bytes);
  ReadScene(source, *scene);
  return scene;
}

// Records every call, and where the scene's first point stood when the canvas was asked for.
class RecordingArea : public DrawingArea, public Canvas {
 public:
  // Keeps a reference and not a copy: DrawScene moves the points in place, and GetCanvas has to
  // see the new positions. The scene must outlive the area.
  explicit RecordingArea(const Scene& scene) : scene_(scene) {}
  int Width() const override { return 500; }
  int Height() const override { return 500; }
  // The position in the entry shows whether the layout had already run: the untouched file
  // coordinates here would mean that the canvas was asked for too early.
  Canvas& GetCanvas() override {
    calls.push_back("GetCanvas, point 1 at " + std::to_string(scene_.pointX[1]) + "," +
                    std::to_string(scene_.pointY[1]));
    return *this;
  }
  void Refresh() override { calls.push_back("Refresh"); }
  void SetPenColor(TColor color) override { calls.push_back("Pen " + Name(color)); }
  void SetBrushColor(TColor color) override { calls.push_back("Brush " + Name(color)); }
  void SetBrushStyleSolid() override { calls.push_back("Solid"); }
  void MoveTo(int x, int y) override { calls.push_back(Call("MoveTo", {x, y})); }
  void LineTo(int x, int y) override { calls.push_back(Call("LineTo", {x, y})); }
  void Ellipse(int x1, int y1, int x2, int y2) override {
    calls.push_back(Call("Ellipse", {x1, y1, x2, y2}));
  }

  std::vector<std::string> calls;

 private:
  // A colour other than red or blue comes out as its number, so an unexpected one can still be
  // read in the failure message.
  static std::string Name(TColor color) {
    return color == clRed ? "red" : color == clBlue ? "blue" : std::to_string(color);
  }
  static std::string Call(const char* name, std::initializer_list<int> arguments) {
    std::string call = name;
    for (const int argument : arguments) call += " " + std::to_string(argument);
    return call;
  }
  const Scene& scene_;
};

// X spans 0 to 6, so one unit is 500 / (6 + 2) = 62.5 pixels, and points are set one unit in from
// the edge: x 0 lands on 62.5, rounded to the even 62, and x 2 on 187.5, rounded to 188. Y uses
// 500 / 102, which puts 50 at 250. A disc's box reaches 2 pixels to each side of its point, hence
// 60 to 64. The second segment joins point 3 to itself and is still issued.
TEST(DrawScene, IssuesTheOperationsInOrder) {
  const auto scene = LoadedScene("3 2 0 0  0 0  6 100  2 50  1 2 0  3 3 0");
  RecordingArea area(*scene);
  DrawScene(*scene, area);
  EXPECT_EQ(area.calls, (std::vector<std::string>{
                            "GetCanvas, point 1 at 62,5",
                            "Pen blue",
                            "MoveTo 62 5",
                            "LineTo 438 495",
                            "Pen blue",
                            "MoveTo 188 250",
                            "LineTo 188 250",
                            "Pen red",
                            "Brush red",
                            "Solid",
                            "Ellipse 60 3 64 7",
                            "Pen red",
                            "Brush red",
                            "Solid",
                            "Ellipse 436 493 440 497",
                            "Pen red",
                            "Brush red",
                            "Solid",
                            "Ellipse 186 248 190 252",
                            "Refresh",
                        }));
}

TEST(DrawScene, EmptySceneStillMakesTheWhitePicture) {
  // Empty text reads as counts of 0, so no line or disc covers the background.
  const auto scene = LoadedScene("");
  PictureArea area(500, 400);
  // The picture does not exist before the drawing, so the one found afterwards was made during
  // DrawScene.
  EXPECT_EQ(area.Picture(), nullptr);
  DrawScene(*scene, area);
  ASSERT_NE(area.Picture(), nullptr);
  EXPECT_EQ(area.Picture()->Width(), 500);
  EXPECT_EQ(area.Picture()->Height(), 400);
  EXPECT_EQ(area.Picture()->Pixels(), std::vector<TColor>(500 * 400, clWhite));
}

TEST(DrawScene, DrawsDiscsOverSegments) {
  // One character stands for one pixel: R is red, B blue and a dot white. In the first case a unit
  // is 20 / 3 pixels, which puts the points at columns 7 and 13. The box of the first disc runs
  // from 5 to 9 without its right and bottom edges, so it fills columns 5 to 8; the second starts
  // at 11, which leaves 9 and 10 blue.
  const struct {
    const char* scene;
    int width, height;
    const char* art;
  } cases[] = {
      // Columns 7 and 13 of 20, row 10: the discs leave the middle of the segment.
      {"2 1 0 0  0 0  1 0  1 2 0", 20, 20,
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "......RR....RR......\n"
       ".....RRRR..RRRR.....\n"
       ".....RRRRBBRRRR.....\n"
       "......RR....RR......\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"
       "....................\n"},
      // Columns 3 and 5 of 8: the discs cover the whole segment.
      {"2 1 0 0  0 0  1 0  2 1 0", 8, 8,
       "........\n"
       "........\n"
       "..RRRR..\n"
       ".RRRRRR.\n"
       ".RRRRRR.\n"
       "..RRRR..\n"
       "........\n"
       "........\n"},
      // A vertical and a diagonal segment between points at columns and rows 2 and 8 of 10.
      {"3 2 0 0  0 0  0 2  2 2  1 2 0  3 1 0", 10, 10,
       ".RR.......\n"
       "RRRR......\n"
       "RRRR......\n"
       ".RRB......\n"
       "..B.B.....\n"
       "..B..B....\n"
       ".RR...BRR.\n"
       "RRRR..RRRR\n"
       "RRRR..RRRR\n"
       ".RR....RR.\n"},
  };
  for (const auto& c : cases) {
    const auto scene = LoadedScene(c.scene);
    PictureArea area(c.width, c.height);
    DrawScene(*scene, area);
    EXPECT_EQ(Art(*area.Picture()), c.art) << c.scene;
  }
}

// Each operation drawn on a RasterCanvas one at a time: the plain loops of the canvas's own
// LinesThenEllipses.
class OneByOneArea : public DrawingArea, public Canvas {
 public:
  OneByOneArea(int width, int height) : picture_(width, height) {}
  int Width() const override { return picture_.Width(); }
  int Height() const override { return picture_.Height(); }
  // Hands out this object and not picture_, so that the drawing arrives at the forwarding methods
  // below one operation at a time.
  Canvas& GetCanvas() override { return *this; }
  void Refresh() override {}
  void SetPenColor(TColor color) override { picture_.SetPenColor(color); }
  void SetBrushColor(TColor color) override { picture_.SetBrushColor(color); }
  void SetBrushStyleSolid() override { picture_.SetBrushStyleSolid(); }
  void MoveTo(int x, int y) override { picture_.MoveTo(x, y); }
  void LineTo(int x, int y) override { picture_.LineTo(x, y); }
  void Ellipse(int x1, int y1, int x2, int y2) override { picture_.Ellipse(x1, y1, x2, y2); }
  const RasterCanvas& Picture() const { return picture_; }

 private:
  RasterCanvas picture_;
};

// The picture drawn in bands on threads is the picture drawn one operation at a time, for
// random scenes: points crowded or spread over the whole 32-bit range, so that some stand on the
// right and bottom edges and their segments start off the picture, on pictures of every size.
TEST(DrawScene, BandsGiveThePictureOfOneOperationAtATime) {
  // The fixed seed repeats the same scenes on each run, so a failing round can be reproduced.
  std::mt19937 random(31);
  for (int round = 0; round < 30; ++round) {
    const int points = std::uniform_int_distribution<int>(1, 2000)(random);
    const int segments = std::uniform_int_distribution<int>(0, 6000)(random);
    const int spread = std::uniform_int_distribution<int>(0, 3)(random);
    // Spread 0 crowds the points within 20 of the origin and 1 allows a million; 2 and 3 both take
    // the full range, so about half of the rounds are expected to use it.
    std::uniform_int_distribution<int32_t> coordinate(spread == 0   ? -20
                                                      : spread == 1 ? -1000000
                                                                    : INT32_MIN,
                                                      spread == 0   ? 20
                                                      : spread == 1 ? 1000000
                                                                    : INT32_MAX);
    // Endpoints must lie between 1 and the number of points, since ReadScene throws on others.
    std::uniform_int_distribution<int> point(1, points);
    std::string bytes = std::to_string(points) + " " + std::to_string(segments) + " 0 0\n";
    for (int i = 0; i < points; ++i) {
      bytes += std::to_string(coordinate(random)) + " " + std::to_string(coordinate(random)) + "\n";
    }
    for (int j = 0; j < segments; ++j) {
      bytes += std::to_string(point(random)) + " " + std::to_string(point(random)) + " 0\n";
    }
    const int width = std::uniform_int_distribution<int>(1, 120)(random);
    const int height = std::uniform_int_distribution<int>(1, 120)(random);
    PictureArea in_bands(width, height);
    OneByOneArea one_by_one(width, height);
    // Each drawing loads its own scene; a second drawing of the same one would lay out pixels
    // instead of the file's coordinates.
    DrawScene(*LoadedScene(bytes), in_bands);
    DrawScene(*LoadedScene(bytes), one_by_one);
    ASSERT_EQ(in_bands.Picture()->Pixels(), one_by_one.Picture().Pixels())
        << points << " points, " << segments << " segments, " << width << "x" << height;
  }
}

}  // namespace
