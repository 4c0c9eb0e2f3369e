// Arbitrary bytes as a scene file: loading must fail cleanly or load a scene that draws, and must
// come out the same whether the bytes arrive in small chunks or all at once (a short number is
// read at once only when eight bytes are buffered).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drawing.h"
#include "exceptions.h"
#include "loader.h"
#include "memory_source.h"

namespace {

Scene scene, whole_scene;  // 2.2 MB each: one instance, cleared for each input

// The error message, or empty when the scene loads.
std::string Load(std::string_view bytes, size_t chunk, Scene& into) {
  std::memset(&into, 0, sizeof into);
  MemorySource source(bytes, chunk);
  try {
    ReadScene(source, into);
  } catch (const EInOutError& e) {
    return e.Message();
  }
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string error = Load(bytes, 7, scene);
  if (Load(bytes, SIZE_MAX, whole_scene) != error) std::abort();
  if (!error.empty()) return 0;
  if (std::memcmp(&scene, &whole_scene, sizeof scene) != 0) std::abort();
  PictureArea area(kPictureWidth, kPictureHeight);
  DrawScene(scene, area);
  return 0;
}
