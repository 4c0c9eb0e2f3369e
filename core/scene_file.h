#pragma once
#include <cstdint>
#include <string>

#include "byte_source.h"
#include "exceptions.h"

// A scene file open for reading with read sharing only: while it is open, other processes can
// read it but not write it. Failures throw EInOutError carrying the Windows error code. On Linux
// the errno maps to the code of the same meaning (a missing folder 3, a directory 5, a writer's
// lock 32, no counterpart 31), and sharing is flock's advisory lock.
class SceneFile : public ByteSource {
 public:
  explicit SceneFile(const std::string& name);
  ~SceneFile() override;
  SceneFile(const SceneFile&) = delete;
  SceneFile& operator=(const SceneFile&) = delete;

  size_t Read(char* buffer, size_t size) override;

 private:
  intptr_t handle_;  // a file descriptor or a HANDLE; keeps <windows.h> out of this header
};
