#include "output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The folder part of a path, with its closing slash: "" for a bare name.
std::string Folder(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// The path with its symbolic links followed, as opening it for writing would (a relative link
// read from the link's own folder). Sets errno and returns false on failure.
bool FollowLinks(std::string& path) {
  for (int hops = 0; hops < 40; ++hops) {  // Linux's own limit
    char target[PATH_MAX];
    const ssize_t size = readlink(path.c_str(), target, sizeof target);
    if (size < 0) return errno == EINVAL || errno == ENOENT;  // not a link, or nothing there
    if (static_cast<size_t>(size) == sizeof target) {
      errno = ENAMETOOLONG;
      return false;
    }
    const std::string link(target, static_cast<size_t>(size));
    path = link.starts_with('/') ? link : Folder(path) + link;
  }
  errno = ELOOP;
  return false;
}

std::string WriteInPlace(const std::string& path, std::span<const unsigned char> bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  std::string error = WriteAll(fd, bytes);
  if (close(fd) != 0 && error.empty()) error = std::strerror(errno);
  return error;
}

}  // namespace

std::string WriteAll(int fd, std::span<const unsigned char> bytes) {
  while (!bytes.empty()) {
    const ssize_t count = write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::strerror(errno);
    bytes = bytes.subspan(static_cast<size_t>(count));
  }
  return {};
}

std::string ReplaceFile(const std::string& path, std::span<const unsigned char> bytes) {
  std::string target = path;
  if (!FollowLinks(target)) return std::strerror(errno);
  struct stat old;
  const bool exists = stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return std::strerror(errno);
  if (exists && S_ISDIR(old.st_mode)) return std::strerror(EISDIR);
  if (exists && !S_ISREG(old.st_mode)) return WriteInPlace(target, bytes);
  // A file we may not write stays protected, although its folder would let us replace it.
  if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    return std::strerror(errno);
  }

  // A hidden name beside the target, short enough for any file system's name limit.
  const std::string folder = Folder(target);
  std::string temporary = folder + "." + target.substr(folder.size(), 200) + ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  mode_t mode = 0;
  if (exists) {
    mode = old.st_mode & 07777;
  } else {
    mode = umask(0);  // what creating the file by its name would have given it
    umask(mode);
    mode = 0666 & ~mode;
  }
  std::string error;
  if (fchmod(fd, mode) != 0) error = std::strerror(errno);
  if (error.empty()) error = WriteAll(fd, bytes);
  if (close(fd) != 0 && error.empty()) error = std::strerror(errno);
  if (error.empty() && rename(temporary.c_str(), target.c_str()) != 0) error = std::strerror(errno);
  if (!error.empty()) unlink(temporary.c_str());
  return error;
}
