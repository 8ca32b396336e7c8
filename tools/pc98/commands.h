// The machine tool's commands.
#pragma once

namespace pc98tool {

// Runs `pc98 ARGS...`; returns the exit code (0 success, 1 failure).
int RunPc98(int argc, char** argv);

}  // namespace pc98tool
