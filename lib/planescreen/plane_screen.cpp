// Plane screen operations over the graphics board's ports and plane memory.
#include "lib/planescreen/plane_screen.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/dos/pause.h"

namespace vanto {

using pc98::kPlaneBytes;
using pc98::kPlaneCount;
using pc98::kPlaneRowBytes;

namespace {

// A run of pixels on one row as byte masks: a partial first byte, whole bytes between, a
// partial last byte. With first == last the run is head & tail of that one byte.
struct RowRun {
  std::size_t first, last;
  std::uint8_t head, tail;
};

// x1 must not lie right of x2, so callers sort the ends first. For x 3 to 12 on row 0 the bytes
// are 0 and 1, head is 0xFF >> 3 = 0x1F (pixels 3 to 7) and tail is 0xFF << 3 cut to 0xF8 (pixels
// 8 to 12).
RowRun MakeRowRun(std::int16_t x1, std::int16_t x2, std::int16_t y) {
  return {PixelOffset(x1, y), PixelOffset(x2, y), static_cast<std::uint8_t>(0xFFu >> (x1 & 7)),
          static_cast<std::uint8_t>(0xFFu << (7 - (x2 & 7)))};
}

// Eight bytes at a time: a byte loop of unknown length is not vectorised at -O2.
void InvertBytes(std::uint8_t* bytes, std::size_t count) {
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    word = ~word;
    std::memcpy(bytes + i, &word, sizeof word);
  }
  // Up to seven bytes remain here; a count of 0 skips both loops.
  for (; i < count; ++i) {
    bytes[i] = static_cast<std::uint8_t>(~bytes[i]);
  }
}

void SetUnderMask(std::uint8_t& byte, std::uint8_t mask, bool set) {
  byte = set ? static_cast<std::uint8_t>(byte | mask) : static_cast<std::uint8_t>(byte & ~mask);
}

}  // namespace

void PlaneScreen::StartGraphics() {
  board_.CallCrtBios(pc98::CrtBios::GraphicsOn);
  board_.CallCrtBios(pc98::CrtBios::SetDisplayArea, pc98::CrtBios::AreaFullColour);
  board_.Out(pc98::Port::ModeFlip2, 1);
}

void PlaneScreen::SetDisplayPage(std::uint8_t page) {
  board_.Out(pc98::Port::DisplayPage, page);
}

void PlaneScreen::SetDrawPage(std::uint8_t page) {
  board_.Out(pc98::Port::DrawPage, page);
}

void PlaneScreen::ClearBothPages() {
  for (std::uint8_t page = 0; page < 2; ++page) {
    // PlaneMemory follows the drawing page, so the page must be selected before its planes are
    // cleared.
    SetDrawPage(page);
    for (int plane = 0; plane < kPlaneCount; ++plane)
      std::memset(PlaneMemory(plane), 0, kPlaneBytes);
  }
  board_.MarkChanged();
}

void PlaneScreen::SetPaletteEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green,
                                  std::uint8_t blue) {
  board_.Out(pc98::Port::PaletteIndex, index);
  board_.Out(pc98::Port::PaletteGreen, green);
  board_.Out(pc98::Port::PaletteRed, red);
  board_.Out(pc98::Port::PaletteBlue, blue);
  board_.Out(pc98::Port::PaletteIndex, index);
}

void PlaneScreen::PutPixel(std::int16_t x, std::int16_t y, std::uint8_t colour) {
  // Bit n of the colour decides plane n, and clear bits erase: colour 5 sets the pixel in planes 0
  // and 2 and clears it in 1 and 3. The coordinates must lie on the screen.
  const std::uint16_t offset = PixelOffset(x, y);
  const std::uint8_t mask = PixelMask(x);
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    std::uint8_t& byte = PlaneMemory(plane)[offset];
    byte = (colour >> plane & 1) ? static_cast<std::uint8_t>(byte | mask)
                                 : static_cast<std::uint8_t>(byte & ~mask);
  }
}

std::uint8_t PlaneScreen::GetPixel(std::int16_t x, std::int16_t y) {
  const std::uint16_t offset = PixelOffset(x, y);
  const std::uint8_t mask = PixelMask(x);
  std::uint8_t colour = 0;
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    if (PlaneMemory(plane)[offset] & mask) colour = static_cast<std::uint8_t>(colour | 1 << plane);
  }
  return colour;
}

// Inverting a pixel in all four planes turns colour c into 15 - c, so a second call with the same
// mask restores it. The self-erasing figures rest on this.
void PlaneScreen::XorByteAllPlanes(std::uint16_t offset, std::uint8_t mask) {
  for (int plane = 0; plane < kPlaneCount; ++plane)
    PlaneMemory(plane)[offset] ^= mask;
}

void PlaneScreen::XorPixel(std::int16_t x, std::int16_t y) {
  XorByteAllPlanes(PixelOffset(x, y), PixelMask(x));
}

void PlaneScreen::XorVLine(std::int16_t y1, std::int16_t y2, std::int16_t x) {
  if (y1 > y2) std::swap(y1, y2);
  const std::uint8_t mask = PixelMask(x);
  const std::uint16_t last = PixelOffset(x, y2);
  // The counter has 32 bits so that adding a row cannot wrap past 65535 and keep the loop running
  // below last.
  for (std::uint32_t offset = PixelOffset(x, y1); offset <= last; offset += kPlaneRowBytes) {
    XorByteAllPlanes(static_cast<std::uint16_t>(offset), mask);
  }
}

