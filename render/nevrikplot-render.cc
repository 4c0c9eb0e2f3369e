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
    "usage: nevrikplot-render [--] SCENE_FILE OUTPUT\n"
    "       nevrikplot-render --help | --version\n";
constexpr char kHelp[] =
    "Draws SCENE_FILE as nevrikplot shows it, 500 by 500 pixels, into OUTPUT: a PNG file (a\n"
    "name ending in .png), a binary PPM file (.ppm), or PNG on standard output (-). A SCENE_FILE\n"
    "of - is read from standard input. After --, an argument that begins with - is a name.\n";

using Encoder = std::vector<unsigned char> (*)(const RasterCanvas&);

// The output formats, by the output name's extension; standard output takes the first.
struct Format {
  std::string_view extension;
  Encoder encode;
};
constexpr Format kFormats[] = {{".png", EncodePng}, {".ppm", EncodePpm}};

const Format* FormatOf(std::string_view output) {
  if (output == "-") return &kFormats[0];
  for (const Format& format : kFormats) {
    if (output.ends_with(format.extension)) return &format;
  }
  return nullptr;
}

// Writes `text` to standard output: 0, or 1 with the reason on standard error.
int Answer(const std::string& text) {
  const std::string error =
      WriteAll(STDOUT_FILENO, {reinterpret_cast<const unsigned char*>(text.data()), text.size()});
  if (error.empty()) return 0;
  std::fprintf(stderr, "nevrikplot-render: cannot write standard output: %s\n", error.c_str());
  return 1;
}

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
  // Before --, an argument that begins with - (but is not - alone) is an option: --help and
  // --version, each only as the sole argument.
  std::vector<std::string_view> options, args;
  bool options_ended = false;
  for (const std::string_view arg : std::vector<std::string_view>(argv + 1, argv + argc)) {
    if (!options_ended && arg == "--") {
      options_ended = true;
    } else if (options_ended || arg == "-" || !arg.starts_with('-')) {
      args.push_back(arg);
    } else if (arg == "--help" || arg == "--version") {
      options.push_back(arg);
    } else {
      std::fprintf(stderr,
                   "nevrikplot-render: unrecognized option '%s'\n"
                   "Try 'nevrikplot-render --help' for more information.\n",
                   std::string(arg).c_str());
      return 2;
    }
  }
  if (options.size() == 1 && args.empty()) {
    return Answer(options[0] == "--help"
                      ? std::string(kUsage) + kHelp
                      : std::string("nevrikplot-render ") + NEVRIK_VERSION + "\n");
  }
  if (!options.empty()) args.clear();  // an option beside anything else: the usage
  const std::string_view out = args.size() == 2 ? args[1] : "";
  const bool to_stdout = out == "-";
  const Format* const format = FormatOf(out);
  if (format == nullptr) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (to_stdout && isatty(STDOUT_FILENO)) {
    std::fputs(
        "nevrikplot-render: standard output is a terminal; redirect it to a file or a pipe\n",
        stderr);
    return 2;
  }

  PictureArea area(kPictureWidth, kPictureHeight);
  try {
    Draw(args[0], area);
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", ErrorBoxText(e.Message()).c_str());
    return 1;
  }
  const std::string name = to_stdout ? "standard output" : std::string(out);
  std::string error;
  try {
    const std::vector<unsigned char> bytes = format->encode(*area.Picture());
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
