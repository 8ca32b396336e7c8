// prnout: prints one image file on the colour dot printer at the parallel port.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos/dos_machine.h"
#include "platform/printer/printer_port.h"

namespace prnout {

// The file name as prnout opens it: ".VNT" appended when the name has no dot anywhere.
std::string WithVntExtension(std::string name);

// prnout's top-level sequence, printing through the printer interface at `printerPorts`;
// returns the exit code.
int RunPrnout(pc98::DosMachine& machine, pc98::IoPorts& printerPorts);

}  // namespace prnout
