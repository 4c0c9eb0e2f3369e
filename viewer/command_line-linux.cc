#include <algorithm>
#include <fstream>
#include <iterator>

#include "command_line.h"

std::string ProcessCommandLine() {
  // The arguments, each ended by a zero byte; the first is the program path.
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string arguments{std::istreambuf_iterator<char>(file),
                              std::istreambuf_iterator<char>()};
  std::string command_line;
  size_t start = 0;
  for (size_t end; (end = arguments.find('\0', start)) != std::string::npos; start = end + 1) {
    const std::string_view argument(arguments.data() + start, end - start);
    if (start == 0) {
      // Nothing reads the path, but a quote in it would end its quotes early.
      std::string path(argument);
      std::replace(path.begin(), path.end(), '"', '\'');
      command_line.append("\"").append(path).append("\"");
    } else {
      command_line.append(" ").append(argument);
    }
  }
  return command_line;
}
