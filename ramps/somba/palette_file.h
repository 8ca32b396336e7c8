// somba's palette file (*.RGB): 16 entries of red, green and blue levels, 48 bytes.
#pragma once

#include <string>

#include "lib/planescreen/plane_screen.h"
#include "platform/console/console.h"

namespace somba {

inline constexpr int kPaletteFileBytes = 3 * 16;

// The file name as somba opens it: ".RGB" appended when the name has no dot anywhere.
std::string PaletteFileName(std::string name);

// Opens the palette file `name` and loads its entries into the hardware palette one by one,
// each as soon as its three bytes are read. `palette` keeps the low four bits of each level,
// the part the hardware uses. A file that cannot be opened writes the not-found message and
// ends the program with exit code 1; a file shorter than 48 bytes ends it with run-time
// error 100 at the first missing byte.
void LoadPaletteFile(const std::string& name, pc98::Console& console, vanto::PlaneScreen& screen,
                     vanto::Palette16& palette);

}  // namespace somba
