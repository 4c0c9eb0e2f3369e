/*
 * Windows keeps the command line itself, so main's arguments go unused.
 */
#include <windows.h>

#include "command_line.h"

std::string ProcessCommandLine() { return GetCommandLineA(); }

void KeepMainArguments(int, char**) {}  // GetCommandLineA always answers
