// The suite's version, as the build's project version gives it, and the --version line
// that every program and tool prints.
#pragma once

namespace pc98 {

// "X.Y.Z".
const char* SuiteVersion();

// Writes "NAME (VANTO picture suite) X.Y.Z" and a line end to standard output.
void PrintVersion(const char* name);

}  // namespace pc98
