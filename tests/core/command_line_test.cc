#include "command_line.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

TEST(ChooseFileName, FollowsTheRule) {
  const struct {
    const char* command_line;
    const char* name;
  } cases[] = {
      {R"("C:\Tools\nevrikplot.exe")", "nevrik.in"},
      {R"("C:\Tools\nevrikplot.exe" )", "nevrik.in"},
      {R"("C:\Tools\nevrikplot.exe" data.txt)", "data.txt"},
      {R"("C:\Tools\nevrikplot.exe" a b)", "a b"},
      {R"("C:\Tools\nevrikplot.exe"  a )", " a "},    // nothing trimmed
      {R"("C:\Tools\nevrikplot.exe"xdata)", "data"},  // the character after the quote is skipped
      {R"("C:\Tools\nevrikplot.exe" "my scene.in")", "my scene.in"},  // the quoted pair goes
      {R"("C:\Tools\nevrikplot.exe" "a" "b")", R"(a" "b)"},           // only that one pair
      {R"("C:\Tools\nevrikplot.exe" "a)", R"("a)"},
      {R"("C:\Tools\nevrikplot.exe" ")", R"(")"},
      {R"(nevrikplot.exe data.txt)", "nevrik.in"},   // no quotes at all
      {R"("nevrikplot.exe data.txt)", "nevrik.in"},  // no second quote
      {"", "nevrik.in"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseFileName(c.command_line), c.name) << c.command_line;
  }
}

// The probe prints its command line first; the rest of its output is about loading.
TEST(ProcessCommandLine, QuotesTheProgramAndJoinsArgumentsWithBlanks) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("core_cmdline_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string out = (dir / "out").string();
  const pid_t child = fork();
  if (child == 0) {
    if (!std::freopen(out.c_str(), "w", stdout)) _exit(111);
    execl(CORE_PROBE, CORE_PROBE, "a b", "", "c", static_cast<char*>(nullptr));
    _exit(112);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "\"" CORE_PROBE "\" a b  c");
  std::filesystem::remove_all(dir);
}

}  // namespace
