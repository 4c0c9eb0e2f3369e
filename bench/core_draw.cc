// The viewer core as one process: loads a scene file, lays it out and draws it into a 500 by 500
// picture, and writes nothing. Usage: core_draw SCENE_FILE
#include <cstdio>

#include "drawing.h"
#include "exceptions.h"
#include "loader.h"

namespace {
Scene scene;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: core_draw SCENE_FILE\n");
    return 2;
  }
  try {
    PictureArea area(kPictureWidth, kPictureHeight);
    const auto file = LoadScene(argv[1], scene);
    DrawScene(scene, area);
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.Message().c_str());
    return 1;
  }
  return 0;
}
