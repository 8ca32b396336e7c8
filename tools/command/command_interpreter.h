// The suite's command interpreter, which stands in for COMSPEC when the host sets none:
// "/C PROGRAM ARGUMENTS..." runs one program, with no shell in between, and waits for it.
#pragma once

#include <string>
#include <vector>

namespace command {

inline constexpr const char* kBadCommandLine = "Bad command or file name";

// `arguments` without the interpreter's own name. Returns the exit code: the program's, 1
// with "Bad command or file name" when it is not found or cannot be started, 1 with a usage
// line for a command line without /C, 0 after --help.
int RunCommandInterpreter(const std::vector<std::string>& arguments);

}  // namespace command
