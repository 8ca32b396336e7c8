// A machine that exists only in memory: a powered-on machine state, its graphics board and
// a plane screen over it. vnt2png's --as-shown draws on one, and tests and benchmarks use
// one where the machine file would only be in the way.
#pragma once

#include <memory>

#include "lib/planescreen/plane_screen.h"
#include "platform/machine/graphics_board.h"
#include "platform/machine/machine_state.h"

namespace vanto {

struct MemoryMachine {
  MemoryMachine();
  MemoryMachine(const MemoryMachine&) = delete;
  MemoryMachine& operator=(const MemoryMachine&) = delete;

  const std::unique_ptr<pc98::MachineState> state;  // on the heap: two pages are 256,000 bytes
  pc98::GraphicsBoard board;
  PlaneScreen screen;
};

}  // namespace vanto
