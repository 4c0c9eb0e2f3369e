// Draws a scene file as the viewer would, into its 500 by 500 picture, and writes the picture to
// a file instead of a window: PNG or binary PPM, as the output name's extension says.
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "drawing.h"
#include "exceptions.h"
#include "loader.h"

namespace {

Scene scene;

constexpr char kUsage[] = "usage: nevrikplot-render SCENE_FILE OUT.png|OUT.ppm\n";

// Each writer returns an empty string or what went wrong, and leaves no partial file behind.
std::string WritePpm(const RasterCanvas& picture, const char* path) {
  const std::string header =
      "P6\n" + std::to_string(picture.Width()) + " " + std::to_string(picture.Height()) + "\n255\n";
  const std::vector<unsigned char> rgb = picture.RgbBytes();
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return std::strerror(errno);
  const bool written = std::fwrite(header.data(), 1, header.size(), file) == header.size() &&
                       std::fwrite(rgb.data(), 1, rgb.size(), file) == rgb.size();
  const int write_error = errno;
  const bool closed = std::fclose(file) == 0;
  if (written && closed) return {};
  const std::string error = std::strerror(written ? errno : write_error);
  std::remove(path);
  return error;
}

std::string WritePng(const RasterCanvas& picture, const char* path) {
  const std::vector<unsigned char> rgb = picture.RgbBytes();
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.Width());
  image.height = static_cast<png_uint_32>(picture.Height());
  image.format = PNG_FORMAT_RGB;
  if (png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr) == 0) return image.message;
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view out = argc == 3 ? argv[2] : "";
  const bool png = out.ends_with(".png");
  if (!png && !out.ends_with(".ppm")) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  PictureArea area(500, 500);
  try {
    const auto file = LoadScene(argv[1], scene);
    DrawScene(scene, area);
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", ErrorBoxText(e.Message()).c_str());
    return 1;
  }
  const std::string error =
      png ? WritePng(*area.Picture(), argv[2]) : WritePpm(*area.Picture(), argv[2]);
  if (!error.empty()) {
    std::fprintf(stderr, "nevrikplot-render: cannot write %s: %s\n", argv[2], error.c_str());
    return 1;
  }
  return 0;
}
