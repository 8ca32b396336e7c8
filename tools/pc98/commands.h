// The machine tool's commands: shot, load and reset on the machine file.
#pragma once

#include <string>

namespace pc98tool {

// Runs `pc98 ARGS...`; returns the exit code (0 success, 1 failure). Results go to
// standard output, errors as one line "pc98: ..." to standard error.
int RunPc98(int argc, char** argv);

// The commands themselves, after their arguments have been checked.
int Shot(const std::string& outPath);
int Load(const std::string& inPath);
int Reset();

}  // namespace pc98tool
