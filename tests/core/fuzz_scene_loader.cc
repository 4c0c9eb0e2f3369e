// Arbitrary bytes as a scene file: loading must fail cleanly or load a scene that draws.
#include <cstdint>
#include <cstring>

#include "drawing.h"
#include "exceptions.h"
#include "loader.h"
#include "memory_source.h"

namespace {
Scene scene;  // 2.4 MB: one instance, cleared for each input
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::memset(&scene, 0, sizeof scene);
  MemorySource source(std::string_view(reinterpret_cast<const char*>(data), size), 7);
  try {
    ReadScene(source, scene);
  } catch (const EInOutError&) {
    return 0;
  }
  PictureArea area(500, 500);
  DrawScene(scene, area);
  return 0;
}
