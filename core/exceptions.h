#pragma once
#include <exception>
#include <string>
#include <utility>

// An error with a message for the user. Our code reads the text as Message(), the framework's
// name; what() gives the same text to handlers that know only std::exception (the test runner's).
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// A failed file operation or invalid file content. ErrorCode is the Windows error code of a
// failed open or read, 0 otherwise.
class EInOutError : public Exception {
 public:
  EInOutError(std::string message, int error_code)
      : Exception(std::move(message)), ErrorCode(error_code) {}
  int ErrorCode;
};

// The exception for a failed open or read with Windows error code `code`: "File not found" (2),
// "Invalid filename" (3), "Too many open files" (4), "File access denied" (5), else "I/O error %d".
EInOutError InOutError(int code);

// How the viewer shows a failure's message: with "." appended when its last character's code is
// above 46 ("File not found" gives "File not found.").
std::string ErrorBoxText(const std::string& message);
