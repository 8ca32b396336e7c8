// The suite's version, as the build's project version gives it, and the --version line
// that every program and tool prints.
#pragma once

#include <string>
#include <string_view>

namespace pc98 {

// "X.Y.Z".
const char* SuiteVersion();

// Writes "NAME (VANTO picture suite) X.Y.Z" and a line end to standard output.
void PrintVersion(const char* name);

// The help text of a program whose only options are --help and --version: `about` (its
// "Usage: …" lines and what it does, ending in an empty line), those two options and
// `exitCodes` under the suite's headings.
std::string StandardHelp(std::string_view about, std::string_view exitCodes);

// For a program whose first argument may ask for help or the version: "--help" (and "-h"
// unless `longOnly`) writes `usage` and a line end, "--version" the version line, both to
// standard output; returns true then, and the program ends with exit code 0. The old
// programs had no such options, so a file of that name is the only thing it shadows, and
// "./--help" still names it.
bool PrintedHelpOrVersion(const char* name, int argc, char** argv, const char* usage,
                          bool longOnly = false);

}  // namespace pc98
