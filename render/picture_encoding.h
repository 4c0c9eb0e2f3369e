#pragma once
#include <vector>

#include "canvas.h"

// A picture as the bytes of an image file. EncodePng writes an indexed PNG (a palette of the
// colours the picture holds, in the order they first appear, and the fewest bits per pixel that
// fit) when it holds at most 256 colours, else EncodeRgbPng's plain 8-bit RGB. Both throw only
// std::bad_alloc, when memory runs out, or std::runtime_error should compression fail.
std::vector<unsigned char> EncodePng(const RasterCanvas& picture);
std::vector<unsigned char> EncodeRgbPng(const RasterCanvas& picture);
// Binary PPM (P6), 8 bits per channel.
std::vector<unsigned char> EncodePpm(const RasterCanvas& picture);
