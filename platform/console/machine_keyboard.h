// The machine's keyboard beside standard input: keys typed into the monitor window reach
// the program that waits for a key or a line at a terminal, and the machine notes what the
// program waits for so that the monitor can show it. With input from a pipe or a file the
// input stays the only source, so scripts and tests stay deterministic.
#pragma once

#include <cstdio>
#include <string_view>

#include "platform/machine/machine_state.h"

namespace pc98 {

// The machine whose key buffer and wait note this program's input uses, from now on;
// `program` is the name the monitor shows. nullptr detaches it (before it is unmapped).
void UseMachineKeyboard(MachineState* state, std::string_view program);

// Notes in the machine what this program waits for while the note lives; the note before
// it comes back at its end.
class WaitNote {
 public:
  explicit WaitNote(WaitKind kind);
  ~WaitNote();
  WaitNote(const WaitNote&) = delete;
  WaitNote& operator=(const WaitNote&) = delete;

 private:
  WaitKind previous_;
  bool noted_ = false;
};

struct InputByte {
  int byte;          // EOF at the end of input
  bool fromMonitor;  // typed into the monitor window (not echoed by a terminal)
};

// Whether a machine's key buffer is attached.
bool MonitorKeysAttached();
// How often a key wait at a terminal looks at the monitor's keys.
inline constexpr int kMonitorKeyPollMs = 20;

// One spell of a wait at a terminal for its next byte or a key typed into the monitor.
struct TerminalLook {
  enum class Found {
    MonitorKey,  // `key` was typed into the monitor
    Byte,        // the terminal has a byte to read
    Nothing,     // the spell ran out, or a signal came
    Failure,     // the terminal cannot be waited on
  };
  Found found;
  int key = -1;
};

// Takes a key typed into the monitor when one waits (a machine is attached); else waits
// for `fd` to have a byte, at most kMonitorKeyPollMs.
TerminalLook LookAtTerminal(int fd);

// A program's input as bytes: at a terminal, the first of its bytes and of the keys typed
// into the monitor. Whether the input is a terminal is told once, when this is made.
class InputBytes {
 public:
  explicit InputBytes(std::FILE* input);
  // The next byte; reads interrupted by a signal are retried.
  InputByte Next();

 private:
  std::FILE* input_;
  bool terminal_;
};

}  // namespace pc98
