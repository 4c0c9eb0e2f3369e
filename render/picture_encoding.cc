#include "picture_encoding.h"

#include <png.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

void AppendBigEndian(std::vector<unsigned char>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<unsigned char>(value >> shift));
}

// A chunk: length, type, data, and the CRC of type and data.
void AppendChunk(std::vector<unsigned char>& out, std::string_view type,
                 const std::vector<unsigned char>& data) {
  AppendBigEndian(out, static_cast<uint32_t>(data.size()));
  const size_t type_at = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  AppendBigEndian(out, static_cast<uint32_t>(crc32(0, out.data() + type_at,
                                                   static_cast<uInt>(out.size() - type_at))));
}

// The picture's colours in the order they first appear, and each pixel's index among them;
// false when it holds more than 256. Colours are found through a small hash table, whose probe
// for a colour already seen takes no branch the processor mispredicts.
bool IndexColors(const RasterCanvas& picture, std::vector<TColor>& palette,
                 std::vector<uint8_t>& indexes) {
  constexpr uint32_t kSlots = 1024, kEmpty = 0xFFFF;  // at most a quarter full
  std::array<TColor, kSlots> keys{};
  std::array<uint16_t, kSlots> values;
  values.fill(kEmpty);
  // Local pointers and counts: a store through a uint8_t* may alias anything, vectors included.
  const TColor* pixel = picture.Pixels().data();
  const size_t count = picture.Pixels().size();
  indexes.resize(count);
  uint8_t* index = indexes.data();
  for (size_t i = 0; i < count; ++i) {
    const TColor color = pixel[i];
    uint32_t slot = (color * 2654435761u) >> 22;  // Knuth's multiplicative hash, 10 bits
    while (values[slot] != kEmpty && keys[slot] != color) slot = (slot + 1) % kSlots;
    if (values[slot] == kEmpty) {
      if (palette.size() == 256) return false;
      keys[slot] = color;
      values[slot] = static_cast<uint16_t>(palette.size());
      palette.push_back(color);
    }
    index[i] = static_cast<uint8_t>(values[slot]);
  }
  return true;
}

// The rows of a picture of few colours are runs of equal bytes: zlib's run-length matching
// (Z_RLE, which has no levels) packs a dense scene as tightly as its slowest level in a hundredth
// of the time, and row filters only shorten the runs. Hence no filter and Z_RLE.
std::vector<unsigned char> Compress(const std::vector<unsigned char>& raw) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 9, Z_RLE) != Z_OK) {
    throw std::bad_alloc();  // its only failure with these arguments
  }
  std::vector<unsigned char> out(deflateBound(&stream, static_cast<uLong>(raw.size())));
  stream.next_in = const_cast<unsigned char*>(raw.data());
  stream.avail_in = static_cast<uInt>(raw.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("compression failed");
  return out;
}

std::vector<unsigned char> EncodeIndexed(const RasterCanvas& picture,
                                         const std::vector<TColor>& palette,
                                         const std::vector<uint8_t>& indexes) {
  const size_t colors = palette.size();
  const size_t depth = colors <= 2 ? 1 : colors <= 4 ? 2 : colors <= 16 ? 4 : 8;
  const size_t width = static_cast<size_t>(picture.Width());
  const size_t row_bytes = (width * depth + 7) / 8;
  const size_t per_byte = 8 / depth;
  std::vector<unsigned char> raw((row_bytes + 1) * picture.Height());
  unsigned char* out = raw.data();
  for (const uint8_t* row = indexes.data(); row != indexes.data() + indexes.size(); row += width) {
    *out++ = 0;                                     // the row's filter: none
    for (size_t x = 0; x < width; x += per_byte) {  // leftmost pixel in the high bits
      unsigned byte = 0;
      for (size_t k = x; k < x + per_byte; ++k) byte = byte << depth | (k < width ? row[k] : 0);
      *out++ = static_cast<unsigned char>(byte);
    }
  }

  std::vector<unsigned char> header;
  AppendBigEndian(header, static_cast<uint32_t>(picture.Width()));
  AppendBigEndian(header, static_cast<uint32_t>(picture.Height()));
  header.insert(header.end(), {static_cast<unsigned char>(depth), 3, 0, 0, 0});  // palette
  std::vector<unsigned char> entries;
  for (const TColor color : palette) {  // 0x00BBGGRR
    entries.insert(entries.end(), {static_cast<unsigned char>(color & 0xFF),
                                   static_cast<unsigned char>((color >> 8) & 0xFF),
                                   static_cast<unsigned char>((color >> 16) & 0xFF)});
  }
  std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  AppendChunk(png, "IHDR", header);
  AppendChunk(png, "PLTE", entries);
  AppendChunk(png, "IDAT", Compress(raw));
  AppendChunk(png, "IEND", {});
  return png;
}

}  // namespace

std::vector<unsigned char> EncodePng(const RasterCanvas& picture) {
  std::vector<TColor> palette;
  std::vector<uint8_t> indexes;
  if (!IndexColors(picture, palette, indexes)) return EncodeRgbPng(picture);
  return EncodeIndexed(picture, palette, indexes);
}

std::vector<unsigned char> EncodeRgbPng(const RasterCanvas& picture) {
  const std::vector<unsigned char> rgb = picture.RgbBytes();
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.Width());
  image.height = static_cast<png_uint_32>(picture.Height());
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // Its only failure with a valid image is memory running out.
  if (png_image_write_get_memory_size(image, size, 0, rgb.data(), 0, nullptr) == 0) {
    throw std::bad_alloc();
  }
  std::vector<unsigned char> png(size);
  if (png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr) == 0) {
    throw std::bad_alloc();
  }
  png.resize(size);
  return png;
}

std::vector<unsigned char> EncodePpm(const RasterCanvas& picture) {
  const std::string header =
      "P6\n" + std::to_string(picture.Width()) + " " + std::to_string(picture.Height()) + "\n255\n";
  std::vector<unsigned char> ppm(header.begin(), header.end());
  const std::vector<unsigned char> rgb = picture.RgbBytes();
  ppm.insert(ppm.end(), rgb.begin(), rgb.end());
  return ppm;
}
