// view16: shows one image file on the 16-colour screen.
#pragma once

#include <cstdint>
#include <string>

#include "dos/dos_machine.h"

namespace view16 {

inline constexpr std::uint16_t kPlaneBlockParagraphs = 12000;  // three planes of 64,000 bytes

// The file name as the viewer opens it: ".vnt" appended when the name has no dot anywhere.
std::string WithDefaultExtension(std::string name);

// The viewer's top-level sequence; returns the exit code.
int RunViewer(pc98::DosMachine& machine);

}  // namespace view16
