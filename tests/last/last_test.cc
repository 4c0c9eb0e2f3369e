// `last` against the plain formatted-stream loop: a table of tricky inputs and many seeded random
// ones, through small buffers in-process (so that every token lands on a buffer boundary
// somewhere) and through both real programs; then the failures it reports.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "last_in_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// `text` `count` times over.
std::string Repeated(std::string_view text, int count) {
  std::string repeated;
  repeated.reserve(text.size() * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) repeated += text;
  return repeated;
}

std::string Escaped(std::string_view bytes) {
  std::string text = "\"";
  for (const unsigned char c : bytes) {
    if (c == '\\' || c == '"') {
      text += '\\';
      text += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      text += static_cast<char>(c);
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", c);
      text += code;
    }
  }
  return text + "\"";
}

// Removes chunks of the input, halving their size down to single bytes, while it still fails.
std::string Shrunk(std::string input, const std::function<bool(const std::string&)>& fails) {
  for (std::size_t chunk = input.size() / 2; chunk > 0; chunk /= 2) {
    for (std::size_t at = 0; at + chunk <= input.size();) {
      std::string smaller = input.substr(0, at) + input.substr(at + chunk);
      if (fails(smaller)) {
        input = std::move(smaller);
      } else {
        at += chunk;
      }
    }
  }
  return input;
}

const std::vector<std::string> kTrickyInputs = {
    "",
    " \t\n\v\f\r",
    "5",
    "1 2 3",
    "1\n2\n3\n",
    "-4 4",
    "10 abc 20",
    "12abc 5",
    "12-3+4",
    "5.5 1",
    "0x10 5",
    "+",
    "-",
    "+ 1",
    "- 1",
    "+-1",
    "-+1",
    "-0 +0 0",
    "9223372036854775807 1",
    "+9223372036854775807 -9223372036854775807",
    "-9223372036854775808 -1",
    "9223372036854775808 1",
    "1 -9223372036854775809 1",
    "1234567890123456789 -1234567890123456789",
    "999999999999999999 9999999999999999999 1",
    "10000000000000000000 1",
    "18446744073709551616 1",
    "1 99999999999999999999999999999999 1",
    "0000000000000000000000000000000000000000000000000042 1",
    "-00000000000000000000000000000000000000000009223372036854775808 1",
    "+00000000000000000000000000000000000000000009223372036854775808 1",
    "1\0"s
    "2",
    "\0"s
    "1",
    "1 \x01 2",
    "1\x7f",
    "7\x80 8",
    "\xff",
    "\v\f8\v\f9",
    "1\r\n2\r\n",
    "3 4 ",
};

TEST(LastTest, TrickyInputsMatchThePlainLoopWhateverTheBuffers) {
  struct Sizes {
    std::size_t read, batch;
  };
  const Sizes sizes[] = {{last::kReadBufferSize, last::kBatchLines},
                         {last::kLookahead + 1, 1},
                         {last::kLookahead + 7, 3}};
  // White space around an input changes nothing but lets whole blocks of it be scanned at once.
  const std::string blanks(2 * last::kLookahead, ' ');
  for (const std::string& tricky : kTrickyInputs) {
    for (const std::string& input : {tricky, blanks + tricky + blanks}) {
      for (const Sizes& size : sizes) {
        for (const bool threads : {true, false}) {
          EXPECT_EQ(Filter(input, size.read, size.batch, threads), Expected(input))
              << "input " << Escaped(input) << ", read buffer " << size.read << ", batches of "
              << size.batch << (threads ? "" : ", no threads");
        }
      }
    }
  }
}

// Mixes every kind of token and separator; a rare odd token ends the input early.
std::string RandomInput(std::mt19937_64& random) {
  static const std::string kOdd[] = {"+",   "-", "+-1",  "x",    ".5",   "1e5", "0x10",
                                     "\0"s, "a", "\x7f", "\x80", "\xff", "--1"};
  static const std::string kNearLimits[] = {
      "9223372036854775807",  "9223372036854775808",  "9223372036854775806",
      "18446744073709551615", "18446744073709551616", "99999999999999999999",
      "10000000000000000000", "999999999999999999",   "1000000000000000000"};
  static const char kSpaces[] = " \t\n\v\f\r";
  static const char* const kSigns[] = {"", "", "-", "+"};
  auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  std::string input;
  const std::size_t tokens = below(48);
  for (std::size_t i = 0; i < tokens; ++i) {
    const std::size_t separator = below(16);
    const std::size_t spaces = separator == 0 ? 0 : separator == 1 ? 30 + below(50) : 1 + below(3);
    for (std::size_t s = 0; s < spaces; ++s) input += kSpaces[below(6)];
    const std::size_t kind = below(100);
    if (kind < 2) {
      const std::size_t odd = below(std::size(kOdd) + 1);
      input += odd < std::size(kOdd) ? kOdd[odd] : std::string(1, static_cast<char>(below(256)));
      continue;
    }
    input += kSigns[below(4)];
    if (kind < 10) {
      input += kNearLimits[below(std::size(kNearLimits))];
      continue;
    }
    if (kind < 16) input.append(1 + below(60), '0');
    const std::size_t digits = 1 + below(19);
    for (std::size_t d = 0; d < digits; ++d) input += static_cast<char>('0' + below(10));
  }
  if (below(2) == 0) input += kSpaces[below(6)];
  return input;
}

TEST(LastTest, RandomInputsMatchThePlainLoopAcrossBufferBoundaries) {
  std::mt19937_64 random(20261231);
  for (int run = 0; run < 10000; ++run) {
    const std::string input = RandomInput(random);
    const std::size_t read_size = last::kLookahead + 1 + random() % 48;
    const std::size_t batch_lines = 1 + random() % 8;
    const bool threads = run % 2 == 0;
    auto fails = [&](const std::string& text) {
      return Filter(text, read_size, batch_lines, threads) != Expected(text);
    };
    if (fails(input)) {
      const std::string smallest = Shrunk(input, fails);
      FAIL() << "input " << Escaped(smallest) << " through a read buffer of " << read_size
             << " and batches of " << batch_lines << (threads ? "" : ", no threads") << " gives "
             << Escaped(Filter(smallest, read_size, batch_lines, threads).value_or("(an error)"))
             << ", expected " << Escaped(Expected(smallest));
    }
  }
}

