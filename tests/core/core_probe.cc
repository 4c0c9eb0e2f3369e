// Prints the process's command line, then loads the scene it names and prints the counts or the
// error message, so tests can run the core under a command line of their choice.
#include <cstdio>

#include "command_line.h"
#include "exceptions.h"
#include "loader.h"

namespace {
Scene scene;
}

int main() {
  std::printf("%s\n", ProcessCommandLine().c_str());
  try {
    const auto file = LoadScene(ChooseFileName(ProcessCommandLine()), scene);
    std::printf("%d points, %d segments\n", scene.pointCount, scene.segmentCount);
  } catch (const Exception& e) {
    std::printf("%s\n", e.Message().c_str());
  }
}
