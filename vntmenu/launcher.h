// Starting the viewer program on a catalogue entry through the command interpreter.
#pragma once

#include <string>
#include <string_view>

#include "vntmenu/menu_state.h"

namespace vntmenu {

// The option part of the viewer's command line: " -k ", then "-m " and "-f " when set.
std::string ViewerArguments(const Settings& settings);

// "/C ", the viewer program, a space, the file name and the viewer's arguments.
std::string CommandTail(const Settings& settings, std::string_view fileName);

// Runs COMSPEC with entry k's command tail and waits for it; the outcome is not examined.
// A tail longer than DOS can pass is not started: a line names the file instead.
void StartViewer(MenuState& menu, int k);

}  // namespace vntmenu
