#pragma once
#include <string>
#include <vector>

// The process's command line as one string, as Windows hands it over: GetCommandLineA on
// Windows; on Linux made from argv as the Windows shell would: the program path in double
// quotes (a double quote in it, which no Windows path holds, becomes '), then each argument
// after one blank.
std::string ProcessCommandLine();

// Keeps main's arguments, for a system that cannot tell the process's own (Linux without /proc).
// Called first in main; Windows needs none.
void KeepMainArguments(int argc, char** argv);

#ifndef _WIN32
// The process's arguments, the program path as started first: /proc/self/cmdline, else main's.
std::vector<std::string> ProcessArguments();
#endif

// The scene file a command line names: after the program path (in double quotes when the line
// begins with one, else up to the first blank or tab) one character is skipped and the rest, if
// any, is the name, verbatim but for one pair of double quotes around all of it; else "nevrik.in".
std::string ChooseFileName(const std::string& command_line);
