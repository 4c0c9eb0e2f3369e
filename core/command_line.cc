#include "command_line.h"

std::string ChooseFileName(const std::string& command_line) {
  // The character right after the program path, skipped whatever it is: the one after a quoted
  // path's closing quote, or the blank or tab that ends an unquoted path.
  size_t skipped;
  if (!command_line.empty() && command_line.front() == '"') {
    const size_t closing_quote = command_line.find('"', 1);
    skipped = closing_quote == std::string::npos ? std::string::npos : closing_quote + 1;
  } else {
    skipped = command_line.find_first_of(" \t");
  }
  if (skipped == std::string::npos || command_line.size() - skipped < 2) return "nevrik.in";
  std::string name = command_line.substr(skipped + 1);
  // The shell quotes a name that holds a blank; no file name can hold a double quote itself.
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
    name = name.substr(1, name.size() - 2);
  }
  return name;
}
