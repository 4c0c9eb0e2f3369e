#pragma once
// What the C++ tests share: a scratch folder, running a program, a file in memory, a fault
// injected into a program. Linux only.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A fresh, empty folder under the system's temporary folder, removed with all it holds when the
// object goes, so that a failed assertion leaves nothing behind.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// How a program run ended and what it wrote.
struct ProgramRun {
  int status;  // the exit status, or -1 when it was killed or could not be started
  std::string output;
  std::string error_output;
};

// Runs `program` with `arguments` (after argv[0], which is `program`) in the folder `dir`, its
// standard output and error collected, and waits for it. `in_child` runs in the new process just
// before the program starts (a limit to set, a descriptor to close).
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& dir,
                      const std::function<void()>& in_child = nullptr);

// A file descriptor of an anonymous file in memory holding `content`, positioned at its start;
// -1 when it cannot be made.
int MemoryFile(std::string_view content);

// One call of a program that the preloaded library fault_shim (fault_shim.cc) makes fail, or
// wait and then go through: the `nth` of `call` (read, write, ftruncate, close, rename, malloc).
struct Fault {
  std::string call;
  long nth;
  int error;  // errno of the failure, when there is no wait
  std::chrono::milliseconds wait{0};
};

// Sets this process's environment, for a program it then starts (from RunProgram's in_child), so
// that the library at `shim` is preloaded into it with `fault`, if any, and writes the counts of
// its calls to the file `counts`, if one is named.
void PreloadFaultShim(const std::string& shim, const std::optional<Fault>& fault,
                      const std::filesystem::path& counts = {});

// The counts of calls written by a run with PreloadFaultShim: each call's name, and how many.
std::map<std::string, long> ReadFaultCounts(const std::filesystem::path& counts);
