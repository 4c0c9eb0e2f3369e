#pragma once
#include <cstddef>

// Bytes to read a scene from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills up to `size` bytes and returns how many; 0 only at the end. May throw EInOutError.
  virtual size_t Read(char* buffer, size_t size) = 0;
};