void PlaneScreen::XorHLine(std::int16_t x1, std::int16_t x2, std::int16_t y) {
  if (x1 > x2) std::swap(x1, x2);
  const RowRun run = MakeRowRun(x1, x2, y);
  std::uint8_t* planes[kPlaneCount];
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    planes[plane] = PlaneMemory(plane);
  }
  // Inside one byte the masks must be combined: x 2 to 5 gives 0x3F & 0xFC = 0x3C. Applied one
  // after the other they would flip the shared pixels twice, and the count of middle bytes below
  // would wrap below zero.
  if (run.first == run.last) {
    const auto mask = static_cast<std::uint8_t>(run.head & run.tail);
    for (std::uint8_t* memory : planes) {
      memory[run.first] ^= mask;
    }
    return;
  }
  for (std::uint8_t* memory : planes) {
    memory[run.first] ^= run.head;
    InvertBytes(memory + run.first + 1, run.last - run.first - 1);
    memory[run.last] ^= run.tail;
  }
}

void PlaneScreen::XorLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  // Sorting by x makes both directions take the same pixels, so a line is erased even when its
  // ends are given in the other order.
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  if (x1 == x2 && y1 == y2) return;
  const std::int32_t dx = x2 - x1;
  const std::int32_t dy = y2 - y1;
  if (dx == 0) {
    XorVLine(y1, y2, x1);
    return;
  }
  if (dy == 0) {
    XorHLine(x1, x2, y1);
    return;
  }
  const std::int32_t m = std::abs(dy);
  const std::int32_t s = dy > 0 ? 1 : -1;
  std::int32_t x = x1, y = y1;
  if (m == dx) {
    for (std::int32_t k = 0; k <= dx; ++k) {
      XorPixel(static_cast<std::int16_t>(x1 + k), static_cast<std::int16_t>(y1 + s * k));
    }
  } else if (m < dx) {
    // The error term starts at half the smaller difference, so the first step comes late.
    std::int32_t e = m / 2;
    // From (0,0) to (4,2), dx is 4, m is 2 and e starts at 1; the pixels are (0,0), (1,0), (2,1),
    // (3,1), (4,2), with y stepping whenever e reaches 4.
    do {
      XorPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
      ++x;
      e += m;
      if (e >= dx) {
        e -= dx;
        y += s;
      }
    } while (x <= x2);
  } else {
    std::int32_t e = dx / 2;
    do {
      XorPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
      y += s;
      e += dx;
      if (e >= m) {
        e -= m;
        ++x;
      }
    } while (s > 0 ? y <= y2 : y >= y2);
  }
}

void PlaneScreen::XorRectA(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 == x2 && y1 == y2) return;
  // A flat rectangle is drawn as one line, because two edges on the same pixels would cancel each
  // other.
  if (x1 == x2) {
    XorVLine(y1, y2, x1);
    return;
  }
  if (y1 == y2) {
    XorHLine(x1, x2, y1);
    return;
  }
  XorHLine(x1, x2, y1);
  XorHLine(x1, x2, y2);
  // The vertical edges skip the corner rows, which the horizontal ones have inverted. For rows 10
  // and 11 nothing lies between; without the test XorVLine would get 11 and 10, sort them and flip
  // the corners back.
  if (y2 - y1 >= 2) {
    XorVLine(static_cast<std::int16_t>(y1 + 1), static_cast<std::int16_t>(y2 - 1), x1);
    XorVLine(static_cast<std::int16_t>(y1 + 1), static_cast<std::int16_t>(y2 - 1), x2);
  }
}

void PlaneScreen::XorRectB(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  // Each corner is inverted by two edges and then once more by its own pixel, three times in all,
  // so it ends up inverted. When y1 equals y2 the long edges cancel and only the two end pixels
  // show; a single point shows nothing.
  XorHLine(x1, x2, y1);
  XorHLine(x1, x2, y2);
  XorVLine(y1, y2, x1);
  XorVLine(y1, y2, x2);
  XorPixel(x1, y1);
  XorPixel(x1, y2);
  XorPixel(x2, y1);
  XorPixel(x2, y2);
}

void PlaneScreen::FillSpan(std::int32_t xa, std::int32_t xb, std::int32_t y, std::int32_t colour) {
  if (xa > xb) std::swap(xa, xb);
  // Setting an end byte under its mask leaves the same planes as putting its pixels one by one.
  const RowRun run = MakeRowRun(static_cast<std::int16_t>(xa), static_cast<std::int16_t>(xb),
                                static_cast<std::int16_t>(y));
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    std::uint8_t* memory = PlaneMemory(plane);
    // Planes whose colour bit is clear are written too, so the span replaces what lay under it.
    const bool set = colour >> plane & 1;
    if (run.first == run.last) {
      SetUnderMask(memory[run.first], static_cast<std::uint8_t>(run.head & run.tail), set);
      continue;
    }
    SetUnderMask(memory[run.first], run.head, set);
    std::memset(memory + run.first + 1, set ? 0xFF : 0x00, run.last - run.first - 1);
    SetUnderMask(memory[run.last], run.tail, set);
  }
}

void SetUpPictureScreen(PlaneScreen& screen, PageSelectWait wait) {
  const auto settle = [wait] {
    if (wait == PageSelectWait::OneMs) pc98::PauseMs(1);
  };
  screen.StartGraphics();
  screen.ClearBothPages();
  screen.SetDisplayPage(0);
  settle();
  // ClearBothPages left page 1 as the drawing page, so page 0 has to be chosen again before a
  // picture is drawn.
  screen.SetDrawPage(0);
  settle();
}

}  // namespace vanto
