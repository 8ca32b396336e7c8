// The catalogue: up to 100 image files of the current directory with their header data.
#pragma once

#include <cstdint>
#include <string_view>

#include "vntmenu/menu_state.h"

namespace vntmenu {

inline constexpr std::string_view kCataloguePattern = "*.VNT";
// Read-only, hidden, system, volume label and archive; no directories.
inline constexpr std::uint8_t kCatalogueAttributes = 0x2F;

// Fills the catalogue from the directory search in the order it reports the files, up to
// 100 entries; no file is looked for or opened after the 100th. A file left out by
// ReadCatalogueEntry takes no place. When no file matches, or none is left, the program ends
// with "Error." and code 1.
void ScanCatalogue(MenuState& menu);

// Reads the header summary of entry k's file into the entry. False, and the entry is to be
// left out, when the file cannot be opened, its signature is not "Q_3" or it ends (or fails)
// before offset 57.
bool ReadCatalogueEntry(MenuState& menu, int k);

}  // namespace vntmenu
