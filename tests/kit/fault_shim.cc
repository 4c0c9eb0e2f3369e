// A library to preload (LD_PRELOAD) into a program under test: it counts the program's calls of
// read, write, ftruncate, close, rename, malloc and pthread_create, and makes one of them fail or
// wait, as the environment says (test_kit.h's PreloadFaultShim sets it):
//   NEVRIK_FAULT=CALL:N:ERRNO     the Nth call of CALL fails with ERRNO (malloc returns null,
//                                 pthread_create returns ERRNO)
//   NEVRIK_FAULT=CALL:N:+MS       the Nth call of CALL waits MS milliseconds, then goes through
//   NEVRIK_FAULT_MIN_SIZE=BYTES   only mallocs of at least BYTES are counted
//   NEVRIK_FAULT_COUNTS=FILE      at exit, FILE gets a line "CALL COUNT" for each call
// Calls made before the library has started (the dynamic loader's) are neither counted nor failed.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern "C" void* __libc_malloc(size_t size);

namespace {

enum Call { kRead, kWrite, kFtruncate, kClose, kRename, kMalloc, kPthreadCreate, kCalls };
constexpr const char* kNames[kCalls] = {"read",   "write",  "ftruncate",     "close",
                                        "rename", "malloc", "pthread_create"};

struct Fault {
  int call = kCalls;  // none
  long nth = 0;
  int error = 0;
  long wait_ms = 0;
};

Fault fault;
size_t min_malloc_size = 0;
std::atomic<long> counts[kCalls];
std::atomic<bool> started{false};

// The functions that the library's stand in front of, found when it starts, before any call can
// fail (dlsym itself may allocate), or at their first call should that come earlier.
template <typename Function>
Function Next(Function& next, const char* name) {
  if (next == nullptr) next = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
  return next;
}
ssize_t (*next_read)(int, void*, size_t);
ssize_t (*next_write)(int, const void*, size_t);
int (*next_ftruncate)(int, off_t);
int (*next_close)(int);
int (*next_rename)(const char*, const char*);
int (*next_pthread_create)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// Whether this call is the one to fail, with errno set; the one to wait waits here first.
bool Fails(Call call) {
  if (!started.load(std::memory_order_acquire)) return false;
  if (counts[call].fetch_add(1) + 1 != fault.nth || call != fault.call) return false;
  if (fault.wait_ms == 0) {
    errno = fault.error;
    return true;
  }
  timespec left = {fault.wait_ms / 1000, fault.wait_ms % 1000 * 1000000};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
  return false;
}

// NEVRIK_FAULT's value, read without allocating: "CALL:N:ERRNO" or "CALL:N:+MS".
void ParseFault(const char* text) {
  const char* colon = std::strchr(text, ':');
  if (colon == nullptr) return;
  for (int call = 0; call < kCalls; ++call) {
    if (std::strncmp(text, kNames[call], colon - text) == 0 &&
        std::strlen(kNames[call]) == static_cast<size_t>(colon - text)) {
      fault.call = call;
    }
  }
  char* end = nullptr;
  fault.nth = std::strtol(colon + 1, &end, 10);
  if (*end != ':') return;
  if (end[1] == '+') {
    fault.wait_ms = std::strtol(end + 2, nullptr, 10);
  } else {
    fault.error = static_cast<int>(std::strtol(end + 1, nullptr, 10));
  }
}

__attribute__((constructor)) void Start() {
  Next(next_read, "read");
  Next(next_write, "write");
  Next(next_ftruncate, "ftruncate");
  Next(next_close, "close");
  Next(next_rename, "rename");
  Next(next_pthread_create, "pthread_create");
  if (const char* text = std::getenv("NEVRIK_FAULT")) ParseFault(text);
  if (const char* text = std::getenv("NEVRIK_FAULT_MIN_SIZE")) {
    min_malloc_size = std::strtoul(text, nullptr, 10);
  }
  started.store(true, std::memory_order_release);
}

__attribute__((destructor)) void WriteCounts() {
  const char* const path = std::getenv("NEVRIK_FAULT_COUNTS");
  if (path == nullptr) return;
  started.store(false);
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  for (int call = 0; call < kCalls; ++call) {
    char line[64];
    const int size =
        std::snprintf(line, sizeof line, "%s %ld\n", kNames[call], counts[call].load());
    if (write(fd, line, static_cast<size_t>(size)) != size) break;
  }
  close(fd);
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buffer, size_t size) {
  return Fails(kRead) ? -1 : Next(next_read, "read")(fd, buffer, size);
}

ssize_t write(int fd, const void* buffer, size_t size) {
  return Fails(kWrite) ? -1 : Next(next_write, "write")(fd, buffer, size);
}

int ftruncate(int fd, off_t length) {
  return Fails(kFtruncate) ? -1 : Next(next_ftruncate, "ftruncate")(fd, length);
}

int close(int fd) { return Fails(kClose) ? -1 : Next(next_close, "close")(fd); }

int rename(const char* from, const char* to) {
  return Fails(kRename) ? -1 : Next(next_rename, "rename")(from, to);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                   void* argument) {
  return Fails(kPthreadCreate)
             ? fault.error
             : Next(next_pthread_create, "pthread_create")(thread, attributes, start, argument);
}

// The C library's own, so that finding it allocates nothing.
void* malloc(size_t size) {
  if (size >= min_malloc_size && Fails(kMalloc)) return nullptr;
  return __libc_malloc(size);
}

}  // extern "C"
