#include <algorithm>
#include <fstream>
#include <iterator>

#include "command_line.h"

namespace {
std::vector<std::string> main_arguments;
}  // namespace

void KeepMainArguments(int argc, char** argv) { main_arguments.assign(argv, argv + argc); }

std::vector<std::string> ProcessArguments() {
  // Each argument is ended by a zero byte. Without /proc (a chroot, a sandbox) the file cannot
  // be read, and main's arguments stand in.
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  if (!file) return main_arguments;
  const std::string all{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::vector<std::string> arguments;
  for (size_t start = 0, end; (end = all.find('\0', start)) != std::string::npos; start = end + 1) {
    arguments.push_back(all.substr(start, end - start));
  }
  return arguments;
}

std::string ProcessCommandLine() {
  std::string command_line;
  const std::vector<std::string> arguments = ProcessArguments();
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i == 0) {
      // Nothing reads the path, but a quote in it would end its quotes early.
      std::string path = arguments[0];
      std::replace(path.begin(), path.end(), '"', '\'');
      command_line.append("\"").append(path).append("\"");
    } else {
      command_line.append(" ").append(arguments[i]);
    }
  }
  return command_line;
}
