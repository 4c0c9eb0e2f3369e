/*
 * Hands out standard input's bytes unbuffered, repeating a read that a signal interrupted.
 */
#include "standard_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "exceptions.h"

size_t StandardInput::Read(char* buffer, size_t size) {
  for (;;) {
    const ssize_t count = read(STDIN_FILENO, buffer, size);
    // Can be fewer than `size`, as from a pipe; 0 is end of input.
    if (count >= 0) return static_cast<size_t>(count);
    if (errno != EINTR) {
      throw EInOutError("Cannot read standard input: " + std::string(std::strerror(errno)), 0);
    }
  }
}