// Every byte value at every position of a block, classified as the extraction sees it.
TEST(LastTest, BlockClassesAreTheExtractionsClasses) {
  for (unsigned first = 0; first < 256; ++first) {
    char block[last::kBlock];
    for (std::size_t i = 0; i < last::kBlock; ++i) block[i] = static_cast<char>(first + i);
    const last::ByteClasses classes = last::Classify(block);
    for (std::size_t i = 0; i < last::kBlock; ++i) {
      const unsigned char c = block[i];
      EXPECT_EQ(classes.space >> i & 1, last::IsSpace(c)) << "byte " << +c;
      EXPECT_EQ(classes.digit >> i & 1, last::IsDigit(c)) << "byte " << +c;
      EXPECT_EQ(classes.sign >> i & 1, c == '+' || c == '-') << "byte " << +c;
    }
  }
}

// Sums of every length and either sign, and many random ones, written as std::to_chars writes
// them.
TEST(LastTest, DecimalTextIsToCharsText) {
  std::vector<std::uint64_t> values = {0, std::uint64_t{1} << 63, (std::uint64_t{1} << 63) - 1};
  std::uint64_t power = 1;
  for (int digits = 1; digits <= 19; ++digits, power *= 10) {
    for (const std::uint64_t value : {power - 1, power, power + 1}) {
      values.push_back(value);
      values.push_back(0 - value);
    }
  }
  std::mt19937_64 random(3);
  for (int i = 0; i < 100000; ++i) values.push_back(random() >> random() % 64);
  for (const std::uint64_t value : values) {
    char ours[last::kWriteSlack + 1], theirs[24];
    const std::string_view text(ours, last::WriteDecimal(ours, value) - ours);
    const std::string_view expected(
        theirs,
        std::to_chars(theirs, theirs + sizeof theirs, static_cast<std::int64_t>(value)).ptr -
            theirs);
    ASSERT_EQ(text, expected) << "value bits " << value;
  }
}

void WriteFile(const fs::path& path, std::string_view content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs `program` in `dir` with no arguments. `limit_file_size` caps what it may write, the
// signal for crossing the cap left to kill it, as a shell's `ulimit -f` does; the descriptors in
// `closed` are closed before it starts (a closed 2 loses its error output).
ProgramRun RunProgram(const char* program, const fs::path& dir, rlim_t limit_file_size = 0,
                      const std::vector<int>& closed = {}) {
  return ::RunProgram(program, {}, dir, [&] {
    if (limit_file_size != 0) {
      signal(SIGXFSZ, SIG_DFL);
      const rlimit limit = {limit_file_size, limit_file_size};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    for (const int fd : closed) close(fd);
  });
}

// A program started to be stopped by a signal: the test runs it with Start and waits for it
// with Finish, which tells the signal that ended it.
struct Started {
  pid_t pid;
  int error_output;  // the read end of its standard error
};

// Starts `program` in `dir` with its standard error on a pipe, and returns at once, so that the
// test may signal it; `set_up` runs in the child first. A program that cannot start is a failure
// of the test, with pid -1.
Started Start(const char* program, const fs::path& dir, const std::function<void()>& set_up) {
  int error_pipe[2], exec_pipe[2];
  if (pipe2(error_pipe, O_CLOEXEC) != 0 || pipe2(exec_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipe";
    return {-1, -1};
  }
  const pid_t pid = fork();
  if (pid == 0) {
    if (dup2(error_pipe[1], STDERR_FILENO) < 0 || chdir(dir.c_str()) != 0) _exit(126);
    set_up();
    execl(program, program, static_cast<char*>(nullptr));
    const int error = errno;
    std::ignore = write(exec_pipe[1], &error, sizeof error);
    _exit(127);
  }
  close(error_pipe[1]);
  close(exec_pipe[1]);
  int error = 0;  // the pipe closes without a word once the program runs
  const bool started = read(exec_pipe[0], &error, sizeof error) != sizeof error;
  close(exec_pipe[0]);
  if (started) return {pid, error_pipe[0]};
  ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(error);
  close(error_pipe[0]);
  waitpid(pid, nullptr, 0);
  return {-1, -1};
}

struct Ended {
  int status;  // -1 when a signal ended the program
  int signal;  // that signal, else 0
  std::string error_output;
};

Ended Finish(const Started& started) {
  if (started.pid < 0) return {-1, 0, "not started"};
  const std::string error_output = ReadAll(started.error_output);
  close(started.error_output);
  int status = -1;
  waitpid(started.pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, WIFSIGNALED(status) ? WTERMSIG(status) : 0,
          error_output};
}

// Each entry of `dir` with what it holds: a file's bytes, a link's target, or "directory".
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    entries[entry.path().filename()] = entry.is_symlink()
                                           ? "link to " + fs::read_symlink(entry).string()
                                       : entry.is_directory() ? "directory"
                                                              : ReadFile(entry.path());
  }
  return entries;
}

// Both programs on the same input: identical output and exit status.
void ExpectSameAsReference(std::string_view input, const std::string& label) {
  ScratchDir ours, reference;
  WriteFile(ours / "tobrex.in", input);
  WriteFile(reference / "tobrex.in", input);
  const ProgramRun ours_run = RunProgram(LAST_PROGRAM, ours.path());
  const ProgramRun reference_run = RunProgram(REFERENCE_PROGRAM, reference.path());
  EXPECT_EQ(ours_run.status, reference_run.status) << label;
  EXPECT_EQ(ours_run.error_output, "") << label;
  const std::string output = ReadFile(ours / "tobrex.out");
  const std::string expected = ReadFile(reference / "tobrex.out");
  EXPECT_TRUE(output == expected) << label << ": " << output.size() << " bytes, expected "
                                  << expected.size();
}

TEST(LastTest, ProgramMatchesTheReferenceProgram) {
  for (const std::string& input : kTrickyInputs) ExpectSameAsReference(input, Escaped(input));
}

// Inputs and outputs of several buffers, with a long token across the first read boundary.
TEST(LastTest, ProgramMatchesTheReferenceProgramBeyondItsBuffers) {
  std::mt19937_64 random(7);
  for (const std::size_t before_boundary : {0, 1, 33}) {
    std::string input;
    while (input.size() < last::kReadBufferSize - 1 - before_boundary) {
      input += std::to_string(random() % 2000000) + (random() % 2 ? "\n" : " ");
    }
    input.resize(last::kReadBufferSize - 1 - before_boundary, ' ');
    input += "-0000000000000000000000000000000000000009223372036854775808 ";
    while (input.size() < last::kReadBufferSize + last::kReadBufferSize / 4) {
      input += std::to_string(static_cast<std::int64_t>(random())) + '\t';
    }
    ExpectSameAsReference(input, std::to_string(before_boundary) + " bytes before the boundary");
  }
}

// Failures found before the output is emptied: each leaves every file as it was.
TEST(LastTest, RefusedRunsLeaveBothFilesAlone) {
  struct Case {
    const char* name;
    std::function<void(const ScratchDir&)> set_up;
    const char* message;
  };
  const char* const kSameFile = "last: tobrex.out is the same file as tobrex.in\n";
  const char* const kMissing = "last: cannot open tobrex.in: No such file or directory\n";
  const Case cases[] = {
      {"tobrex.out links to tobrex.in",
       [](const ScratchDir& dir) {
         WriteFile(dir / "tobrex.in", "1 2 3");
         fs::create_symlink("tobrex.in", dir / "tobrex.out");
       },
       kSameFile},
      {"tobrex.in links to tobrex.out",
       [](const ScratchDir& dir) {
         WriteFile(dir / "tobrex.out", "1 2 3");
         fs::create_symlink("tobrex.out", dir / "tobrex.in");
       },
       kSameFile},
      {"hard link",
       [](const ScratchDir& dir) {
         WriteFile(dir / "tobrex.in", "1 2 3");
         fs::create_hard_link(dir / "tobrex.in", dir / "tobrex.out");
       },
       kSameFile},
      {"directory as tobrex.in",
       [](const ScratchDir& dir) {
         fs::create_directory(dir / "tobrex.in");
         WriteFile(dir / "tobrex.out", "0\n7\n9");
       },
       "last: cannot read tobrex.in: Is a directory\n"},
      {"no tobrex.in", [](const ScratchDir& dir) { WriteFile(dir / "tobrex.out", "0\n7\n9"); },
       kMissing},
      {"no files", [](const ScratchDir&) {}, kMissing},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    c.set_up(dir);
    const std::map<std::string, std::string> before = Snapshot(dir.path());
    const ProgramRun run = RunProgram(LAST_PROGRAM, dir.path());
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.error_output, c.message) << c.name;
    EXPECT_EQ(Snapshot(dir.path()), before) << c.name;
  }
}

