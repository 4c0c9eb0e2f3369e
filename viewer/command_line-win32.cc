/*
 * Takes the command line from Windows unparsed.
 */
#include <windows.h>

#include "command_line.h"

// Copied into the string: Windows owns the buffer.
std::string ProcessCommandLine() { return GetCommandLineA(); }
