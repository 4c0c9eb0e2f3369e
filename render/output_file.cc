#include "output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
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

// The hidden new file beside a target, made by the constructor and removed by the destructor
// unless renamed over the target first. A stop signal (SIGINT, SIGTERM or SIGHUP, unless the
// caller ignores it) that comes meanwhile removes it too, then ends the process as it would have.
// Its name is kept where the signals' handler can read it, set and cleared with them blocked; one
// at a time.
class TemporaryFile {
 public:
  // For `target`, a path after its links; fd() is -1, with errno set, should it fail.
  explicit TemporaryFile(const std::string& target) {
    const std::string folder = Folder(target);
    // Short enough for any file system's name limit.
    const std::string name = folder + "." + target.substr(folder.size(), 200) + ".XXXXXX";
    if (name.size() >= sizeof name_) {
      errno = ENAMETOOLONG;
      return;
    }
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kStopSignals); ++i) {
      caught_[i] = sigaction(kStopSignals[i], nullptr, &before_[i]) == 0 &&
                   before_[i].sa_handler != SIG_IGN &&
                   sigaction(kStopSignals[i], &action, nullptr) == 0;
    }
    const SignalsBlocked blocked;
    name.copy(name_, name.size());
    name_[name.size()] = '\0';
    fd_ = mkostemp(name_, O_CLOEXEC);
    pending_.store(fd_ >= 0);
  }
  ~TemporaryFile() {
    {
      const SignalsBlocked blocked;
      if (pending_.exchange(false)) unlink(name_);
    }
    if (fd_ >= 0) close(fd_);  // once a failure has been found, or after Close()
    for (size_t i = 0; i < std::size(kStopSignals); ++i) {
      if (caught_[i]) sigaction(kStopSignals[i], &before_[i], nullptr);
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_; }
  // Closes the file: 0, or errno's value.
  int Close() {
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0 ? 0 : errno;
  }
  // Puts the file in the target's place: 0, or errno's value.
  int RenameTo(const std::string& target) {
    const SignalsBlocked blocked;
    if (rename(name_, target.c_str()) != 0) return errno;
    pending_.store(false);
    return 0;
  }

 private:
  static constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

  class SignalsBlocked {
   public:
    SignalsBlocked() {
      sigset_t stops;
      sigemptyset(&stops);
      for (const int signal : kStopSignals) sigaddset(&stops, signal);
      pthread_sigmask(SIG_BLOCK, &stops, &before_);
    }
    ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

   private:
    sigset_t before_;
  };

  static void OnStopSignal(int signal) {
    if (pending_.load()) unlink(name_);
    std::signal(signal, SIG_DFL);
    std::raise(signal);  // delivered once the handler returns
  }

  static inline char name_[PATH_MAX + 256];
  static inline std::atomic<bool> pending_{false};
  static_assert(std::atomic<bool>::is_always_lock_free, "the signals' handler reads pending_");
  int fd_ = -1;
  struct sigaction before_[std::size(kStopSignals)];
  bool caught_[std::size(kStopSignals)] = {};
};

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

  TemporaryFile temporary(target);
  if (temporary.fd() < 0) return std::strerror(errno);
  mode_t mode = 0;
  if (exists) {
    mode = old.st_mode & 07777;
  } else {
    mode = umask(0);  // what creating the file by its name would have given it
    umask(mode);
    mode = 0666 & ~mode;
  }
  if (fchmod(temporary.fd(), mode) != 0) return std::strerror(errno);
  if (std::string error = WriteAll(temporary.fd(), bytes); !error.empty()) return error;
  if (const int error = temporary.Close(); error != 0) return std::strerror(error);
  if (const int error = temporary.RenameTo(target); error != 0) return std::strerror(error);
  return {};
}