// A FIFO is one object at both ends as a file is, by a symbolic link either way or a hard link:
// refused once its writer has given the input, before anything is written into it.
TEST(LastTest, OneFifoAtBothEndsIsRefused) {
  struct Case {
    const char* name;
    const char* fifo;
    std::function<void(const ScratchDir&)> alias;
  };
  const Case cases[] = {
      {"tobrex.out links to tobrex.in", "tobrex.in",
       [](const ScratchDir& dir) { fs::create_symlink("tobrex.in", dir / "tobrex.out"); }},
      {"tobrex.in links to tobrex.out", "tobrex.out",
       [](const ScratchDir& dir) { fs::create_symlink("tobrex.out", dir / "tobrex.in"); }},
      {"hard link", "tobrex.in",
       [](const ScratchDir& dir) { fs::create_hard_link(dir / "tobrex.in", dir / "tobrex.out"); }},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    ASSERT_EQ(mkfifo((dir / c.fifo).c_str(), 0600), 0);
    c.alias(dir);
    std::thread writer([&] { WriteFile(dir / c.fifo, "1 2 3"); });
    const ProgramRun run = RunProgram(LAST_PROGRAM, dir.path());
    writer.join();
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.error_output, "last: tobrex.out is the same file as tobrex.in\n") << c.name;
    EXPECT_TRUE(fs::is_fifo(dir / c.fifo)) << c.name;
  }
}

// With descriptors 1 and 2 closed, the files would take them and the refusal's message would
// be written into tobrex.in.
TEST(LastTest, ClosedStandardDescriptorsNeverReceiveAMessage) {
  // Unguarded, the output would take descriptor 2 in both cases, and the refusal would land in it.
  for (const std::vector<int>& closed : {std::vector<int>{1, 2}, std::vector<int>{0, 2}}) {
    std::string label = "closed";
    for (const int fd : closed) label += " " + std::to_string(fd);
    ScratchDir linked;
    WriteFile(linked / "tobrex.in", "1 2 3");
    fs::create_hard_link(linked / "tobrex.in", linked / "tobrex.out");
    EXPECT_EQ(RunProgram(LAST_PROGRAM, linked.path(), 0, closed).status, 1) << label;
    EXPECT_EQ(ReadFile(linked / "tobrex.in"), "1 2 3") << label;

    ScratchDir plain;
    WriteFile(plain / "tobrex.in", "1 2 3");
    EXPECT_EQ(RunProgram(LAST_PROGRAM, plain.path(), 0, closed).status, 0) << label;
    EXPECT_EQ(ReadFile(plain / "tobrex.out"), "0\n1\n3\n6") << label;
  }
}

// What reads as data is read, whatever kind of file it is, and a device takes the output.
TEST(LastTest, PipesAndDevicesStillWork) {
  ScratchDir fifo;
  ASSERT_EQ(mkfifo((fifo / "tobrex.in").c_str(), 0600), 0);
  std::thread writer([&] { WriteFile(fifo / "tobrex.in", "1 2 3"); });
  ProgramRun run = RunProgram(LAST_PROGRAM, fifo.path());
  writer.join();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(fifo / "tobrex.out"), "0\n1\n3\n6");

  ScratchDir null_input;
  fs::create_symlink("/dev/null", null_input / "tobrex.in");
  run = RunProgram(LAST_PROGRAM, null_input.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(null_input / "tobrex.out"), "0");

  ScratchDir null_output;
  WriteFile(null_output / "tobrex.in", "1 2 3");
  fs::create_symlink("/dev/null", null_output / "tobrex.out");
  run = RunProgram(LAST_PROGRAM, null_output.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.error_output, "");

  ScratchDir null_both;  // one device at both ends loses nothing
  fs::create_symlink("/dev/null", null_both / "tobrex.in");
  fs::create_symlink("/dev/null", null_both / "tobrex.out");
  run = RunProgram(LAST_PROGRAM, null_both.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.error_output, "");
}

