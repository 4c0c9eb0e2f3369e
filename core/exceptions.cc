/*
 * Builds file errors from Windows codes and punctuates messages for display.
 */
#include "exceptions.h"

EInOutError InOutError(int code) {
  switch (code) {
    case 2:
      return EInOutError("File not found", code);
    case 3:
      return EInOutError("Invalid filename", code);
    case 4:
      return EInOutError("Too many open files", code);
    case 5:
      return EInOutError("File access denied", code);
    default:
      return EInOutError("I/O error " + std::to_string(code), code);
  }
}

std::string ErrorBoxText(const std::string& message) {
  // Unsigned, so that bytes from 128 up count as above '.'; a final '!' (33) gets no full stop.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}
