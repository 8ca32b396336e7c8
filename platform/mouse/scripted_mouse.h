// A mouse played from a script file (VANTO_MOUSE=FILE), for tests and batch work: lines
// "T X Y B" put the pointer at (X, Y) with buttons B from T milliseconds after the reset.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/result.h"
#include "platform/mouse/mouse_driver.h"

namespace pc98 {

// One line of a script, the position already clamped to the screen.
struct MouseScriptLine {
  std::int64_t timeMs;
  std::int32_t x;
  std::int32_t y;
  std::uint16_t buttons;
};

// After the last line has held this long, the next query ends the program.
inline constexpr std::int64_t kScriptEndHoldMs = 2000;

// The line format, read as the bytes come so that a script of any length takes no more
// memory than one line's first few bytes: blank lines and lines (or ends of lines) from
// '#' on are comments; every other line is four decimal integers T X Y B separated by
// blanks, T from 0 on and never less than the line before, B 0..3. A refusal names the
// first bad line ("line 3: ...").
class MouseScriptParser {
 public:
  // Bytes of the line being read; no line feed among them.
  void Feed(std::string_view bytes);
  // A line feed: the line read is checked and, unless blank or a comment, put in `line`.
  host::Status EndLine(std::optional<MouseScriptLine>& line);
  // The end of the script, which may complete a last line without a line end.
  host::Status Finish(std::optional<MouseScriptLine>& line);

 private:
  struct Field {
    bool signSeen = false, negative = false, bad = false;
    int digits = 0;
    std::int64_t value = 0;
  };
  void Take(char byte);

  int number_ = 0;              // the line being read, from 1
  bool lineStarted_ = false;    // a byte of it has been read
  bool pendingReturn_ = false;  // a CR that ends the line if a line feed follows
  bool inComment_ = false;
  bool inField_ = false;
  int fieldCount_ = 0;
  Field fields_[4];
  std::string shown_;  // the line's first bytes, for messages
  bool haveLast_ = false;
  std::int64_t lastMs_ = 0;
};

// Every line of `text` (in tests and the fuzzer; a script file is never read whole).
host::Result<std::vector<MouseScriptLine>> ParseMouseScript(std::string_view text);

class ScriptedMouse final : public PointerDevice {
 public:
  using Clock = std::function<std::int64_t()>;  // milliseconds, never going back

  // `path` is read when the driver is reset. `clock` defaults to the steady clock.
  ScriptedMouse(std::string path, Console& console, Clock clock = {});
  ~ScriptedMouse() override;
  ScriptedMouse(const ScriptedMouse&) = delete;
  ScriptedMouse& operator=(const ScriptedMouse&) = delete;

  // Checks the whole script in one pass, keeping none of it, then starts playing it from
  // the top; a file that cannot be read or a bad line ends the program with one line on
  // standard error and exit code 1. A script that cannot be read twice (a FIFO) is kept in
  // memory instead.
  bool Open() override;
  // The line in force now, read from the script as its time comes; before the first line's
  // time the pointer rests at the centre of the screen with no button down. Once the last
  // line has held for kScriptEndHoldMs, writes "mouse script ended" and ends the program
  // with exit code 1.
  PointerReading Read() override;
  void ShowPointer(bool) override {}

 private:
  host::Status Rewind();
  // The script's next line, or none at its end.
  host::Result<std::optional<MouseScriptLine>> NextLine();
  [[noreturn]] void Refuse(const std::string& error);

  std::string path_;
  Console& console_;
  Clock clock_;
  int fd_ = -1;
  bool seekable_ = false;
  std::vector<char> buffer_;
  std::size_t bufferAt_ = 0, bufferEnd_ = 0;
  bool ended_ = false;  // the end of the file was read
  MouseScriptParser parser_;
  std::optional<std::vector<MouseScriptLine>> held_;  // a script that cannot be read twice
  std::size_t heldNext_ = 0;
  std::int64_t lastMs_ = 0;  // the last line's time
  std::int64_t openedMs_ = 0;
  std::optional<MouseScriptLine> current_, upcoming_;
};

}  // namespace pc98
