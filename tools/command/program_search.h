// How the command interpreter finds the program a command names: beside the suite's
// programs, then on PATH, without regard to letter case, ".EXE" optional.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace command {

// The directory of the running program, then every absolute directory of PATH. Empty and
// relative entries of PATH are passed over: the current directory (a directory of
// pictures) is never searched.
std::vector<std::string> ProgramDirectories();

// The host path of the executable regular file that `command` names, or "" when there is
// none. A command holding "/" or "\" is a path, found as DOS files are; any other is looked
// for in `directories` in order. In a directory a file matches when its name equals the
// command without regard to case, with ".EXE" added to a command without it or taken off
// one that ends in it; of several matches the first in byte order.
std::string FindProgram(std::string_view command, const std::vector<std::string>& directories);

}  // namespace command
