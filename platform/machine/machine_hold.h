// Holding the machine for a program's run: an advisory lock (flock) on the machine file, so
// that two programs never draw on one screen at once. A program that starts another hands
// its hold down: the locked descriptor stays open across the start and an environment mark
// names it, so that the child finds the machine held for it and never waits for its parent.
#pragma once

#include <string>

namespace pc98 {

// The environment mark: the number of the inherited descriptor that carries the hold.
inline constexpr const char* kMachineHoldVariable = "VANTO_MACHINE_HOLD_FD";

enum class HoldKind {
  Shared,     // reading the screen whole (pc98 shot); any number at once
  Exclusive,  // drawing on it; one program (with the programs it starts) at a time
};

// Takes the hold on the machine file open as `fd`. When the parent's hold covers the same
// file, that descriptor is returned at once; otherwise `fd` is locked, after a wait that is
// announced once on standard error naming the program that holds the machine. Returns the
// descriptor that carries the hold, or -1 with a one-line `error`. Both name the machine as
// `shownPath`, the path as host::ShownName shows it.
int HoldMachine(int fd, HoldKind kind, const std::string& shownPath, std::string& error);

// Marks `holdFd` for the programs this one starts: it stays open across their start and
// the environment names it.
void HandDownHold(int holdFd);

// "view16 (process 1234)" for the process holding a lock on the file open as `fd`,
// "another program" when it cannot be told, or "" when no lock is seen on it.
std::string HolderOf(int fd);

}  // namespace pc98
