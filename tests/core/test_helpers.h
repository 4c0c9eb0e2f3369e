#pragma once
// Helpers shared by the core's tests.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "canvas.h"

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

// Runs tests/core/core_probe.cc (or `program`, a link to it) with `arguments` in the directory
// `dir` and returns the lines it printed: the command line it was given, then what loading made
// of it. Empty, and the test failed, when the probe does not run to its end.
inline std::vector<std::string> RunProbe(const std::vector<std::string>& arguments,
                                         const std::filesystem::path& dir,
                                         const std::string& program = CORE_PROBE) {
  const std::string out = (dir / "probe.out").string();
  const pid_t child = fork();
  if (child == 0) {
    std::vector<const char*> argv = {program.c_str()};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    if (chdir(dir.c_str()) != 0 || !std::freopen(out.c_str(), "w", stdout)) _exit(111);
    execv(program.c_str(), const_cast<char* const*>(argv.data()));
    _exit(112);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "the probe ended with status " << status;
    return {};
  }
  std::ifstream in(out);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
