#pragma once
#include <algorithm>
#include <cstring>
#include <string_view>

#include "byte_source.h"

// Bytes from memory, handed out at most `chunk` at a time to exercise refills.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes, size_t chunk = SIZE_MAX)
      : bytes_(bytes), chunk_(chunk) {}

  size_t Read(char* buffer, size_t size) override {
    const size_t count = std::min({size, chunk_, bytes_.size()});
    std::memcpy(buffer, bytes_.data(), count);
    bytes_.remove_prefix(count);
    ++reads_;
    return count;
  }
  int Reads() const { return reads_; }

 private:
  std::string_view bytes_;
  size_t chunk_;
  int reads_ = 0;
};
