// The machine in memory.
#include "lib/planescreen/memory_machine.h"

namespace vanto {

MemoryMachine::MemoryMachine()
    : state(std::make_unique<pc98::MachineState>()), board(*state), screen(board) {
  pc98::PowerOn(*state);
}

}  // namespace vanto
