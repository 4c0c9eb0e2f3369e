#include "command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_helpers.h"

namespace {

TEST(ChooseFileName, TakesWhatFollowsTheProgramPathQuotedOrNot) {
  const struct {
    const char* after_path;
    const char* name;
  } cases[] = {
      {"", "nevrik.in"},
      {" ", "nevrik.in"},
      {" data.txt", "data.txt"},
      {"\tdata.txt", "data.txt"},
      {" a b", "a b"},
      {"  a ", " a "},                       // nothing trimmed
      {R"( "my scene.in")", "my scene.in"},  // the pair of quotes around it goes
      {R"( "a" "b")", R"(a" "b)"},           // only that one pair
      {R"( a"b)", R"(a"b)"},
      {R"( "a)", R"("a)"},
      {R"( ")", R"(")"},
  };
  for (const char* path : {R"("C:\Program Files\Nevrik\nevrikplot.exe")", "nevrikplot.exe"}) {
    for (const auto& c : cases) {
      const std::string command_line = std::string(path) + c.after_path;
      EXPECT_EQ(ChooseFileName(command_line), c.name) << command_line;
    }
  }
}

TEST(ChooseFileName, EndsTheProgramPathAtItsQuoteOrElseAtABlank) {
  const struct {
    const char* command_line;
    const char* name;
  } cases[] = {
      {R"("C:\Tools\nevrikplot.exe"xdata)", "data"},  // the character after the quote is skipped
      {R"(C:\Program Files\nevrikplot.exe a.in)", R"(Files\nevrikplot.exe a.in)"},
      {R"(nevrik"plot.exe a.in)", "a.in"},           // a quote inside an unquoted path
      {R"("nevrikplot.exe data.txt)", "nevrik.in"},  // no closing quote
      {"", "nevrik.in"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseFileName(c.command_line), c.name) << c.command_line;
  }
}

// Runs the probe (or a link to it) in a folder of its own; the probe prints its command line,
// then what it loaded.
TEST(ProcessCommandLine, QuotesTheProgramPathSoThatTheArgumentsOpen) {
  const ScratchDir dir;
  std::ofstream(dir / "scene.in") << "1 0 0 0 7 7";
  const std::string quoted = (dir / R"(ne"v plot")").string();  // a quote and a blank
  std::filesystem::create_symlink(CORE_PROBE, quoted);
  const std::string quoted_as_given = (dir / "ne'v plot'").string();
  const struct {
    std::string program;
    std::vector<std::string> arguments;
    std::vector<std::string> lines;
  } cases[] = {
      {CORE_PROBE, {"a b", "", "c"}, {"\"" CORE_PROBE "\" a b  c", "File not found"}},
      {quoted, {"scene.in"}, {"\"" + quoted_as_given + "\" scene.in", "1 points, 0 segments"}},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> lines = RunProbe(c.arguments, dir.path(), c.program);
    ASSERT_GE(lines.size(), 2u) << c.program;
    EXPECT_EQ(std::vector(lines.begin(), lines.begin() + 2), c.lines);
  }
}

}  // namespace
