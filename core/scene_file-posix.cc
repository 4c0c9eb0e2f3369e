#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "scene_file.h"

namespace {

// The Windows error code of the same meaning as a failed file call's errno; 31, a general
// failure, for any other.
int WindowsErrorCode(int posix_errno) {
  switch (posix_errno) {
    case ENOENT:
      return 2;
    case ENOTDIR:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return 5;
    case ENAMETOOLONG:
      return 206;
    case ELOOP:
      return 1921;
    case EIO:
      return 1117;
    default:
      return 31;
  }
}

// Windows tells a missing folder (3) from a missing file in an existing folder (2).
bool FolderExists(const std::string& name) {
  const size_t slash = name.rfind('/');
  if (slash == std::string::npos) return true;
  const std::string folder = slash == 0 ? "/" : name.substr(0, slash);
  struct stat status;
  return stat(folder.c_str(), &status) == 0;
}

}  // namespace

SceneFile::SceneFile(const std::string& name) {
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT && !FolderExists(name)) throw InOutError(3);
    throw InOutError(WindowsErrorCode(error));
  }
  // Read sharing only: a writer's exclusive lock refuses us (the sharing violation, 32), and
  // ours refuses a writer's.
  if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
    const int error = errno;
    close(fd);
    throw InOutError(error == EWOULDBLOCK ? 32 : WindowsErrorCode(error));
  }
  handle_ = fd;
}

SceneFile::~SceneFile() { close(static_cast<int>(handle_)); }

size_t SceneFile::Read(char* buffer, size_t size) {
  for (;;) {
    const ssize_t count = read(static_cast<int>(handle_), buffer, size);
    if (count >= 0) return static_cast<size_t>(count);
    if (errno != EINTR) throw InOutError(WindowsErrorCode(errno));
  }
}
