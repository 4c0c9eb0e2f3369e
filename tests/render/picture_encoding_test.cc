#include "picture_encoding.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <vector>

namespace {

// The PNG's pixels as 8-bit RGB, decoded by libpng.
std::vector<unsigned char> Decode(const std::vector<unsigned char>& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  EXPECT_NE(png_image_begin_read_from_memory(&image, png.data(), png.size()), 0) << image.message;
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  EXPECT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0) << image.message;
  return rgb;
}

uint32_t BigEndian(const std::vector<unsigned char>& bytes, size_t at) {
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 |
         bytes[at + 3];
}

// A picture 13 pixels wide (rows of a few bits end in a part-filled byte) whose first pixels hold
// `colors` - 1 colours besides the white of the rest.
RasterCanvas Picture(int colors) {
  RasterCanvas picture(13, 21);
  for (int k = 1; k < colors; ++k) {
    picture.SetPenColor(static_cast<TColor>(k * 0x000101));
    picture.MoveTo(k % 13, k / 13);
    picture.LineTo(k % 13 + 1, k / 13);  // the start pixel alone
  }
  return picture;
}

TEST(EncodePng, FewColorsGiveThePaletteAndBitDepthThatFitManyGiveRgb) {
  struct Case {
    int colors, color_type, bit_depth;
  };
  for (const Case& c : {Case{1, 3, 1},
                        {2, 3, 1},
                        {3, 3, 2},
                        {4, 3, 2},
                        {5, 3, 4},
                        {16, 3, 4},
                        {17, 3, 8},
                        {256, 3, 8},
                        {257, 2, 8}}) {
    SCOPED_TRACE(c.colors);
    const RasterCanvas picture = Picture(c.colors);
    const std::vector<unsigned char> png = EncodePng(picture);
    // IHDR's data follows the 8-byte signature and the chunk's length and type.
    EXPECT_EQ(BigEndian(png, 16), 13u);
    EXPECT_EQ(BigEndian(png, 20), 21u);
    EXPECT_EQ(png[24], c.bit_depth);
    EXPECT_EQ(png[25], c.color_type);
    if (c.color_type == 3) {
      EXPECT_EQ(std::string(png.begin() + 37, png.begin() + 41), "PLTE");
      EXPECT_EQ(BigEndian(png, 33), 3u * c.colors);  // one entry per colour it holds
    }
    EXPECT_EQ(Decode(png), picture.RgbBytes());
  }
}

TEST(EncodePng, ADrawnSceneDecodesToItsPixels) {
  RasterCanvas picture(500, 500);
  for (int i = 0; i < 2000; ++i) {  // lines across the whole picture, as a dense scene has
    picture.SetPenColor(i % 3 == 0 ? clRed : clBlue);
    picture.MoveTo(i * 7919 % 500, i * 104729 % 500);
    picture.LineTo(i * 7907 % 500, i * 7883 % 500);
  }
  EXPECT_EQ(Decode(EncodePng(picture)), picture.RgbBytes());
  EXPECT_EQ(Decode(EncodeRgbPng(picture)), picture.RgbBytes());
}

}  // namespace
