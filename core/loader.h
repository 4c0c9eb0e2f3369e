#pragma once
#include <memory>
#include <string>

#include "byte_source.h"
#include "scene.h"
#include "scene_file.h"

// Reads a scene file's numbers into `scene` in file order and sets the extremes. Throws
// EInOutError: "Invalid numeric input", a refused count or endpoint, or the source's own error.
void ReadScene(ByteSource& source, Scene& scene);

// Opens the scene file `name` and reads it into `scene`. Returns the file still open: while the
// caller holds it, no one can write it. Throws EInOutError.
std::unique_ptr<SceneFile> LoadScene(const std::string& name, Scene& scene);
