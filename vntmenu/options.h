// vntmenu's settings and command-line options.
#pragma once

#include <string>
#include <vector>

#include "vntmenu/menu_state.h"

namespace vntmenu {

// The default settings: viewer VOXIM16.EXE, options M and F off, no entry marked.
void SetDefaults(MenuState& menu);

// Reads every argument in order. Help (?, H) and the revision line (V) end the program with
// code 0 as soon as they are reached; an argument without the "-" or "/" prefix, an unknown
// letter or a prefix alone, and option 8 together with M or F, end it with a line and code 1.
void ParseOptions(MenuState& menu, const std::vector<std::string>& arguments);

}  // namespace vntmenu
