// The screen of a sandboxed machine as tests set it up and read it back: a 640x400 indexed
// PNG written with libpng and loaded with `pc98 load`, and `pc98 shot` read back.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/machine/frame.h"
#include "platform/machine/machine_state.h"
#include "tests/support/process.h"

namespace vantotest {

struct ScreenPicture {
  pc98::IndexedFrame frame;
  std::array<pc98::PaletteLevels, pc98::kPaletteEntries> palette{};

  // Sets every pixel of the rectangle x1..x2, y1..y2 (inclusive) to `index`.
  void Fill(int x1, int y1, int x2, int y2, std::uint8_t index);
};

// A picture of `index` everywhere over a grey palette (entry i has level i).
ScreenPicture PlainPicture(std::uint8_t index);

// Writes `picture` as an indexed PNG (levels as level x 17) and loads it into the sandbox's
// machine with `pc98 load`. Test failures are reported where it goes wrong.
void LoadScreen(const Sandbox& sandbox, const ScreenPicture& picture);

// The display page and palette of the sandbox's machine through `pc98 shot`.
ScreenPicture ShotScreen(const Sandbox& sandbox);

// A mouse script in the sandbox, named by VANTO_MOUSE for every later run; returns its path.
std::string UseMouseScript(Sandbox& sandbox, const std::string& lines);

// A script that clicks at (x1, y1), moves to (x2, y2) and clicks there, each state held
// 100 ms; the program ends on the second press, long before the script would.
std::string ClickMoveClick(int x1, int y1, int x2, int y2);

// The pixels where two pictures differ, "(x,y) a->b" for the first few, or "" when equal.
std::string Differences(const ScreenPicture& expected, const ScreenPicture& actual);

}  // namespace vantotest
