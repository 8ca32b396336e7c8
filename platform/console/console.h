// The text console of the DOS programs: writing text and numbers, line and integer input,
// text windows, cursor and reverse video, single keys. On a terminal the screen operations
// are ANSI sequences and keys are read raw; otherwise they write nothing and the output is
// the plain lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/console/machine_keyboard.h"
#include "platform/console/text_layer.h"

namespace pc98 {

namespace Key {
inline constexpr int Return = 13;
}  // namespace Key

inline constexpr std::size_t kMaxLineLength = 255;  // length-prefixed strings of the programs

class Console {
 public:
  // `input` and `output` stay owned by the caller. A console is a terminal console when
  // `output` is a terminal.
  Console(std::FILE* input, std::FILE* output);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // The console on standard input and output.
  static Console& Standard();

  bool IsTerminal() const { return terminal_; }

  // Keeps the machine's text screen as a second view of this console from now on, its
  // cursor shown; nullptr detaches it.
  void AttachTextScreen(TextScreen* screen);

  void Write(std::string_view utf8);
  // Text from a file, in CP932: shown converted, its control characters as blanks.
  void WriteShiftJis(std::string_view sjis);
  void WriteNumber(std::int64_t number);
  void WriteChar(char c) { Write(std::string_view(&c, 1)); }
  // Writes `utf8` and ends the line.
  void WriteLine(std::string_view utf8 = {});
  // Ends the line unless the cursor stands at the start of one.
  void EnsureLineStart();

  // One line of input without its line end, at most 255 characters (the rest of a longer
  // line is dropped). At the end of input: what was read so far, usually empty.
  std::string ReadLine();
  // A decimal integer on one line, the rest of the line dropped. Anything else, and the
  // end of input, is run-time error 106.
  std::int32_t ReadInteger();

  // Clears the text window and puts the cursor at its top left.
  void ClearScreen();
  // A text window in 1-based screen columns and rows; later positions are relative to it.
  void SetWindow(int left, int top, int right, int bottom);
  // Puts the cursor at 1-based `column`, `row` of the window.
  void GotoXY(int column, int row);
  void SetReverse(bool on);

  void Flush();

 private:
  // Writes to the output only: terminal control sequences, which the text layer follows
  // through the operation itself.
  void Emit(std::string_view sequence);

  std::FILE* input_;
  std::FILE* output_;
  bool terminal_;
  InputBytes inputBytes_;  // input_ as bytes, beside the monitor's keys
  bool atLineStart_ = true;
  int windowLeft_ = 1, windowTop_ = 1, windowRight_ = 80, windowBottom_ = 25;
  bool reverse_ = false;
  std::unique_ptr<TextLayer> text_;
};

}  // namespace pc98
