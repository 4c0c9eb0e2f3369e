/*
 * Runs a program under test in a child process and gathers its output, optionally with a fault
 * injected. RunProgram forks, then drains both pipes through Collect before it reaps the child.
 * PreloadFaultShim, called from in_child, changes only the child's environment, which execv passes
 * on. ReadFaultCounts parses the file that the preloaded library leaves at exit.
 */
#include "test_kit.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  std::string name = (fs::temp_directory_path() / "nevrik_test.XXXXXX").string();
  if (mkdtemp(name.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + name);
  }
  path_ = name;
}

ScratchDir::~ScratchDir() {
  // The overload with an error code does not throw on a failed removal, which would end the
  // process from a destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

namespace {

// Reads both pipes to their ends, as the program writes them, into `output` and `error_output`.
void Collect(int output_fd, int error_fd, ProgramRun& run) {
  // Both pipes are polled together: reading one to its end first could deadlock with a program
  // blocked on filling the other.
  pollfd fds[] = {{output_fd, POLLIN, 0}, {error_fd, POLLIN, 0}};
  std::string* const texts[] = {&run.output, &run.error_output};
  for (int open = 2; open > 0;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char chunk[4096];
      const ssize_t count = read(fds[i].fd, chunk, sizeof chunk);
      if (count > 0) {
        texts[i]->append(chunk, static_cast<size_t>(count));
      } else if (count == 0 || errno != EINTR) {
        // poll skips negative descriptors, so a finished pipe no longer wakes the loop.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const fs::path& dir, const std::function<void()>& in_child) {
  int output_pipe[2], error_pipe[2];
  if (pipe2(output_pipe, O_CLOEXEC) != 0) return {-1, "", "no pipe"};
  if (pipe2(error_pipe, O_CLOEXEC) != 0) {
    close(output_pipe[0]);
    close(output_pipe[1]);
    return {-1, "", "no pipe"};
  }
  // Built before the fork, these pointers borrow from program and arguments, which outlive the
  // execv.
  std::vector<const char*> argv = {program.c_str()};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (dup2(output_pipe[1], STDOUT_FILENO) < 0 || dup2(error_pipe[1], STDERR_FILENO) < 0 ||
        chdir(dir.c_str()) != 0) {
      _exit(126);
    }
    if (in_child) in_child();
    execv(program.c_str(), const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  // While the parent held a write end, Collect would never see the end of that pipe.
  close(output_pipe[1]);
  close(error_pipe[1]);
  ProgramRun run{-1, "", ""};
  if (child > 0) Collect(output_pipe[0], error_pipe[0], run);
  close(output_pipe[0]);
  close(error_pipe[0]);
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  }
  return run;
}

int MemoryFile(std::string_view content) {
  const int fd = memfd_create("nevrik_test", 0);
  if (fd < 0) return -1;
  // The write moves the offset to the end, so it is set back for the reader.
  if (write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()) ||
      lseek(fd, 0, SEEK_SET) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void PreloadFaultShim(const std::string& shim, const std::optional<Fault>& fault,
                      const fs::path& counts) {
  setenv("LD_PRELOAD", shim.c_str(), 1);
  if (fault) {
    // A wait wins over an error: call close, nth 1 and 1000 ms give close:1:+1000.
    const std::string action = fault->wait.count() > 0 ? "+" + std::to_string(fault->wait.count())
                                                       : std::to_string(fault->error);
    setenv("NEVRIK_FAULT", (fault->call + ":" + std::to_string(fault->nth) + ":" + action).c_str(),
           1);
  }
  if (!counts.empty()) setenv("NEVRIK_FAULT_COUNTS", counts.c_str(), 1);
}

std::map<std::string, long> ReadFaultCounts(const fs::path& counts) {
  std::map<std::string, long> calls;
  std::ifstream in(counts);
  std::string call;
  for (long count; in >> call >> count;) calls[call] = count;
  return calls;
}
