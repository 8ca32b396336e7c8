// A mouse played from a script file (VANTO_MOUSE=FILE), for tests and batch work: lines
// "T X Y B" put the pointer at (X, Y) with buttons B from T milliseconds after the reset.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// Reads the lines of a script: blank lines and lines (or ends of lines) from '#' on are
// comments; every other line is four decimal integers T X Y B separated by blanks, T from 0
// on and never less than the line before, B 0..3. Returns false with `error` naming the
// first bad line ("line 3: ...").
bool ParseMouseScript(std::string_view text, std::vector<MouseScriptLine>& lines,
                      std::string& error);

class ScriptedMouse final : public PointerDevice {
 public:
  using Clock = std::function<std::int64_t()>;  // milliseconds, never going back

  // `path` is read when the driver is reset. `clock` defaults to the steady clock.
  ScriptedMouse(std::string path, Console& console, Clock clock = {});

  // Reads the script; a file that cannot be read or a bad line ends the program with one
  // line on standard error and exit code 1.
  bool Open() override;
  // The line in force now; before the first line's time the pointer rests at the centre of
  // the screen with no button down. Once the last line has held for kScriptEndHoldMs, writes
  // "mouse script ended" and ends the program with exit code 1.
  PointerReading Read() override;
  void ShowPointer(bool) override {}

 private:
  std::string path_;
  Console& console_;
  Clock clock_;
  std::vector<MouseScriptLine> lines_;
  std::int64_t openedMs_ = 0;
  std::size_t next_ = 0;  // the first line not yet in force
};

}  // namespace pc98
