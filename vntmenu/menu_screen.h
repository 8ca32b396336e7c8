// The menu screen: the instruction line, pages of 20 entries in the list window, the key
// loop, and the starts that follow it.
#pragma once

#include "vntmenu/menu_state.h"

namespace vntmenu {

// Screen rows 3..23 hold the list window; its rows 1..20 one page of entries.
inline constexpr int kWindowTop = 3;
inline constexpr int kWindowBottom = 23;

// Window columns of an entry's fields.
namespace EntryColumn {
inline constexpr int Mark = 1;
inline constexpr int FileName = 2;
inline constexpr int Writer = 16;
inline constexpr int Date = 26;
inline constexpr int Time = 35;
inline constexpr int Size = 46;
}  // namespace EntryColumn

// The keys of the menu.
namespace MenuKey {
inline constexpr int Up = '8';
inline constexpr int Down = '2';
inline constexpr int Mark = ' ';
}  // namespace MenuKey

// The text screen the menu needs, in columns and rows.
inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

// On a terminal that the keys come from too: ends the program with one line and code 1 when
// the terminal is smaller than the menu's screen.
void RefuseSmallTerminal(MenuState& menu);

// On a terminal, switches to its alternate screen (left again before the viewers start and
// on every way out) and asks the keyboard to report resizes and continuations. Then clears
// the screen, writes the instruction line on row 1 and sets the list window.
void SetUpMenuScreen(MenuState& menu);

// Writes entry k's line on its window row in the current video attribute. On a terminal
// only the fields are written, at their columns; otherwise the entry is one line, its
// fields padded with spaces to their columns. Control characters of the header texts are
// shown as spaces, so that a file cannot send the terminal escape sequences.
void DrawEntry(MenuState& menu, int k);

// Clears the list window and draws the page of the current entry.
void DrawPage(MenuState& menu);

// The key loop: "8" up, "2" down, space marks or unmarks and moves down, Return ends it.
// The arrow keys come as "8" and "2" (pc98::EscapeDecoder). After a resize or a
// continuation the whole screen is drawn again.
void RunMenuKeys(MenuState& menu);

// The first page, the key loop, then the viewer on every marked entry in catalogue order,
// or on the current entry when none is marked.
void RunMenu(MenuState& menu);

}  // namespace vntmenu
