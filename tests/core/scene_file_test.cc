#include "scene_file.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "test_kit.h"

namespace {

namespace fs = std::filesystem;

class SceneFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // Open to other users, as one of them checks what the file modes refuse.
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    std::ofstream(dir_ / "scene.in") << "1 0 0 0 7 7";
    fs::create_directory(dir_ / "folder");
    fs::create_directory_symlink("loop", dir_ / "loop");
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // The message of opening and reading `name` to its end, or "" when that works.
  static std::string OpenAndReadFailure(const std::string& name, int* code = nullptr) {
    try {
      SceneFile file(name);
      char buffer[16];
      while (file.Read(buffer, sizeof buffer) != 0) {
      }
      return "";
    } catch (const EInOutError& e) {
      if (code) *code = e.ErrorCode;
      return e.Message();
    }
  }

  ScratchDir dir_;
};

TEST_F(SceneFileTest, ReadsTheFile) {
  SceneFile file(Path("scene.in"));
  char buffer[64];
  EXPECT_EQ(std::string(buffer, file.Read(buffer, sizeof buffer)), "1 0 0 0 7 7");
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
}

TEST_F(SceneFileTest, ReportsFailuresWithWindowsCodes) {
  // A socket opens as no file does: a failure with no Windows counterpart.
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  Path("socket").copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const struct {
    std::string name;
    const char* message;
    int code;
  } cases[] = {
      {Path("missing.in"), "File not found", 2},
      {"missing-in-the-current-folder.in", "File not found", 2},
      {"/missing-nevrik-scene.in", "File not found", 2},  // its folder is / itself
      {Path("no-folder/scene.in"), "Invalid filename", 3},
      {Path("scene.in/scene.in"), "Invalid filename", 3},  // a file where a folder should be
      {Path("folder"), "File access denied", 5},           // opens, then fails to read
      {Path(std::string(300, 'n')), "I/O error 206", 206},
      {Path("loop/x"), "I/O error 1921", 1921},
      {Path("socket"), "I/O error 31", 31},
  };
  for (const auto& c : cases) {
    int code = -1;
    EXPECT_EQ(OpenAndReadFailure(c.name, &code), c.message) << c.name;
    EXPECT_EQ(code, c.code) << c.name;
  }
  close(listener);
}

TEST_F(SceneFileTest, RefusesWhatTheUserMayNotRead) {
  std::ofstream(Path("folder/scene.in")) << "0 0 0 0";
  std::ofstream(Path("readable.in")) << "0 0 0 0";
  ASSERT_EQ(chmod(Path("scene.in").c_str(), 0), 0);
  ASSERT_EQ(chmod(Path("folder").c_str(), 0), 0);
  // In a child process, as an ordinary user: file modes do not bind root. The readable file
  // shows that the user reaches the test's folder, so the refusals come from the modes above.
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && setuid(65534) != 0) _exit(1);
        std::fprintf(stderr, "[%s] %s; %s", OpenAndReadFailure(Path("readable.in")).c_str(),
                     OpenAndReadFailure(Path("scene.in")).c_str(),
                     OpenAndReadFailure(Path("folder/scene.in")).c_str());
        _exit(0);
      },
      testing::ExitedWithCode(0), "^\\[\\] File access denied; File access denied$");
  chmod(Path("folder").c_str(), 0700);
}

TEST_F(SceneFileTest, SharesReadingOnly) {
  const std::string name = Path("scene.in");
  SceneFile file(name);
  SceneFile second_reader(name);
  const int writer = open(name.c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  EXPECT_NE(flock(writer, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(errno, EWOULDBLOCK);
  close(writer);
}

TEST_F(SceneFileTest, RefusesAFileLockedByAnotherProcess) {
  int locked[2], done[2];
  ASSERT_EQ(pipe(locked), 0);
  ASSERT_EQ(pipe(done), 0);
  const std::string name = Path("scene.in");
  const pid_t child = fork();
  if (child == 0) {
    const int fd = open(name.c_str(), O_RDWR);
    char byte = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
    if (write(locked[1], &byte, 1) != 1 || read(done[0], &byte, 1) != 1) _exit(1);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(locked[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  int code = -1;
  EXPECT_EQ(OpenAndReadFailure(name, &code), "I/O error 32");
  EXPECT_EQ(code, 32);
  ASSERT_EQ(write(done[1], &byte, 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  for (int fd : {locked[0], locked[1], done[0], done[1]}) close(fd);
  EXPECT_EQ(OpenAndReadFailure(name), "");  // free again once the writer is gone
}

// In a child process, with no file descriptors left to open.
void OpenWithNoDescriptorsLeft(const std::string& name) {
  rlimit limit;
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = 0;
  setrlimit(RLIMIT_NOFILE, &limit);
  try {
    SceneFile file(name);
  } catch (const EInOutError& e) {
    std::fprintf(stderr, "%s (%d)", e.Message().c_str(), e.ErrorCode);
  }
  _exit(0);  // no exit handlers: they may need descriptors
}

TEST_F(SceneFileTest, ReportsTooManyOpenFiles) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own (a pipe for each check)";
#endif
  EXPECT_EXIT(OpenWithNoDescriptorsLeft(Path("scene.in")), testing::ExitedWithCode(0),
              "^Too many open files \\(4\\)$");
}

}  // namespace
