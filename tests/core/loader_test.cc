/*
 * Checks how scene text becomes a Scene and how a scene file is opened. The ReadScene tests feed
 * text from a MemorySource into a zeroed scene and look at its counts, points, segments and
 * extremes, or at the error and what had been stored before it. The LoadScene tests use real files
 * in a scratch folder: one looks at the lock that lasts as long as the returned file, the other
 * runs the probe to follow a name from the command line to the loaded scene.
 */
#include "loader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "exceptions.h"
#include "memory_source.h"
#include "test_helpers.h"

namespace {

// A fresh, zeroed scene; 2.2 MB is too much for the stack.
std::unique_ptr<Scene> NewScene() { return std::make_unique<Scene>(); }

// Points are stored from index 1, so slot 0 is skipped. A negative count, which ReadScene accepts,
// gives an empty list.
std::vector<Point> Points(const Scene& scene) {
  std::vector<Point> points;
  for (int32_t i = 1; i <= scene.pointCount; ++i)
    points.push_back({scene.pointX[i], scene.pointY[i]});
  return points;
}

TEST(ReadScene, ReadsInFileOrderWithExtremes) {
  const auto scene = NewScene();
  // The dollar sign marks a hexadecimal number, so $10 is 16. The text after the last segment
  // would fail as a number, so a successful load shows that reading stops once the counts are met.
  MemorySource source("3 2 -7 $10\n 5 -1  2 8\n-3 4\n1 2 100\n3 1 -1 junk never read");
  ReadScene(source, *scene);
  EXPECT_EQ(scene->pointCount, 3);
  EXPECT_EQ(scene->segmentCount, 2);
  EXPECT_EQ(scene->headerWord3, -7);
  EXPECT_EQ(scene->headerWord4, 16);
  EXPECT_EQ(Points(*scene), (std::vector<Point>{{5, -1}, {2, 8}, {-3, 4}}));
  EXPECT_EQ(scene->segFrom[1], 1);
  EXPECT_EQ(scene->segTo[1], 2);
  EXPECT_EQ(scene->segValue[1], 100);
  EXPECT_EQ(scene->segFrom[2], 3);
  EXPECT_EQ(scene->segTo[2], 1);
  EXPECT_EQ(scene->segValue[2], -1);
  EXPECT_EQ(scene->minX, -3);
  EXPECT_EQ(scene->maxX, 5);
  EXPECT_EQ(scene->minY, -1);
  EXPECT_EQ(scene->maxY, 8);
}

// Numbers missing at the end, or after a \x1a byte, read as 0 and still count as points: three
// points with only two given add 0,0, which pulls the minimum x down from 5 to 0. The extremes
// start at plus and minus 2000000000 and move only for a coordinate beyond them, so with x values
// of 2100000000 and 2050000000 the minimum stays at 2000000000 while the maximum becomes
// 2100000000.
TEST(ReadScene, ShortFilesAndSentinels) {
  const struct {
    const char* bytes;
    int32_t point_count, segment_count;
    std::vector<Point> points;
    int32_t min_x, max_x, min_y, max_y;
  } cases[] = {
      {"", 0, 0, {}, 2000000000, -2000000000, 2000000000, -2000000000},
      {"   \n\n ", 0, 0, {}, 2000000000, -2000000000, 2000000000, -2000000000},
      {"-4 -9 1 2 3 4", -4, -9, {}, 2000000000, -2000000000, 2000000000, -2000000000},
      {"3 0 0 0 5 6 7 8", 3, 0, {{5, 6}, {7, 8}, {0, 0}}, 0, 7, 0, 8},
      {"3 0 0 0 5 6\x1a 7 8", 3, 0, {{5, 6}, {0, 0}, {0, 0}}, 0, 5, 0, 6},
      {"2 0 0 0 2100000000 -2100000000 2050000000 -2050000000",
       2,
       0,
       {{2100000000, -2100000000}, {2050000000, -2050000000}},
       2000000000,
       2100000000,
       -2100000000,
       -2000000000},
  };
  for (const auto& c : cases) {
    const auto scene = NewScene();
    MemorySource source(c.bytes);
    ReadScene(source, *scene);
    EXPECT_EQ(scene->pointCount, c.point_count) << c.bytes;
    EXPECT_EQ(scene->segmentCount, c.segment_count) << c.bytes;
    EXPECT_EQ(Points(*scene), c.points) << c.bytes;
    EXPECT_EQ(scene->minX, c.min_x) << c.bytes;
    EXPECT_EQ(scene->maxX, c.max_x) << c.bytes;
    EXPECT_EQ(scene->minY, c.min_y) << c.bytes;
    EXPECT_EQ(scene->maxY, c.max_y) << c.bytes;
  }
}

TEST(ReadScene, RefusesWhatDoesNotFit) {
  // When both counts are too large, the points are reported. A missing endpoint reads as 0 and is
  // refused like a written 0. Segments are checked after the points are stored, so point 1 keeps
  // its 9 when a segment fails.
  const struct {
    std::string bytes;
    const char* message;
    int32_t first_x;  // point 1's x as the load left it: 0 when no point was read
  } cases[] = {
      {"50001 0 0 0 9 9", "Too many points: 50001, at most 50000", 0},
      {"1 150001 0 0 9 9", "Too many segments: 150001, at most 150000", 0},
      {"2147483647 2147483647 0 0", "Too many points: 2147483647, at most 50000", 0},
      {"2 1 0 0 9 9 8 8 1 3 0", "Segment 1 has endpoint 3; points are 1 to 2", 9},
      {"2 2 0 0 9 9 8 8 1 2 0 0 1 0", "Segment 2 has endpoint 0; points are 1 to 2", 9},
      {"2 1 0 0 9 9 8 8 1 -1 0", "Segment 1 has endpoint -1; points are 1 to 2", 9},
      {"2 1 0 0 9 9 8 8 1", "Segment 1 has endpoint 0; points are 1 to 2", 9},
      {"3 1 0 0 9 9\x1a 8 8 1 2 0", "Segment 1 has endpoint 0; points are 1 to 3", 9},
      {"0 1 0 0 1 1 0", "Segment 1 has endpoint 1; the scene has no points", 0},
      {"-1 1 0 0 1 1 0", "Segment 1 has endpoint 1; the scene has no points", 0},
      {"1 0 0 x 9 9", "Invalid numeric input", 0},
      {"1 1 0 0 9 9 1 1 1e", "Invalid numeric input", 9},
  };
  for (const auto& c : cases) {
    const auto scene = NewScene();
    MemorySource source(c.bytes);
    try {
      ReadScene(source, *scene);
      ADD_FAILURE() << "loaded " << c.bytes;
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.Message(), c.message) << c.bytes;
      // These errors carry their own text and code 0, unlike the ones InOutError builds from a
      // code.
      EXPECT_EQ(e.ErrorCode, 0) << c.bytes;
    }
    EXPECT_EQ(scene->pointX[1], c.first_x) << c.bytes;
  }
}

