// The machine tool's commands: shot, load and reset on the machine file, monitor, and the
// virtual printer printout.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pc98tool {

// Runs `pc98 ARGS...`; returns the exit code (0 success, 1 failure). Results go to
// standard output, errors as one line "pc98: ..." to standard error.
int RunPc98(int argc, char** argv);

// The commands themselves, after their arguments have been checked.
int Shot(const std::string& outPath);
// What the monitor shows: the page with the text screen over it, drawn by pc98-monitor.
int ShotWithText(const std::string& outPath);
int Load(const std::string& inPath);
int Reset();
int Text();
int Printout(const std::string& inPath, const std::string& outPath);
// Replaces this process by pc98-monitor with `args`; returns only when that fails.
int Monitor(const std::vector<std::string_view>& args);

}  // namespace pc98tool
