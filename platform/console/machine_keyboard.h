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
// A key typed into the monitor, or -1 when none waits (or no machine is attached).
int TakeMonitorKey();
// How often a key wait at a terminal looks at the monitor's keys.
inline constexpr int kMonitorKeyPollMs = 20;

// The next byte of `input`; when `input` is a terminal, the first of it and of the keys
// typed into the monitor. Retries reads interrupted by a signal.
InputByte NextInputByte(std::FILE* input);

}  // namespace pc98
