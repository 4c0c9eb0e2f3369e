#pragma once
#include <string>

// The process's command line as one string, as Windows hands it over: GetCommandLineA on
// Windows; on Linux made from argv as the Windows shell would: the program path in double
// quotes, then each argument after one blank.
std::string ProcessCommandLine();

// The scene file a command line names: everything from the second character after the second
// double quote, when at least two characters follow it; "nevrik.in" otherwise. A name that both
// begins and ends with a double quote loses that one pair.
std::string ChooseFileName(const std::string& command_line);
