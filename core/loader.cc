/*
 * Fills a scene from a stream of numbers: four header words, a coordinate pair per point, then two
 * endpoints and a value per segment. Counts and endpoints are checked as they arrive, and a
 * refusal throws, leaving the scene partly overwritten.
 */
#include "loader.h"

#include <string>

#include "exceptions.h"
#include "number_reader.h"

namespace {

void CheckCount(int32_t count, int32_t limit, const char* what) {
  if (count > limit) {
    throw EInOutError("Too many " + std::string(what) + ": " + std::to_string(count) +
                          ", at most " + std::to_string(limit),
                      0);
  }
}

[[noreturn]] void RefuseEndpoint(int32_t segment, int32_t point, int32_t point_count) {
  const std::string points = point_count < 1 ? "the scene has no points"
                                             : "points are 1 to " + std::to_string(point_count);
  throw EInOutError("Segment " + std::to_string(segment) + " has endpoint " +
                        std::to_string(point) + "; " + points,
                    0);
}

int32_t ReadEndpoint(NumberReader& reader, int32_t segment, int32_t point_count) {
  const int32_t point = reader.Next();
  // Input that ends early reads as 0, so a missing endpoint is refused here too.
  if (point < 1 || point > point_count) RefuseEndpoint(segment, point, point_count);
  return point;
}

}  // namespace

void ReadScene(ByteSource& source, Scene& scene) {
  NumberReader reader(source);
  // Crossed on purpose, so that the first point can replace both; with no points they stay
  // crossed.
  scene.minX = scene.minY = 2000000000;
  scene.maxX = scene.maxY = -2000000000;
  scene.pointCount = reader.Next();
  scene.segmentCount = reader.Next();
  scene.headerWord3 = reader.Next();
  scene.headerWord4 = reader.Next();
  // Checked before the loops, whose array indexes the counts bound. A zero or negative count
  // passes, and its loop does not run.
  CheckCount(scene.pointCount, MaxPoints, "points");
  CheckCount(scene.segmentCount, MaxSegments, "segments");

  for (int32_t i = 1; i <= scene.pointCount; ++i) {
    const int32_t x = scene.pointX[i] = reader.Next();
    const int32_t y = scene.pointY[i] = reader.Next();
    if (x < scene.minX) scene.minX = x;
    // Not an else: a single point has to set both extremes.
    if (x > scene.maxX) scene.maxX = x;
    if (y < scene.minY) scene.minY = y;
    if (y > scene.maxY) scene.maxY = y;
  }
  for (int32_t j = 1; j <= scene.segmentCount; ++j) {
    scene.segFrom[j] = ReadEndpoint(reader, j, scene.pointCount);
    scene.segTo[j] = ReadEndpoint(reader, j, scene.pointCount);
    scene.segValue[j] = reader.Next();
  }
}

std::unique_ptr<SceneFile> LoadScene(const std::string& name, Scene& scene) {
  // Owned from here on, so a throw from ReadScene also destroys the file object.
  auto file = std::make_unique<SceneFile>(name);
  ReadScene(*file, scene);
  return file;
}
