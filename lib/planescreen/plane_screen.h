// The 640x400 16-colour graphics screen as the DOS programs draw on it: four bit planes
// per page, pages and palette set through the graphics ports, pixels and self-inverting
// figures drawn straight into plane memory. The screen keeps no state of its own.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/machine/graphics_board.h"

namespace vanto {

// 16 analog palette entries of 4-bit levels, as the programs keep them; the hardware
// palette itself is never read back.
using Palette16 = std::array<pc98::PaletteLevels, pc98::kPaletteEntries>;

// Byte of a pixel in every plane, and its bit: bit 7 is the leftmost pixel of a byte.
inline std::uint16_t PixelOffset(std::int16_t x, std::int16_t y) {
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>(y) * pc98::kPlaneRowBytes +
                                    (static_cast<std::uint16_t>(x) >> 3));
}
inline std::uint8_t PixelMask(std::int16_t x) {
  return static_cast<std::uint8_t>(0x80u >> (x & 7));
}

class PlaneScreen {
 public:
  explicit PlaneScreen(pc98::GraphicsBoard& board) : board_(board) {}

  void StartGraphics();
  void SetDisplayPage(std::uint8_t page);
  void SetDrawPage(std::uint8_t page);
  // Clears all planes of both pages; leaves drawing page 1 selected.
  void ClearBothPages();
  void SetPaletteEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

  void PutPixel(std::int16_t x, std::int16_t y, std::uint8_t colour);
  // Inline and without branches on the colour: view16 sets every pixel of the screen with
  // it, in dithered colours that no branch predictor follows. ORing a plane whose bit is
  // clear with 0 leaves it as it was.
  void OrPixel(std::int16_t x, std::int16_t y, std::uint8_t colour) {
    static_assert(sizeof(pc98::GraphicsPage) == pc98::kPlaneCount * pc98::kPlaneBytes,
                  "the planes of a page lie one after the other");
    std::uint8_t* byte = board_.DrawPageMemory() + PixelOffset(x, y);
    const std::uint8_t mask = PixelMask(x);
    const auto masked = [mask](unsigned bit) { return static_cast<std::uint8_t>(mask & -bit); };
    byte[0 * pc98::kPlaneBytes] |= masked(colour & 1u);
    byte[1 * pc98::kPlaneBytes] |= masked(colour >> 1 & 1u);
    byte[2 * pc98::kPlaneBytes] |= masked(colour >> 2 & 1u);
    byte[3 * pc98::kPlaneBytes] |= masked(colour >> 3 & 1u);
  }
  // OrPixel for the eight pixels x..x+7 of one plane byte (x a multiple of 8), colours[i]
  // for pixel x + i: the same planes as eight OrPixel calls, with one write per plane.
  void OrPixels8(std::int16_t x, std::int16_t y, const std::uint8_t* colours) {
    std::uint64_t packed;  // pixel i in byte i
    std::memcpy(&packed, colours, sizeof packed);
    std::uint8_t* byte = board_.DrawPageMemory() + PixelOffset(x, y);
    for (int plane = 0; plane < pc98::kPlaneCount; ++plane) {
      // Bit `plane` of every pixel gathered into one byte, pixel 0 at bit 7: the multiply
      // moves bit 8i to bit 63 - i, and no two partial products meet or carry.
      const std::uint64_t bits = (packed >> plane) & 0x0101010101010101ull;
      byte[plane * pc98::kPlaneBytes] |=
          static_cast<std::uint8_t>((bits * 0x8040201008040201ull) >> 56);
    }
  }
  std::uint8_t GetPixel(std::int16_t x, std::int16_t y);

  void XorPixel(std::int16_t x, std::int16_t y);
  void XorHLine(std::int16_t x1, std::int16_t x2, std::int16_t y);
  void XorVLine(std::int16_t y1, std::int16_t y2, std::int16_t x);
  void XorLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
  // The outline with every pixel, corners included, inverted once (somba).
  void XorRectA(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
  // Four edges and then the four corners inverted (dithramp).
  void XorRectB(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
  void FillSpan(std::int32_t xa, std::int32_t xb, std::int32_t y, std::int32_t colour);

  // Tells a watching monitor that the screen changed; drawing itself does not, to stay fast.
  void Present() { board_.MarkChanged(); }

 private:
  std::uint8_t* PlaneMemory(int plane) { return board_.DrawPlane(static_cast<pc98::Plane>(plane)); }
  void XorByteAllPlanes(std::uint16_t offset, std::uint8_t mask);

  pc98::GraphicsBoard& board_;
};

// How view16 readies the screen for a picture: graphics on, both pages cleared, page 0
// shown and drawn. view16 waits a millisecond after each page selection, as the old
// program did; a screen that only a converter reads has nothing to wait for.
enum class PageSelectWait { OneMs, None };
void SetUpPictureScreen(PlaneScreen& screen, PageSelectWait wait);

}  // namespace vanto