TEST(LastTest, AnEarlierLongerOutputIsReplaced) {
  ScratchDir dir;
  WriteFile(dir / "tobrex.in", "1 2 3");
  WriteFile(dir / "tobrex.out", "0\n1\n3\n6\n10\n15\n21");
  const ProgramRun run = RunProgram(LAST_PROGRAM, dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(dir / "tobrex.out"), "0\n1\n3\n6");
}

TEST(LastTest, OutputThatCannotBeCreatedIsReported) {
  ScratchDir dir;
  WriteFile(dir / "tobrex.in", "1 2");
  fs::create_directory(dir / "tobrex.out");
  const ProgramRun run = RunProgram(LAST_PROGRAM, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.error_output, "last: cannot create tobrex.out: Is a directory\n");
}

// Arguments are answered or refused before any file is opened: tobrex.out keeps what it held.
TEST(LastTest, ArgumentsNeverTouchTheFiles) {
  const std::string usage = "usage: last\n       last --help | --version\n";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string output;  // its start
    std::string error_output;
  };
  const Case cases[] = {
      {{"--help"}, 0, usage + "Writes the running sums", ""},
      {{"--version"}, 0, "last (nevrik) " NEVRIK_VERSION "\n", ""},
      {{"--help", "extra"}, 2, "", "last: takes no arguments, not '--help'\n" + usage},
      {{"-h"}, 2, "", "last: takes no arguments, not '-h'\n" + usage},
      {{"tobrex.in"}, 2, "", "last: takes no arguments, not 'tobrex.in'\n" + usage},
      {{""}, 2, "", "last: takes no arguments, not ''\n" + usage},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteFile(dir / "tobrex.in", "1 2 3");
    WriteFile(dir / "tobrex.out", "0\n7\n9");
    const std::map<std::string, std::string> before = Snapshot(dir.path());
    const ProgramRun run = ::RunProgram(LAST_PROGRAM, c.arguments, dir.path());
    const std::string label = c.arguments[0];
    EXPECT_EQ(run.status, c.status) << label;
    EXPECT_TRUE(run.output.starts_with(c.output)) << label << ": " << run.output;
    EXPECT_EQ(run.output.empty(), c.output.empty()) << label;
    EXPECT_EQ(run.error_output, c.error_output) << label;
    EXPECT_EQ(Snapshot(dir.path()), before) << label;
  }
  // An answer that cannot be written is a failure, not a success.
  for (const std::string option : {"--help", "--version"}) {
    ScratchDir dir;
    const ProgramRun run = ::RunProgram(LAST_PROGRAM, {option}, dir.path(), [] {
      const int full = open("/dev/full", O_WRONLY);
      if (full < 0 || dup2(full, STDOUT_FILENO) < 0) _exit(126);
    });
    EXPECT_EQ(run.status, 1) << option;
    EXPECT_EQ(run.error_output, "last: cannot write standard output: No space left on device\n")
        << option;
  }
}

TEST(LastTest, ReadErrorKeepsTheSumsAlreadyProduced) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  ASSERT_EQ(write(ends[1], "1 2 3 45", 8), 8);  // 45 may go on: it is not a number yet
  const timeval timeout = {0, 10000};           // then read() fails with EAGAIN
  ASSERT_EQ(setsockopt(ends[0], SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout), 0);
  const int out = MemoryFile("");
  std::vector<char> read_buffer(last::kReadBufferSize);
  last::Reader reader(ends[0], read_buffer);
  const last::Outcome outcome = RunInBatches(reader, out, last::kBatchLines);
  EXPECT_EQ(outcome.read_error, EAGAIN);
  EXPECT_EQ(outcome.write_error, 0);
  EXPECT_EQ(ReadAll(out), "0\n1\n3\n");
  close(ends[0]);
  close(ends[1]);
  close(out);
}

TEST(LastTest, FullDiskIsReported) {
  ScratchDir dir;
  WriteFile(dir / "tobrex.in", "1 2");
  fs::create_symlink("/dev/full", dir / "tobrex.out");
  const ProgramRun run = RunProgram(LAST_PROGRAM, dir.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.error_output, "last: cannot write tobrex.out: No space left on device\n");
  EXPECT_EQ(ReadFile(dir / "tobrex.in"), "1 2");
  EXPECT_EQ(fs::read_symlink(dir / "tobrex.out"), "/dev/full");
}

// A write that fails part way leaves the whole lines before it: the output ends with a line
// break, which a complete one never does.
TEST(LastTest, WriteErrorLeavesTheWholeLinesWritten) {
  const std::string many = Repeated("1234567 ", 300000);
  // The whole lines of the output's first `size` bytes.
  const auto whole_lines = [&many](std::size_t size) {
    const std::string start = Expected(many).substr(0, size);
    return start.substr(0, start.rfind('\n') + 1);
  };
  static_assert(last::TextCapacity(last::kBatchLines) < 1500000);
  struct Case {
    std::string input;
    rlim_t limit;
    std::string output;
  };
  const Case cases[] = {
      {many, 100000, whole_lines(100000)},    // in the first buffer
      {many, 1500000, whole_lines(1500000)},  // after a batch was written whole
      {"1 2 3", 5, "0\n1\n"},                 // in the total's line
      {"1 2 3", 6, "0\n1\n3\n"},              // before the total
      {"1 2 3", 7, "0\n1\n3\n6"},             // all of it fits
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteFile(dir / "tobrex.in", c.input);
    const ProgramRun run = RunProgram(LAST_PROGRAM, dir.path(), c.limit);
    const bool fits = c.output == Expected(c.input);
    EXPECT_EQ(run.status, fits ? 0 : 1) << c.limit;
    EXPECT_EQ(run.error_output, fits ? "" : "last: cannot write tobrex.out: File too large\n")
        << c.limit;
    EXPECT_TRUE(ReadFile(dir / "tobrex.out") == c.output) << c.limit;
    EXPECT_TRUE(ReadFile(dir / "tobrex.in") == c.input) << c.limit;
  }
}

