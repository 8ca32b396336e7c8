// The text screen of the machine as the console writes it: 80 x 25 cells over the
// graphics, with a text window, the cursor, reverse video and scrolling at the bottom, as
// the old text screen kept them. The console's output to standard output is one view of
// the console; this is the other.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine/machine_state.h"

namespace pc98 {

class TextLayer {
 public:
  explicit TextLayer(TextScreen& screen) : screen_(screen) {}

  // Writes UTF-8 text at the cursor. Line feed, carriage return, backspace and tab move
  // the cursor; the ANSI sequences that programs write themselves (reverse video, cursor
  // position, clearing, cursor visibility) take effect; other control bytes are dropped.
  void Write(std::string_view utf8);
  // Cursor to the start of the next line of the window, scrolling the window at its bottom.
  void NewLine();
  // Blanks the window and puts the cursor at its top left.
  void ClearWindow();
  // The window in 1-based screen columns and rows (clipped to the screen); the cursor goes
  // to its top left.
  void SetWindow(int left, int top, int right, int bottom);
  // Puts the cursor at 1-based `column`, `row` of the window.
  void GotoXY(int column, int row);
  void SetReverse(bool on) { reverse_ = on; }
  void ShowCursor(bool shown);

 private:
  void PutChar(char32_t code);
  void Escape(std::string_view sequence);
  void ScrollWindow();
  void Touch();
  TextCell& Cell(int column, int row) { return screen_.cells[row * kTextColumns + column]; }
  // Blanks a cell and the other half of a double-width character it belongs to.
  void Blank(int column, int row);

  TextScreen& screen_;
  bool reverse_ = false;
  // The window, 0-based and inclusive.
  int left_ = 0, top_ = 0, right_ = kTextColumns - 1, bottom_ = kTextRows - 1;
  std::string pending_;  // an escape sequence or UTF-8 character split between writes
};

// Whether a character takes two cells: everything that Shift-JIS writes with two bytes,
// that is all but ASCII and the half-width katakana.
bool IsDoubleWidth(char32_t code);

// One row of the text screen as UTF-8: empty cells as blanks, trailing blanks dropped.
std::string TextRowUtf8(const TextScreen& screen, int row);

}  // namespace pc98
