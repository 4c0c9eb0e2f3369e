#pragma once
#include "byte_source.h"
#include "scene.h"

// Reads a scene file's numbers into `scene` in file order and sets the extremes. Throws
// EInOutError: "Invalid numeric input", a refused count or endpoint, or the source's own error.
void ReadScene(ByteSource& source, Scene& scene);

// Chooses the scene file from the process command line, opens it (it stays open until the
// process ends) and reads it into `scene`. Throws EInOutError.
void LoadScene(Scene& scene);
