#include "command_line.h"

std::string ChooseFileName(const std::string& command_line) {
  const size_t first_quote = command_line.find('"');
  if (first_quote == std::string::npos) return "nevrik.in";
  const size_t second_quote = command_line.find('"', first_quote + 1);
  if (second_quote == std::string::npos || command_line.size() - second_quote < 3) {
    return "nevrik.in";
  }
  std::string name = command_line.substr(second_quote + 2);
  // The shell quotes a name that holds a blank; no file name can hold a double quote itself.
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
    name = name.substr(1, name.size() - 2);
  }
  return name;
}
