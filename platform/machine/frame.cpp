// Plane memory <-> colour indices, eight pixels (one byte of each plane) at a time.
#include "platform/machine/frame.h"

#include <algorithm>
#include <cstring>

namespace pc98 {
namespace {

// For each plane byte, eight bytes of 0 or 1, leftmost pixel (bit 7) first.
using SpreadTable = std::array<std::array<std::uint8_t, 8>, 256>;

constexpr SpreadTable MakeSpreadTable() {
  SpreadTable table{};
  for (int value = 0; value < 256; ++value) {
    for (int i = 0; i < 8; ++i)
      table[value][i] = static_cast<std::uint8_t>((value >> (7 - i)) & 1);
  }
  return table;
}

constexpr SpreadTable kSpread = MakeSpreadTable();

// Eight bytes of the table as one word; the same memcpy stores it, so byte order is kept.
std::uint64_t SpreadWord(std::uint8_t value) {
  std::uint64_t word;
  std::memcpy(&word, kSpread[value].data(), sizeof word);
  return word;
}

}  // namespace

void ReadPage(const GraphicsPage& page, IndexedFrame& frame) {
  std::uint8_t* out = frame.Data();
  for (std::size_t offset = 0; offset < kPlaneBytes; ++offset, out += 8) {
    // Each byte of a spread word is 0 or 1, so the four shifted words never carry into
    // each other: byte i of the result is the colour index of pixel i.
    const std::uint64_t indices = SpreadWord(page[0][offset]) | (SpreadWord(page[1][offset]) << 1) |
                                  (SpreadWord(page[2][offset]) << 2) |
                                  (SpreadWord(page[3][offset]) << 3);
    std::memcpy(out, &indices, sizeof indices);
  }
}

IndexedFrame ReadDisplayFrame(const MachineState& state) {
  IndexedFrame frame;
  ReadPage(state.pages[state.displayPage & 1], frame);
  return frame;
}

void WritePage(GraphicsPage& page, const IndexedFrame& frame) {
  const std::uint8_t* in = frame.Data();
  for (std::size_t offset = 0; offset < kPlaneBytes; ++offset, in += 8) {
    unsigned planes[kPlaneCount] = {0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
      const unsigned index = in[i];
      for (int plane = 0; plane < kPlaneCount; ++plane) {
        planes[plane] = planes[plane] << 1 | ((index >> plane) & 1u);
      }
    }
    for (int plane = 0; plane < kPlaneCount; ++plane) {
      page[plane][offset] = static_cast<std::uint8_t>(planes[plane]);
    }
  }
}

std::uint8_t LevelToRgb8(std::uint8_t level) {
  return static_cast<std::uint8_t>((level & 0x0F) * 17);
}

std::uint8_t Rgb8ToLevel(std::uint8_t value) {
  return static_cast<std::uint8_t>(std::min((value + 8) / 17, 15));
}

Rgb8 LevelsToRgb8(PaletteLevels levels) {
  return {LevelToRgb8(levels.red), LevelToRgb8(levels.green), LevelToRgb8(levels.blue)};
}

PaletteLevels Rgb8ToLevels(Rgb8 colour) {
  return {Rgb8ToLevel(colour.red), Rgb8ToLevel(colour.green), Rgb8ToLevel(colour.blue)};
}

Rgb8Palette PaletteToRgb8(const std::array<PaletteLevels, kPaletteEntries>& palette) {
  Rgb8Palette rgb{};
  for (int index = 0; index < kPaletteEntries; ++index)
    rgb[index] = LevelsToRgb8(palette[index]);
  return rgb;
}

}  // namespace pc98
