// The screen as a picture: one colour index (0..15) per pixel of a 640x400 page, and the
// conversions between the analog palette's 4-bit levels and 8-bit colour values. Whatever
// shows or saves the screen (pc98 shot, the monitor) goes through these functions, so the
// plane layout and the level scaling are written down in exactly one place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/machine/machine_state.h"

namespace pc98 {

// A 640x400 frame of colour indices, row by row, one byte per pixel. Only the low four
// bits of a value are a colour index; WritePage ignores the others.
class IndexedFrame {
 public:
  static constexpr std::size_t kPixels = static_cast<std::size_t>(kScreenWidth) * kScreenHeight;

  IndexedFrame() : pixels_(kPixels, 0) {}

  std::uint8_t* Data() { return pixels_.data(); }
  const std::uint8_t* Data() const { return pixels_.data(); }
  std::uint8_t* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * kScreenWidth; }
  const std::uint8_t* Row(int y) const {
    return pixels_.data() + static_cast<std::size_t>(y) * kScreenWidth;
  }
  std::uint8_t& At(int x, int y) { return Row(y)[x]; }
  std::uint8_t At(int x, int y) const { return Row(y)[x]; }

 private:
  std::vector<std::uint8_t> pixels_;  // always kPixels long
};

// The colour index of every pixel of `page`: plane p adds 1 << p where its bit is set
// (pixel (x, y) is bit 0x80 >> (x % 8) of byte y * 80 + x / 8 of each plane).
void ReadPage(const GraphicsPage& page, IndexedFrame& frame);
// The page selected for display (port A4h).
IndexedFrame ReadDisplayFrame(const MachineState& state);
// Sets all four planes of `page` so that each pixel shows its index in `frame`.
void WritePage(GraphicsPage& page, const IndexedFrame& frame);

// An 8-bit colour as picture files and desktop windows hold it.
struct Rgb8 {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
  friend bool operator==(const Rgb8&, const Rgb8&) = default;
};
using Rgb8Palette = std::array<Rgb8, kPaletteEntries>;

// A 4-bit palette level as an 8-bit value: level * 17, so 0 -> 0 and 15 -> 255. Bits above
// the low four are ignored.
std::uint8_t LevelToRgb8(std::uint8_t level);
// The nearest level of an 8-bit value: (value + 8) / 17, at most 15.
std::uint8_t Rgb8ToLevel(std::uint8_t value);

Rgb8 LevelsToRgb8(PaletteLevels levels);
PaletteLevels Rgb8ToLevels(Rgb8 colour);
Rgb8Palette PaletteToRgb8(const std::array<PaletteLevels, kPaletteEntries>& palette);

}  // namespace pc98
