// Opens scene files the viewer's way and reports what another Windows process may do meanwhile.
// Usage:
//   scene_file_probe open NAME         opens NAME as a SceneFile: "opened N bytes" or the message
//   scene_file_probe open-held NAME    the same while a child process holds NAME open for
//                                      writing without read sharing
//   scene_file_probe access NAME       what this process may do to NAME: "read CODE write CODE
//                                      delete CODE" with 0 for success, else GetLastError's code
//   scene_file_probe open-access NAME  opens NAME as a SceneFile, then a child runs access NAME
//   scene_file_probe hold NAME         (the child of open-held) opens NAME for writing with no
//                                      sharing, says "held" and keeps it until its input ends
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "exceptions.h"
#include "scene_file.h"

namespace {

std::string OwnPath() {
  std::string path(MAX_PATH, '\0');
  path.resize(GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s failed: error %lu\n", what, GetLastError());
  std::exit(2);
}

// This program again with `mode` and `name`, its standard input and output as given.
PROCESS_INFORMATION StartChild(const char* mode, const std::string& name, HANDLE input,
                               HANDLE output) {
  std::string command_line = "\"";
  command_line.append(OwnPath()).append("\" ").append(mode).append(" \"").append(name) += '"';
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    Fail("CreateProcessA");
  }
  return process;
}

void WaitForChild(const PROCESS_INFORMATION& process) {
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
}

int Open(const std::string& name) {
  try {
    SceneFile file(name);
    std::vector<char> buffer(4096);
    size_t total = 0;
    for (size_t count; (count = file.Read(buffer.data(), buffer.size())) > 0;) total += count;
    std::printf("opened %zu bytes\n", total);
  } catch (const Exception& e) {
    std::printf("%s\n", e.Message().c_str());
  }
  return 0;
}

int OpenHeld(const std::string& name) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE child_input_read, child_input_write, child_output_read, child_output_write;
  if (!CreatePipe(&child_input_read, &child_input_write, &inherited, 0) ||
      !CreatePipe(&child_output_read, &child_output_write, &inherited, 0)) {
    Fail("CreatePipe");
  }
  SetHandleInformation(child_input_write, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(child_output_read, HANDLE_FLAG_INHERIT, 0);
  const PROCESS_INFORMATION child = StartChild("hold", name, child_input_read, child_output_write);
  CloseHandle(child_input_read);
  CloseHandle(child_output_write);
  char said[16] = {};
  DWORD count = 0;
  if (!ReadFile(child_output_read, said, sizeof said - 1, &count, nullptr) ||
      std::string(said, count).rfind("held", 0) != 0) {
    std::fprintf(stderr, "the holder did not hold %s\n", name.c_str());
    return 2;
  }
  Open(name);
  CloseHandle(child_input_write);  // ends the holder
  WaitForChild(child);
  return 0;
}

int Hold(const std::string& name) {
  const HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail("CreateFileA");
  std::printf("held\n");
  std::fflush(stdout);
  char byte;
  DWORD count;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &count, nullptr) && count > 0) {
  }
  CloseHandle(file);
  return 0;
}

// 0 when CreateFileA with `access` succeeds, sharing everything so that only the holder's
// sharing decides; else the error code.
DWORD TryOpen(const std::string& name, DWORD access) {
  const HANDLE file =
      CreateFileA(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(file);
  return 0;
}

int Access(const std::string& name) {
  const DWORD read = TryOpen(name, GENERIC_READ);
  const DWORD write = TryOpen(name, GENERIC_WRITE);
  const DWORD erase = DeleteFileA(name.c_str()) ? 0 : GetLastError();
  std::printf("read %lu write %lu delete %lu\n", read, write, erase);
  return 0;
}

int OpenAccess(const std::string& name) {
  try {
    SceneFile file(name);
    std::fflush(stdout);
    WaitForChild(StartChild("access", name, GetStdHandle(STD_INPUT_HANDLE),
                            GetStdHandle(STD_OUTPUT_HANDLE)));
  } catch (const Exception& e) {
    std::printf("%s\n", e.Message().c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: scene_file_probe open|open-held|access|open-access NAME\n");
    return 2;
  }
  const std::string mode = argv[1];
  const std::string name = argv[2];
  if (mode == "open") return Open(name);
  if (mode == "open-held") return OpenHeld(name);
  if (mode == "access") return Access(name);
  if (mode == "open-access") return OpenAccess(name);
  if (mode == "hold") return Hold(name);
  std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
  return 2;
}
