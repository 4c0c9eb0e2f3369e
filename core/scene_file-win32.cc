#include <windows.h>

#include <algorithm>

#include "scene_file.h"

namespace {

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

EInOutError LastError() { return InOutError(static_cast<int>(GetLastError())); }

}  // namespace

SceneFile::SceneFile(const std::string& name) {
  // Read sharing only: while the file is open, other processes can read it but not write it.
  const HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw LastError();
  handle_ = reinterpret_cast<intptr_t>(file);
}

SceneFile::~SceneFile() { CloseHandle(AsHandle(handle_)); }

size_t SceneFile::Read(char* buffer, size_t size) {
  // ReadFile takes a 32-bit count.
  const auto wanted = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
  DWORD count = 0;
  if (!ReadFile(AsHandle(handle_), buffer, wanted, &count, nullptr)) throw LastError();
  return count;
}
