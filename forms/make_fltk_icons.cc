// Writes the C++ source of the program's icon (fltk_icons.h) from square PNG pictures, one for
// each size, as the build runs it.
// Usage: make_fltk_icons OUTPUT PNG...
#include <png.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The picture's pixels as RGBA rows and its size, or nothing and a message on standard error.
// libpng frees what it holds itself, once done or on a failure.
std::vector<unsigned char> ReadSquare(const char* path, int& size) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) {
    std::fprintf(stderr, "make_fltk_icons: %s: %s\n", path, image.message);
    return {};
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    std::fprintf(stderr, "make_fltk_icons: %s: %s\n", path, image.message);
    return {};
  }
  if (image.width != image.height) {
    std::fprintf(stderr, "make_fltk_icons: %s is not square\n", path);
    return {};
  }
  size = static_cast<int>(image.width);
  return rgba;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_fltk_icons OUTPUT PNG...\n");
    return 2;
  }
  std::string source = "// Made by make_fltk_icons from the desktop's icon pictures.\n";
  source += "#include \"fltk_icons.h\"\n\nnamespace {\n";
  std::string table = "const IconPicture kProgramIcon[] = {\n";
  for (int i = 2; i < argc; ++i) {
    int size = 0;
    const std::vector<unsigned char> rgba = ReadSquare(argv[i], size);
    if (rgba.empty()) return 1;
    const std::string name = "kPixels" + std::to_string(i - 2);
    source += "const unsigned char " + name + "[] = {";
    for (size_t at = 0; at < rgba.size(); ++at) {
      source += (at % 16 == 0 ? "\n    " : " ") + std::to_string(rgba[at]) + ",";
    }
    source += "\n};\n";
    table += "    {" + std::to_string(size) + ", " + name + "},\n";
  }
  source += "}  // namespace\n\n" + table + "};\n";
  source += "const int kProgramIconSizes = " + std::to_string(argc - 2) + ";\n";
  std::ofstream out(argv[1], std::ios::binary);
  out << source;
  out.close();
  if (!out) {
    std::fprintf(stderr, "make_fltk_icons: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
