#pragma once
// Helpers shared by the core's tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "canvas.h"
#include "test_kit.h"

struct Point {
  int32_t x, y;
  bool operator==(const Point&) const = default;
};
inline void PrintTo(const Point& point, std::ostream* out) {
  *out << "(" << point.x << ", " << point.y << ")";
}

// A part of the picture as text, one line per row: '.' white, 'B' blue, 'R' red, '?' anything
// else. By default the whole picture.
inline std::string Art(const RasterCanvas& canvas, int left = 0, int top = 0, int width = -1,
                       int height = -1) {
  if (width < 0) width = canvas.Width();
  if (height < 0) height = canvas.Height();
  std::string art;
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) {
      const TColor color = canvas.Pixel(x, y);
      art += color == clWhite ? '.' : color == clBlue ? 'B' : color == clRed ? 'R' : '?';
    }
    art += '\n';
  }
  return art;
}

// Runs tests/core/core_probe.cc (or `program`, a link to it) with `arguments` in the folder `dir`
// and returns the lines it printed: the command line it was given, then what loading made of it.
// Empty, and the test failed, when the probe does not run to its end.
inline std::vector<std::string> RunProbe(const std::vector<std::string>& arguments,
                                         const std::filesystem::path& dir,
                                         const std::string& program = CORE_PROBE) {
  const ProgramRun run = RunProgram(program, arguments, dir);
  if (run.status != 0) {
    ADD_FAILURE() << "the probe ended with status " << run.status << ": " << run.error_output;
    return {};
  }
  std::istringstream in(run.output);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