TEST(ReadScene, TakesTheLargestScene) {
  std::string bytes = "50000 150000 0 0\n";
  for (int i = 1; i <= 50000; ++i) bytes += std::to_string(i) + " " + std::to_string(-i) + "\n";
  // The remainder plus 1 keeps the second endpoint between 1 and 50000; the last segment, 150000,
  // wraps round to point 1.
  for (int j = 1; j <= 150000; ++j) bytes += "50000 " + std::to_string(j % 50000 + 1) + " 0\n";
  const auto scene = NewScene();
  // Chunks of 4096 bytes make the loader refill many times, with numbers split between two chunks.
  MemorySource source(bytes, 4096);
  ReadScene(source, *scene);
  EXPECT_EQ(scene->pointX[50000], 50000);
  EXPECT_EQ(scene->pointY[50000], -50000);
  EXPECT_EQ(scene->segTo[150000], 1);
  EXPECT_EQ(scene->minX, 1);
  EXPECT_EQ(scene->minY, -50000);
}

// The file stays open, refusing writers, while its caller holds it.
TEST(LoadScene, HandsBackTheOpenFile) {
  const ScratchDir dir;
  const std::string name = (dir / "scene.in").string();
  // The temporary stream is closed at the end of this statement, so the text is on disk before
  // LoadScene opens the file.
  std::ofstream(name) << "2 1 0 0 1 1 2 2 1 2 0";
  const auto scene = NewScene();
  auto file = LoadScene(name, *scene);
  EXPECT_EQ(scene->segmentCount, 1);
  const int writer = open(name.c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  // The lock is advisory, so opening for writing succeeds and only the lock request is refused.
  // LOCK_NB makes it fail at once; without it the test would wait for a lock that it holds itself.
  EXPECT_NE(flock(writer, LOCK_EX | LOCK_NB), 0);
  file.reset();
  EXPECT_EQ(flock(writer, LOCK_EX | LOCK_NB), 0);
  close(writer);
  EXPECT_THROW(LoadScene((dir / "missing.in").string(), *scene), EInOutError);
}

// The viewer's way in: the name chosen from the process's command line, so each case runs the
// probe.
TEST(LoadScene, OpensTheFileTheCommandLineNames) {
  // Separate arguments are joined by a blank, so "my" and "scene.in" name the same file as the
  // single argument. A missing folder gives "Invalid filename", a missing file "File not found".
  const ScratchDir dir;
  std::ofstream(dir / "my scene.in") << "2 1 0 0 1 1 2 2 1 2 0";
  const struct {
    std::vector<std::string> arguments;
    bool default_file_present;
    const char* output;
  } cases[] = {
      {{}, true, "1 points, 0 segments"},
      {{}, false, "File not found"},
      {{"my", "scene.in"}, false, "2 points, 1 segments"},
      {{"my scene.in"}, false, "2 points, 1 segments"},
      {{"\"my scene.in\""}, false, "2 points, 1 segments"},
      {{"missing/x.in"}, false, "Invalid filename"},
  };
  for (const auto& c : cases) {
    // The cases share one folder, so the default file of an earlier case has to go before the next
    // one runs.
    std::filesystem::remove(dir / "nevrik.in");
    if (c.default_file_present) std::ofstream(dir / "nevrik.in") << "1 0 0 0 5 5";
    // The probe runs inside the scratch folder, where the relative names are looked up.
    const std::vector<std::string> lines = RunProbe(c.arguments, dir.path());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], c.output) << lines[0];
  }
}

}  // namespace
