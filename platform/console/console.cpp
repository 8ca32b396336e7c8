// Console operations over stdio, with ANSI sequences on a terminal. Keys without echo are
// read by DosKeyboard ("platform/dos/dos_keyboard.h"): the console reads whole lines and
// numbers and never changes the terminal's mode. The machine's text screen, when attached,
// is a second view of everything the console does.
#include "platform/console/console.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>

#include "platform/console/machine_keyboard.h"
#include "platform/console/shift_jis.h"
#include "platform/dos/run_time.h"

namespace pc98 {

Console::Console(std::FILE* input, std::FILE* output)
    : input_(input), output_(output), terminal_(isatty(fileno(output)) == 1), inputBytes_(input) {}

Console::~Console() {
  Flush();
}

Console& Console::Standard() {
  static Console console(stdin, stdout);
  return console;
}

void Console::Write(std::string_view utf8) {
  if (utf8.empty()) return;
  std::fwrite(utf8.data(), 1, utf8.size(), output_);
  atLineStart_ = utf8.back() == '\n';
  if (text_) text_->Write(utf8);
}

void Console::EnsureLineStart() {
  if (!atLineStart_) Write("\n");
}

void Console::WriteShiftJis(std::string_view sjis) {
  // Texts from files are shown, never obeyed: a control character (no byte of a Shift-JIS
  // character is one) shows as a blank, as the old text screen showed it, so a file cannot
  // send escape sequences to the terminal.
  std::string shown(sjis);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  Write(ShiftJisToUtf8(shown));
}

void Console::WriteNumber(std::int64_t number) {
  Write(std::to_string(number));
}

void Console::WriteLine(std::string_view utf8) {
  Write(utf8);
  Write("\n");
}

void Console::Flush() {
  std::fflush(output_);
}

void Console::AttachTextScreen(TextScreen* screen) {
  if (screen == nullptr) {
    text_.reset();
    return;
  }
  text_ = std::make_unique<TextLayer>(*screen);
  text_->SetWindow(windowLeft_, windowTop_, windowRight_, windowBottom_);
  text_->SetReverse(reverse_);
  text_->ShowCursor(true);
}

void Console::Emit(std::string_view sequence) {
  std::fwrite(sequence.data(), 1, sequence.size(), output_);
}

void Console::SetReverse(bool on) {
  reverse_ = on;
  if (text_) text_->SetReverse(on);
  if (terminal_) Emit(on ? "\x1b[7m" : "\x1b[27m");
}

// Input comes from standard input and, at a terminal, also from the keys typed into the
// monitor window (machine_keyboard.h). The run-time error line names the place that raised
// it by the base name of the source file and the name of the raising function (run_time.h),
// and users compare those lines: the integer read stays a function named ReadInteger in a
// file named console.cpp, wherever in the file it stands; the operations that follow it
// here (line reads, the screen operations) could go anywhere.
//
// Line reads wait with a note in the machine, so that the monitor shows what this program
// waits for; keys typed into the monitor reach them only at a terminal.

std::int32_t Console::ReadInteger() {
  // Line ends before the number are skipped, as the old run-time library's integer read did.
  std::string line;
  std::size_t pos = 0;
  for (;;) {
    if (input_ == nullptr || std::feof(input_)) RaiseRuntimeError(RuntimeErrorCode::InvalidNumeric);
    line = ReadLine();
    pos = line.find_first_not_of(" \t");
    if (pos != std::string::npos) break;
    if (std::feof(input_)) RaiseRuntimeError(RuntimeErrorCode::InvalidNumeric);
  }
  bool negative = false;
  if (line[pos] == '+' || line[pos] == '-') negative = line[pos++] == '-';
  std::int64_t value = 0;
  const std::size_t digitsStart = pos;
  while (pos < line.size() && std::isdigit(static_cast<unsigned char>(line[pos]))) {
    value = value * 10 + (line[pos++] - '0');
    if (value > (negative ? 0x80000000LL : 0x7FFFFFFFLL)) {
      RaiseRuntimeError(RuntimeErrorCode::InvalidNumeric);
    }
  }
  if (pos == digitsStart) RaiseRuntimeError(RuntimeErrorCode::InvalidNumeric);
  if (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') {
    RaiseRuntimeError(RuntimeErrorCode::InvalidNumeric);
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

std::string Console::ReadLine() {
  Flush();
  const WaitNote note(WaitKind::Line);
  std::string line;
  std::size_t echoed = 0;  // the keys of the monitor at the end of `line`, echoed here
  // What came from standard input: the terminal echoed it, a pipe did not; on the text
  // screen it shows as the old console showed a typed line.
  std::string typed;
  for (;;) {
    const InputByte input = inputBytes_.Next();
    const int c = input.byte;
    if (c == EOF || c == '\n') {
      if (text_ && (c == '\n' || !typed.empty())) {
        if (!typed.empty() && typed.back() == '\r') typed.pop_back();
        text_->Write(c == '\n' ? typed + "\n" : typed);
      }
      break;
    }
    if (input.fromMonitor) {
      // The terminal echoes what is typed in it; the monitor's keys are echoed as the old
      // console echoed a line being typed.
      if (c == '\r') {
        WriteLine();
        break;
      }
      if (c == '\b') {
        if (echoed > 0) {
          line.pop_back();
          --echoed;
          Write("\b \b");
          Flush();
        }
        continue;
      }
      if (line.size() < kMaxLineLength) {
        line += static_cast<char>(c);
        ++echoed;
        WriteChar(static_cast<char>(c));
        Flush();
      }
      continue;
    }
    echoed = 0;
    if (typed.size() < kMaxLineLength) typed += static_cast<char>(c);
    if (line.size() < kMaxLineLength) line += static_cast<char>(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void Console::ClearScreen() {
  if (text_) text_->ClearWindow();
  if (!terminal_) return;
  if (windowLeft_ == 1 && windowTop_ == 1 && windowRight_ == 80 && windowBottom_ == 25) {
    Emit("\x1b[2J\x1b[H");
    atLineStart_ = true;
    return;
  }
  const std::string blank(static_cast<std::size_t>(windowRight_ - windowLeft_ + 1), ' ');
  for (int row = windowTop_; row <= windowBottom_; ++row) {
    Emit("\x1b[" + std::to_string(row) + ";" + std::to_string(windowLeft_) + "H");
    Emit(blank);
  }
  GotoXY(1, 1);
}

void Console::SetWindow(int left, int top, int right, int bottom) {
  windowLeft_ = left;
  windowTop_ = top;
  windowRight_ = right;
  windowBottom_ = bottom;
  if (text_) text_->SetWindow(left, top, right, bottom);
  GotoXY(1, 1);
}

void Console::GotoXY(int column, int row) {
  if (text_) text_->GotoXY(column, row);
  if (!terminal_) return;
  Emit("\x1b[" + std::to_string(windowTop_ + row - 1) + ";" +
       std::to_string(windowLeft_ + column - 1) + "H");
  atLineStart_ = column == 1;
}

}  // namespace pc98
