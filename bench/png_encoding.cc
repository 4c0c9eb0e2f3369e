// How the renderer's PNG encoding was chosen: the largest scene's picture (or any scene's)
// encoded in one process, ROUNDS times each way (default 11), best time and size. Ways: what
// nevrikplot-render writes (EncodePng), the plain RGB PNG (EncodeRgbPng: libpng's adaptive row
// filters, zlib level 6), and the same indexed rows through libpng with each row filter and
// zlib's run-length matching or levels 1, 6 and 9.
// Usage: png_encoding SCENE_FILE [ROUNDS]
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "drawing.h"
#include "exceptions.h"
#include "loader.h"
#include "picture_encoding.h"
#include "scene_file.h"

namespace {

Scene scene;

// The picture as a palette and bit-packed rows, built once by Index and only read by
// ThroughLibpng, so every filter and packing is measured on the same bytes.
struct Indexed {
  int depth = 0;
  std::vector<png_color> palette;
  std::vector<std::vector<unsigned char>> rows;  // packed, leftmost pixel in the high bits
};

// Numbers colours in order of first appearance, with a linear search per pixel, so the palette
// order depends on the picture. A picture with more than 256 colours ends the process, since a
// palette index has at most 8 bits.
Indexed Index(const RasterCanvas& picture) {
  Indexed out;
  std::vector<TColor> colors;
  std::vector<size_t> indexes;
  for (const TColor color : picture.Pixels()) {
    size_t i = std::find(colors.begin(), colors.end(), color) - colors.begin();
    if (i == colors.size()) colors.push_back(color);
    indexes.push_back(i);
  }
  if (colors.size() > 256) {
    std::fprintf(stderr, "more than 256 colours\n");
    std::exit(1);
  }
  // PNG allows palette indexes of 1, 2, 4 or 8 bits, so the count rounds up to the next of these:
  // 5 colours take 4 bits, 17 take 8.
  out.depth = colors.size() <= 2 ? 1 : colors.size() <= 4 ? 2 : colors.size() <= 16 ? 4 : 8;
  for (const TColor c : colors) {
    // TColor holds red in its lowest byte, and png_color lists red first.
    out.palette.push_back({static_cast<png_byte>(c & 0xFF), static_cast<png_byte>((c >> 8) & 0xFF),
                           static_cast<png_byte>((c >> 16) & 0xFF)});
  }
  const size_t width = picture.Width();
  for (size_t y = 0; y < static_cast<size_t>(picture.Height()); ++y) {
    // Rounded up to whole bytes: 500 pixels of 1 bit need 63 bytes, and the unused low bits of the
    // last one stay zero.
    std::vector<unsigned char> row((width * out.depth + 7) / 8);
    for (size_t x = 0; x < width; ++x) {
      const size_t bit = x * out.depth;
      // At depth 4, pixel 2 starts at bit 8 and is shifted by 4 into the high half of byte 1;
      // pixel 3 starts at bit 12 and is shifted by 0 into the low half.
      row[bit / 8] |=
          static_cast<unsigned char>(indexes[y * width + x] << (8 - out.depth - bit % 8));
    }
    out.rows.push_back(std::move(row));
  }
  return out;
}

// Write callback for libpng, which calls it repeatedly with pieces of the file; the io pointer is
// the vector given to png_set_write_fn.
void Append(png_structp png, png_bytep data, size_t size) {
  auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

// The size of the indexed PNG libpng writes with these settings; 0 on a libpng error.
size_t ThroughLibpng(const Indexed& picture, int width, int filter, int level, int strategy) {
  std::vector<unsigned char> out;
  std::vector<png_bytep> rows;
  for (const auto& row : picture.rows) rows.push_back(const_cast<png_bytep>(row.data()));
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // setjmp returns 0 at first; a later libpng error jumps back here with a nonzero value, and the
  // half-written output is dropped.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_set_write_fn(png, &out, Append, nullptr);
  png_set_IHDR(png, info, width, rows.size(), picture.depth, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_set_PLTE(png, info, picture.palette.data(), static_cast<int>(picture.palette.size()));
  png_set_filter(png, PNG_FILTER_TYPE_BASE, filter);
  png_set_compression_level(png, level);
  png_set_compression_strategy(png, strategy);
  // Writes the header and palette, so the settings above have to be made before it.
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out.size();
}

// Keeps the shortest round, as interruptions only add time, and the size from the last one. With
// no rounds it prints size 0 and the starting 1e30.
void Measure(const std::string& name, int rounds, const std::function<size_t()>& encode) {
  double best = 1e30;
  size_t size = 0;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    size = encode();
    best = std::min(
        best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count());
  }
  std::printf("%-40s %8zu bytes %8.2f ms\n", name.c_str(), size, best);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: png_encoding SCENE_FILE [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc == 3 ? std::atoi(argv[2]) : 11;
  // Declared outside the try block because the picture is still read after it.
  PictureArea area(kPictureWidth, kPictureHeight);
  try {
    SceneFile file(argv[1]);
    ReadScene(file, scene);
    DrawScene(scene, area);
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.Message().c_str());
    return 1;
  }
  const RasterCanvas& picture = *area.Picture();
  Measure("EncodePng (what the renderer writes)", rounds,
          [&] { return EncodePng(picture).size(); });
  Measure("EncodeRgbPng (plain RGB)", rounds, [&] { return EncodeRgbPng(picture).size(); });
  // Done once and outside the timing, so the times below leave out building the palette and
  // packing the rows.
  const Indexed indexed = Index(picture);
  std::printf("indexed, %zu colours, %d bits per pixel, through libpng:\n", indexed.palette.size(),
              indexed.depth);
  const struct {
    const char* name;
    int filter;
  } filters[] = {{"none", PNG_FILTER_NONE},
                 {"sub", PNG_FILTER_SUB},
                 {"up", PNG_FILTER_UP},
                 {"paeth", PNG_FILTER_PAETH},
                 {"adaptive", PNG_ALL_FILTERS}};
  // "run-length" and "level 6" share a level, so they differ only in zlib's matching strategy.
  const struct {
    const char* name;
    int level, strategy;
  } packings[] = {{"run-length", 6, Z_RLE},
                  {"level 1", 1, Z_DEFAULT_STRATEGY},
                  {"level 6", 6, Z_DEFAULT_STRATEGY},
                  {"level 9", 9, Z_DEFAULT_STRATEGY}};
  for (const auto& filter : filters) {
    for (const auto& packing : packings) {
      Measure(std::string("  filter ") + filter.name + ", " + packing.name, rounds, [&] {
        return ThroughLibpng(indexed, picture.Width(), filter.filter, packing.level,
                             packing.strategy);
      });
    }
  }
  return 0;
}