// A stop signal at a random moment of a large run ends the program by that signal, silently,
// with the output cut back to whole lines of the complete one (or complete, when the signal
// came once all was written). A caller's choice to ignore the signal (nohup's) stands.
TEST(LastTest, StopSignalsLeaveWholeLines) {
  std::mt19937_64 random(11);
  std::string input;
  while (input.size() < 4000000) {
    input += std::to_string(static_cast<std::int64_t>(random()) >> random() % 64);
    input += random() % 8 == 0 ? '\n' : ' ';
  }
  const std::string expected = Expected(input);
  ScratchDir dir;
  WriteFile(dir / "tobrex.in", input);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(RunProgram(LAST_PROGRAM, dir.path()).status, 0);
  const std::chrono::duration<double> run_time = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(ReadFile(dir / "tobrex.out") == expected);

  struct Case {
    int signal;
    bool ignored;
  };
  const Case cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGHUP, true}};
  int stopped = 0;
  for (const Case& c : cases) {
    for (int round = 0; round < 4; ++round) {
      const std::string label = std::string(strsignal(c.signal)) + (c.ignored ? ", ignored" : "");
      fs::remove(dir / "tobrex.out");
      // Set here rather than in the child, so that it holds before the signal can come.
      signal(c.signal, c.ignored ? SIG_IGN : SIG_DFL);
      const Started started = Start(LAST_PROGRAM, dir.path(), [] {});
      signal(c.signal, SIG_DFL);
      // A moment in the first half of a whole run, whose start and end take much of its time.
      std::this_thread::sleep_for(run_time * std::uniform_real_distribution(0.0, 0.5)(random));
      kill(started.pid, c.signal);
      const Ended run = Finish(started);
      const std::string output = ReadFile(dir / "tobrex.out");
      EXPECT_EQ(run.error_output, "") << label;
      EXPECT_TRUE(expected.starts_with(output)) << label << ", " << output.size();
      if (run.status == 0) {  // the signal came after the end, or was ignored
        EXPECT_TRUE(output == expected) << label;
        continue;
      }
      EXPECT_FALSE(c.ignored) << label;
      EXPECT_EQ(run.signal, c.signal) << label;
      if (output == expected) continue;  // the signal came once all was written
      ++stopped;
      EXPECT_TRUE(output.empty() || output.back() == '\n') << label << ", " << output.size();
    }
  }
  EXPECT_GE(stopped, 6) << "most signals should come before the end of the run";
}

// The state letter of a process in /proc: S while it waits in a system call, Z once it has ended.
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string text(std::istreambuf_iterator<char>(stat), {});
  const std::size_t name_end = text.rfind(')');
  return name_end == text.npos || name_end + 2 >= text.size() ? '?' : text[name_end + 2];
}

// Where /proc is not mounted (a bare chroot), a test that reads a process's state skips.
constexpr char kNoProc[] = "no /proc here, where the test reads the program's state";

