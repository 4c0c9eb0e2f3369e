// Draws a scene file into a 500 by 500 picture and writes it as a binary PPM: the viewer core
// running with no window. Usage: render_scene SCENE_FILE OUT.ppm
#include <cstdio>
#include <fstream>
#include <string>

#include "drawing.h"
#include "exceptions.h"
#include "loader.h"
#include "scene_file.h"

namespace {

Scene scene;

bool WritePpm(const RasterCanvas& picture, const char* path) {
  std::string bytes =
      "P6\n" + std::to_string(picture.Width()) + " " + std::to_string(picture.Height()) + "\n255\n";
  for (const TColor color : picture.Pixels()) {
    bytes += static_cast<char>(color & 0xFF);
    bytes += static_cast<char>((color >> 8) & 0xFF);
    bytes += static_cast<char>((color >> 16) & 0xFF);
  }
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: render_scene SCENE_FILE OUT.ppm\n");
    return 2;
  }
  PictureArea area(500, 500);
  try {
    SceneFile file(argv[1]);
    ReadScene(file, scene);
    DrawScene(scene, area);
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  if (!WritePpm(*area.Picture(), argv[2])) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
