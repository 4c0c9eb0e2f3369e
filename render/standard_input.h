#pragma once
#include "byte_source.h"

// The process's standard input as a scene's bytes (a pipe or a redirected file, read from where
// it stands). A failed read throws EInOutError: "Cannot read standard input: " and the reason.
class StandardInput : public ByteSource {
 public:
  size_t Read(char* buffer, size_t size) override;
};
