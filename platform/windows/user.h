// USER: message boxes, cursors, menus and the letter-case conversion of the viewer.
#pragma once

#include <functional>
#include <string>

#include "platform/windows/win_types.h"

namespace win {

// Shows `text` with one OK button; a null caption gives the system's own, "Error". The box
// is modal to its owner, or to the application when the owner is 0. Without a running
// application the text goes to standard error.
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);

// What MessageBox calls instead of showing a box, while set (tests).
using MessageBoxSeam =
    std::function<int(HWND owner, const std::string& text, const std::string& caption, UINT type)>;
void SetMessageBoxSeam(MessageBoxSeam seam);

// The system cursors IDC_ARROW and IDC_WAIT. A cursor set with SetCursor shows over the
// program's windows until the program is back in its message loop, where the windows'
// own cursors return.
HCURSOR LoadCursor(HINSTANCE instance, int id);
HCURSOR SetCursor(HCURSOR cursor);  // returns the previous one

// A menu bar made from the module's menu resource, with its items found by command.
HMENU LoadMenu(HINSTANCE instance, const char* name);
BOOL DestroyMenu(HMENU menu);  // for a menu that no window holds
// MF_BYCOMMAND with MF_ENABLED, MF_GRAYED or MF_DISABLED; returns the previous state, or
// -1 when the menu has no such item.
int EnableMenuItem(HMENU menu, UINT id, UINT flags);
// MF_GRAYED when the item is grayed, 0 when it is enabled, -1 when there is none.
UINT GetMenuState(HMENU menu, UINT id, UINT flags);

// The module's accelerator table of that name; 0 when there is none.
HACCEL LoadAccelerators(HINSTANCE instance, const char* name);

// The text with the letters A-Z made lower case; every other byte stays.
std::string AnsiLower(std::string text);

}  // namespace win