// Waits up to five seconds for the process to end (a zombie, not yet reaped); whether it did.
bool EndsSoon(pid_t pid) {
  for (int i = 0; i < 1000 && ProcessState(pid) != 'Z'; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return ProcessState(pid) == 'Z';
}

// A stop while a read() waits on a pipe: before any input came, every file is as it was; after
// some, the sums that were still in the buffer never reach the output.
TEST(LastTest, StopSignalEndsAReadWaitingOnAPipe) {
  if (!fs::exists("/proc/self/stat")) GTEST_SKIP() << kNoProc;
  struct Case {
    std::string sent;
    std::string output;
  };
  const Case cases[] = {{"", "0\n7\n9"}, {std::string(200, '0') + "1 2 3 ", ""}};
  for (const Case& c : cases) {
    ScratchDir dir;
    ASSERT_EQ(mkfifo((dir / "tobrex.in").c_str(), 0600), 0);
    WriteFile(dir / "tobrex.out", "0\n7\n9");
    const Started started = Start(LAST_PROGRAM, dir.path(), [] { signal(SIGTERM, SIG_DFL); });
    ASSERT_GT(started.pid, 0);
    const int pipe_in = open((dir / "tobrex.in").c_str(), O_WRONLY);  // waits for the reader
    ASSERT_GE(pipe_in, 0);
    ASSERT_EQ(write(pipe_in, c.sent.data(), c.sent.size()), static_cast<ssize_t>(c.sent.size()));
    // Waits until the program waits for more input, with the output emptied if it was to be.
    for (int i = 0; i < 1000; ++i) {
      if (ProcessState(started.pid) == 'S' &&
          ReadFile(dir / "tobrex.out").size() == c.output.size())
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(started.pid, SIGTERM);
    // Should the read go on waiting, the end of the input ends it after a while.
    EXPECT_TRUE(EndsSoon(started.pid)) << "still waiting, " << c.sent.size() << " bytes sent";
    close(pipe_in);
    const Ended run = Finish(started);
    EXPECT_EQ(run.signal, SIGTERM) << c.sent.size() << " bytes sent";
    EXPECT_EQ(run.error_output, "") << c.sent.size() << " bytes sent";
    EXPECT_EQ(ReadFile(dir / "tobrex.out"), c.output) << c.sent.size() << " bytes sent";
  }
}

// An output pipe whose reader has gone ends the program silently by SIGPIPE, as any filter.
TEST(LastTest, OutputPipeWithoutAReaderEndsItBySigpipe) {
  ScratchDir dir;
  WriteFile(dir / "tobrex.in", Repeated("1 ", 100000));  // more output than a pipe holds
  ASSERT_EQ(mkfifo((dir / "tobrex.out").c_str(), 0600), 0);
  const Started started = Start(LAST_PROGRAM, dir.path(), [] { signal(SIGPIPE, SIG_DFL); });
  ASSERT_GT(started.pid, 0);
  const int reader = open((dir / "tobrex.out").c_str(), O_RDONLY);
  char first;
  EXPECT_EQ(read(reader, &first, 1), 1);
  close(reader);
  const Ended run = Finish(started);
  EXPECT_EQ(run.signal, SIGPIPE);
  EXPECT_EQ(run.error_output, "");
}

// A stop while a write() waits on an output pipe that is never read: the signal reaches the
// thread that writes, wherever it is delivered.
TEST(LastTest, StopSignalEndsAWriteWaitingOnAPipe) {
  if (!fs::exists("/proc/self/stat")) GTEST_SKIP() << kNoProc;
  ScratchDir dir;
  WriteFile(dir / "tobrex.in", Repeated("1 ", 200000));  // more output than a pipe holds
  ASSERT_EQ(mkfifo((dir / "tobrex.out").c_str(), 0600), 0);
  const int reader = open((dir / "tobrex.out").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const Started started = Start(LAST_PROGRAM, dir.path(), [] { signal(SIGTERM, SIG_DFL); });
  ASSERT_GT(started.pid, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // until the pipe is full
  kill(started.pid, SIGTERM);
  EXPECT_TRUE(EndsSoon(started.pid)) << "still waiting to write";
  close(reader);  // should it still wait, this ends the write
  const Ended run = Finish(started);
  EXPECT_EQ(run.signal, SIGTERM);
  EXPECT_EQ(run.error_output, "");
}

// Waits up to five seconds for the program to wait in a call (its first thread's state S).
void WaitUntilItWaits(pid_t pid) {
  for (int i = 0; i < 1000 && ProcessState(pid) != 'S'; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The output of `count` numbers, one a line, sent to a FIFO `name` in `dir` that the test opens
// but does not read, as a stopped reader would: the program soon waits to write its last
// batches (the input is short) or earlier ones.
struct StalledPipe {
  StalledPipe(const ScratchDir& dir, int count) {
    for (int i = 1; i <= count; ++i) input += std::to_string(i) + '\n';
    WriteFile(dir / "tobrex.in", input);
    if (mkfifo((dir / "tobrex.out").c_str(), 0600) != 0) ADD_FAILURE() << "no FIFO";
    reader = open((dir / "tobrex.out").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  ~StalledPipe() { close(reader); }
  // What the pipe holds, once the program has ended (nothing, once the test has closed it).
  std::string Received() const {
    std::string received;
    char chunk[65536];
    for (ssize_t n; (n = read(reader, chunk, sizeof chunk)) > 0;) received.append(chunk, n);
    return received;
  }

  std::string input;
  int reader;
};

// A stop while the last batches, or any, wait to be written to a pipe whose reader takes nothing:
// the program ends at once by that signal, without waiting for the reader, also when the reader
// leaves as it ends; what it wrote is a start of the output (its last line may stay cut, as
// nobody took the rest).
TEST(LastTest, StopSignalEndsTheLastBatchesWaitingOnAStalledPipe) {
  struct Case {
    int count;
    bool reader_leaves;
  };
  for (const Case& c : {Case{16000, false}, Case{100000, false}, Case{16000, true}}) {
    const std::string label =
        std::to_string(c.count) + " numbers" + (c.reader_leaves ? ", the reader leaves" : "");
    ScratchDir dir;
    StalledPipe pipe(dir, c.count);
    const Started started = Start(LAST_PROGRAM, dir.path(), [] {
      signal(SIGTERM, SIG_DFL);
      signal(SIGPIPE, SIG_DFL);
    });
    ASSERT_GT(started.pid, 0);
    WaitUntilItWaits(started.pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // until the pipe is full
    kill(started.pid, SIGTERM);
    if (c.reader_leaves) {
      close(pipe.reader);
      pipe.reader = -1;
    }
    EXPECT_TRUE(EndsSoon(started.pid)) << label << ": still waiting for the reader";
    const std::string received = pipe.Received();
    const Ended run = Finish(started);
    EXPECT_EQ(run.signal, SIGTERM) << label;
    EXPECT_EQ(run.error_output, "") << label;
    const std::string expected = Expected(pipe.input);
    EXPECT_TRUE(received.size() < expected.size() && expected.starts_with(received)) << label;
  }
}

// Two stop signals in quick succession: the first one ends the program, whichever the second.
TEST(LastTest, TheFirstOfTwoStopSignalsEndsTheRun) {
  const std::pair<int, int> signals[] = {{SIGTERM, SIGINT}, {SIGINT, SIGHUP}, {SIGHUP, SIGTERM}};
  for (const auto& [first, second] : signals) {
    const std::string label = std::string(strsignal(first)) + ", then " + strsignal(second);
    ScratchDir dir;
    const StalledPipe pipe(dir, 16000);
    const Started started = Start(LAST_PROGRAM, dir.path(), [] {});
    ASSERT_GT(started.pid, 0);
    WaitUntilItWaits(started.pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(started.pid, first);
    // While it still offers the reader the rest of its line.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(started.pid, second);
    EXPECT_TRUE(EndsSoon(started.pid)) << label;
    pipe.Received();
    const Ended run = Finish(started);
    EXPECT_EQ(run.signal, first) << label;
    EXPECT_EQ(run.error_output, "") << label;
  }
}

// Stops at random moments of runs whose output a reader takes slowly through a FIFO: each ends
// the program by its signal, silently, and the reader gets whole lines of the output, as the
// line being written at the stop is finished, or the whole output when the stop came late.
TEST(LastTest, StopSignalsLeaveWholeLinesInAPipe) {
  std::mt19937_64 random(24);
  std::string input;
  while (input.size() < 1000000) {
    input += std::to_string(static_cast<std::int64_t>(random()) >> random() % 64) + ' ';
  }
  const std::string expected = Expected(input);
  ScratchDir dir;
  WriteFile(dir / "tobrex.in", input);
  ASSERT_EQ(mkfifo((dir / "tobrex.out").c_str(), 0600), 0);
  int stopped = 0;
  for (int round = 0; round < 12; ++round) {
    // A reader that takes up to 16 KiB a millisecond, from before the program opens the FIFO
    // until it is gone.
    const int fifo = open((dir / "tobrex.out").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fifo, 0);
    std::atomic<bool> ended{false};
    std::string received;
    std::thread reader([&] {
      char chunk[16384];
      for (ssize_t n; (n = read(fifo, chunk, sizeof chunk)) != 0 || !ended;) {
        if (n > 0) received.append(chunk, n);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    const Started started = Start(LAST_PROGRAM, dir.path(), [] { signal(SIGTERM, SIG_DFL); });
    if (started.pid > 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 150000));
      kill(started.pid, SIGTERM);
    }
    const Ended run = Finish(started);
    ended = true;
    reader.join();
    close(fifo);
    EXPECT_EQ(run.error_output, "") << round;
    if (run.status == 0 || received == expected) {  // the signal came late
      EXPECT_TRUE(received == expected) << round << ", " << received.size() << " bytes";
      continue;
    }
    ++stopped;
    EXPECT_EQ(run.signal, SIGTERM) << round;
    EXPECT_TRUE(expected.starts_with(received) && (received.empty() || received.back() == '\n'))
        << round << ", " << received.size() << " bytes";
  }
  EXPECT_GE(stopped, 4) << "most signals should come before the end of the run";
}

// A stop while open() waits for a FIFO's other end, an input without a writer or an output
// without a reader: the program ends by that signal, silently, and makes no file.
TEST(LastTest, StopSignalEndsAnOpenWaitingForAFifo) {
  for (const std::string fifo : {"tobrex.in", "tobrex.out"}) {
    const bool output = fifo == "tobrex.out";
    ScratchDir dir;
    if (output) WriteFile(dir / "tobrex.in", "1 2 3");
    ASSERT_EQ(mkfifo((dir / fifo).c_str(), 0600), 0);
    const Started started = Start(LAST_PROGRAM, dir.path(), [] { signal(SIGTERM, SIG_DFL); });
    ASSERT_GT(started.pid, 0);
    WaitUntilItWaits(started.pid);
    kill(started.pid, SIGTERM);
    const bool ended = EndsSoon(started.pid);
    EXPECT_TRUE(ended) << fifo << ": still waiting";
    if (!ended) close(open((dir / fifo).c_str(), O_RDWR));  // lets its open() go on
    const Ended run = Finish(started);
    EXPECT_EQ(run.signal, SIGTERM) << fifo;
    EXPECT_EQ(run.error_output, "") << fifo;
    EXPECT_TRUE(fs::is_fifo(dir / fifo)) << fifo;
    if (output) {
      EXPECT_EQ(ReadFile(dir / "tobrex.in"), "1 2 3");
    } else {
      EXPECT_FALSE(fs::exists(dir / "tobrex.out"));
    }
  }
}

// Without a thread to be had (a user at the limit of its processes), the run does all the work
// on its one thread.
TEST(LastTest, NoThreadsToBeHadStillGiveTheWholeOutput) {
  if (geteuid() != 0) GTEST_SKIP() << "takes root, to run the program as another user";
  if (UNDER_EMULATOR) GTEST_SKIP() << "the emulator needs threads of its own";
  ScratchDir dir;
  // The user nobody must reach the program and the folder: a copy of the program in the scratch
  // folder, opened to everyone, wherever the build is (a home folder is often closed to others).
  for (fs::path folder = dir.path(); folder != folder.root_path(); folder = folder.parent_path()) {
    struct stat info;
    if (stat(folder.parent_path().c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) {
      GTEST_SKIP() << "the user nobody cannot enter " << folder.parent_path()
                   << ", where the scratch folder is (TMPDIR)";
    }
  }
  fs::permissions(dir.path(), fs::perms::all);
  const fs::path program = dir / "last";
  fs::copy_file(LAST_PROGRAM, program);
  fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  std::string input;
  for (int i = 0; i < 100000; ++i) input += std::to_string(i * 7919 % 100003 - 50000) + ' ';
  WriteFile(dir / "tobrex.in", input);
  fs::permissions(dir / "tobrex.in", fs::perms::others_read, fs::perm_options::add);  // any umask
  // LeakSanitizer, in the sanitizer build, would want a thread of its own at the end.
  const char* const sanitizer_options = std::getenv("ASAN_OPTIONS");
  const std::string no_leak_check =
      std::string(sanitizer_options ? sanitizer_options : "") + ":detect_leaks=0";
  const ProgramRun run = ::RunProgram(program, {}, dir.path(), [&] {
    setenv("ASAN_OPTIONS", no_leak_check.c_str(), 1);
    const rlimit one = {1, 1};
    if (setgid(65534) != 0 || setuid(65534) != 0 || setrlimit(RLIMIT_NPROC, &one) != 0) {
      _exit(126);
    }
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.error_output, "");
  EXPECT_TRUE(ReadFile(dir / "tobrex.out") == Expected(input));
}

// A loop device over an image file in `dir`, detached at the end; empty() when the machine does
// not give one, and then why_not() says why.
class LoopDevice {
 public:
  LoopDevice(const fs::path& image, std::string_view content) {
    WriteFile(image, content);
    if (geteuid() != 0) {
      why_not_ = "losetup takes root";
      return;
    }
    const std::string command = "losetup --find --show " + image.string() + " 2>&1";
    FILE* losetup = popen(command.c_str(), "r");
    if (losetup == nullptr) {
      why_not_ = "cannot run losetup";
      return;
    }
    std::string said;
    char line[256];
    while (std::fgets(line, sizeof line, losetup) != nullptr) said += line;
    const int status = pclose(losetup);
    while (!said.empty() && said.back() == '\n') said.pop_back();
    if (status == 0 && said.starts_with("/dev/")) {
      path_ = said;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
      why_not_ = "no losetup (Debian's package mount)";
    } else {
      why_not_ = "losetup --find gives no loop device: " + said;
    }
  }
  ~LoopDevice() {
    if (!empty() && std::system(("losetup --detach " + path_).c_str()) != 0) {
      ADD_FAILURE() << "cannot detach " << path_;
    }
  }
  bool empty() const { return path_.empty(); }
  const std::string& path() const { return path_; }
  const std::string& why_not() const { return why_not_; }

 private:
  std::string path_;
  std::string why_not_;
};

std::string ReadStart(const std::string& device, std::size_t size) {
  std::string text(size, '\0');
  const int fd = open(device.c_str(), O_RDONLY);
  text.resize(fd < 0 ? 0 : std::max<ssize_t>(pread(fd, text.data(), size, 0), 0));
  if (fd >= 0) close(fd);
  return text;
}

// One block device at both ends, by its own node or another of the same device, would have its
// input overwritten with the sums; two devices are another input and output.
TEST(LastTest, OneBlockDeviceAtBothEndsIsRefused) {
  ScratchDir dir;
  const std::string image = "1 2 3\n" + std::string(65536 - 6, '\0');
  LoopDevice input(dir / "input.img", image);
  LoopDevice other(dir / "other.img", std::string(65536, '\0'));
  if (input.empty() || other.empty()) {
    GTEST_SKIP() << "no loop device here: " << (input.empty() ? input : other).why_not();
  }
  struct stat device;
  ASSERT_EQ(stat(input.path().c_str(), &device), 0);
  if (mknod((dir / "alias").c_str(), S_IFBLK | 0600, device.st_rdev) != 0) {
    GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
  }
  struct Case {
    std::string output;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {input.path(), 1, "last: tobrex.out is the same file as tobrex.in\n"},
      {(dir / "alias").string(), 1, "last: tobrex.out is the same file as tobrex.in\n"},
      {other.path(), 0, ""},
  };
  for (const Case& c : cases) {
    ScratchDir run_dir;
    fs::create_symlink(input.path(), run_dir / "tobrex.in");
    fs::create_symlink(c.output, run_dir / "tobrex.out");
    const ProgramRun run = RunProgram(LAST_PROGRAM, run_dir.path());
    EXPECT_EQ(run.status, c.status) << c.output;
    EXPECT_EQ(run.error_output, c.message) << c.output;
    EXPECT_TRUE(ReadStart(input.path(), image.size()) == image) << c.output;
  }
  EXPECT_EQ(ReadStart(other.path(), 8), "0\n1\n3\n6\0"s);
}

// Why the fault shim cannot be preloaded into the program here, if it cannot.
const char* NoFaultShim() {
  if (UNDER_SANITIZERS) return "the sanitizers' runtime must be loaded first, and owns malloc";
  if (UNDER_EMULATOR) return "the emulator would preload the library into itself";
  return nullptr;
}

// Every call of read, write, ftruncate and close that the program makes, failed in turn with EIO
// and with ENOSPC: each failure is reported with its reason and exit status 1, and leaves
// tobrex.in as it was and tobrex.out as it was or holding whole lines of the output. Only the
// last close, which lets go of a file whose writes the first close has seen through, may fail
// unseen.
TEST(LastTest, EveryFailedCallIsReportedAndLeavesWholeLines) {
  if (const char* why = NoFaultShim()) GTEST_SKIP() << why;
  const std::string old_output = "an earlier output";
  // A batch and three, the second one shorter than the pipe.
  for (const std::string& input : {"1 2 3"s, Repeated("1234567 -89 ", 20000)}) {
    const std::string expected = Expected(input);
    ScratchDir dir;
    WriteFile(dir / "tobrex.in", input);
    const auto run = [&](const std::optional<Fault>& fault) {
      WriteFile(dir / "tobrex.out", old_output);
      return ::RunProgram(LAST_PROGRAM, {}, dir.path(),
                          [&] { PreloadFaultShim(FAULT_SHIM, fault, dir / "counts"); });
    };
    ASSERT_EQ(run(std::nullopt).status, 0);
    ASSERT_TRUE(ReadFile(dir / "tobrex.out") == expected);
    const std::map<std::string, long> counts = ReadFaultCounts(dir / "counts");
    const std::pair<const char*, const char*> calls[] = {{"read", "read tobrex.in"},
                                                         {"write", "write tobrex.out"},
                                                         {"ftruncate", "create tobrex.out"},
                                                         {"close", "write tobrex.out"}};
    for (const auto& [call, what] : calls) {
      ASSERT_GT(counts.at(call), 0) << call;
      for (long nth = 1; nth <= counts.at(call); ++nth) {
        for (const int error : {EIO, ENOSPC}) {
          const std::string label = std::string(call) + " " + std::to_string(nth) + ", " +
                                    strerrorname_np(error) + ", " + std::to_string(input.size()) +
                                    " bytes in";
          const ProgramRun failed = run(Fault{call, nth, error});
          const std::string output = ReadFile(dir / "tobrex.out");
          EXPECT_TRUE(ReadFile(dir / "tobrex.in") == input) << label;
          if (call == "close"s && nth == counts.at(call)) {
            EXPECT_EQ(failed.status, 0) << label;
            EXPECT_TRUE(output == expected) << label;
            continue;
          }
          EXPECT_EQ(failed.status, 1) << label;
          EXPECT_EQ(failed.error_output,
                    "last: cannot "s + what + ": " + std::strerror(error) + "\n")
              << label;
          EXPECT_TRUE(output == old_output ||
                      (expected.starts_with(output) && (output.empty() || output.back() == '\n')))
              << label << ": " << output.size() << " bytes out";
        }
      }
    }
  }
}

// A stop that comes while the output is closed, which takes long where closing writes a file
// out, ends the program by that signal, with the whole output.
TEST(LastTest, StopSignalDuringTheLastCloseEndsByItWithTheWholeOutput) {
  if (const char* why = NoFaultShim()) GTEST_SKIP() << why;
  ScratchDir dir;
  const std::string input = Repeated("1 ", 1000);
  const std::string expected = Expected(input);
  WriteFile(dir / "tobrex.in", input);
  const Started started = Start(LAST_PROGRAM, dir.path(), [&] {
    signal(SIGTERM, SIG_DFL);
    PreloadFaultShim(FAULT_SHIM, Fault{"close", 1, 0, std::chrono::milliseconds(1000)});
  });
  ASSERT_GT(started.pid, 0);
  for (int i = 0; i < 1000 && ReadFile(dir / "tobrex.out").size() < expected.size(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(started.pid, SIGTERM);
  const Ended run = Finish(started);
  EXPECT_EQ(run.signal, SIGTERM);
  EXPECT_EQ(run.error_output, "");
  EXPECT_TRUE(ReadFile(dir / "tobrex.out") == expected);
}

}  // namespace
