// Draws a scene file as the viewer would, into its 500 by 500 picture, and writes the picture to
// a file instead of a window: PNG or binary PPM, as the output name's extension says, or PNG on
// standard output. Exit status: 0 done, 1 a bad scene, a failed write or no memory, 2 wrong
// arguments.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "drawing.h"
#include "exceptions.h"
#include "loader.h"
#include "output_file.h"
#include "picture_encoding.h"
#include "standard_input.h"

namespace {

Scene scene;

constexpr char kUsage[] =
    "usage: nevrikplot-render SCENE_FILE OUTPUT\n"
    "       nevrikplot-render --help | --version\n";
constexpr char kHelp[] =
    "Draws SCENE_FILE as nevrikplot shows it, 500 by 500 pixels, into OUTPUT: a PNG file (a\n"
    "name ending in .png), a binary PPM file (.ppm), or PNG on standard output (-). A SCENE_FILE\n"
    "of - is read from standard input.\n";

void Draw(std::string_view name, DrawingArea& area) {
  if (name == "-") {
    StandardInput input;
    ReadScene(input, scene);
  } else {
    const auto file = LoadScene(std::string(name), scene);
  }
  DrawScene(scene, area);
}

}  // namespace

// Memory that runs out anywhere but where the drawing starts its threads (which then do with
// fewer) ends the program with a message; the old picture is kept.
int main(int argc, char** argv) try {
  std::signal(SIGXFSZ, SIG_IGN);  // so that a file size limit fails the write with EFBIG instead
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--help") {
    std::printf("%s%s", kUsage, kHelp);
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::printf("nevrikplot-render %s\n", NEVRIK_VERSION);
    return 0;
  }
  const std::string_view out = args.size() == 2 ? args[1] : "";
  const bool to_stdout = out == "-";
  const bool ppm = out.ends_with(".ppm");
  if (!to_stdout && !ppm && !out.ends_with(".png")) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (to_stdout && isatty(STDOUT_FILENO)) {
    std::fputs(
        "nevrikplot-render: standard output is a terminal; redirect it to a file or a pipe\n",
        stderr);
    return 2;
  }

  PictureArea area(500, 500);
  try {
    Draw(args[0], area);
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", ErrorBoxText(e.Message()).c_str());
    return 1;
  }
  const std::string name = to_stdout ? "standard output" : std::string(out);
  std::string error;
  try {
    const std::vector<unsigned char> bytes =
        ppm ? EncodePpm(*area.Picture()) : EncodePng(*area.Picture());
    error = to_stdout ? WriteAll(STDOUT_FILENO, bytes) : ReplaceFile(name, bytes);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (!error.empty()) {
    std::fprintf(stderr, "nevrikplot-render: cannot write %s: %s\n", name.c_str(), error.c_str());
    return 1;
  }
  return 0;
} catch (const std::bad_alloc&) {
  std::fputs("nevrikplot-render: out of memory\n", stderr);
  return 1;
}
