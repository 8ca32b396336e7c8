// Plane screen operations over the graphics board's ports and plane memory.
#include "planescreen/plane_screen.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace vanto {

using pc98::kPlaneBytes;
using pc98::kPlaneCount;
using pc98::kPlaneRowBytes;

void PlaneScreen::StartGraphics() {
  board_.CallCrtBios(pc98::CrtBios::GraphicsOn);
  board_.CallCrtBios(pc98::CrtBios::SetDisplayArea, pc98::CrtBios::AreaFullColour);
  board_.Out(pc98::Port::ModeFlip2, 1);
}

void PlaneScreen::SetDisplayPage(std::uint8_t page) { board_.Out(pc98::Port::DisplayPage, page); }

void PlaneScreen::SetDrawPage(std::uint8_t page) { board_.Out(pc98::Port::DrawPage, page); }

void PlaneScreen::ClearBothPages() {
  for (std::uint8_t page = 0; page < 2; ++page) {
    SetDrawPage(page);
    for (int plane = 0; plane < kPlaneCount; ++plane) std::memset(PlaneMemory(plane), 0, kPlaneBytes);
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
  const std::uint16_t offset = PixelOffset(x, y);
  const std::uint8_t mask = PixelMask(x);
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    std::uint8_t& byte = PlaneMemory(plane)[offset];
    byte = (colour >> plane & 1) ? static_cast<std::uint8_t>(byte | mask)
                                 : static_cast<std::uint8_t>(byte & ~mask);
  }
}

void PlaneScreen::OrPixel(std::int16_t x, std::int16_t y, std::uint8_t colour) {
  const std::uint16_t offset = PixelOffset(x, y);
  const std::uint8_t mask = PixelMask(x);
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    if (colour >> plane & 1) PlaneMemory(plane)[offset] |= mask;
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

void PlaneScreen::XorByteAllPlanes(std::uint16_t offset, std::uint8_t mask) {
  for (int plane = 0; plane < kPlaneCount; ++plane) PlaneMemory(plane)[offset] ^= mask;
}

void PlaneScreen::XorPixel(std::int16_t x, std::int16_t y) {
  XorByteAllPlanes(PixelOffset(x, y), PixelMask(x));
}

void PlaneScreen::XorVLine(std::int16_t y1, std::int16_t y2, std::int16_t x) {
  if (y1 > y2) std::swap(y1, y2);
  const std::uint8_t mask = PixelMask(x);
  const std::uint16_t last = PixelOffset(x, y2);
  for (std::uint32_t offset = PixelOffset(x, y1); offset <= last; offset += kPlaneRowBytes) {
    XorByteAllPlanes(static_cast<std::uint16_t>(offset), mask);
  }
}

void PlaneScreen::XorHLine(std::int16_t x1, std::int16_t x2, std::int16_t y) {
  if (x1 > x2) std::swap(x1, x2);
  const std::uint16_t firstByte = PixelOffset(x1, y);
  const std::uint16_t lastByte = PixelOffset(x2, y);
  // The run as byte masks: a partial first byte, whole bytes between, a partial last byte.
  const std::uint8_t headMask = static_cast<std::uint8_t>(0xFFu >> (x1 & 7));
  const std::uint8_t tailMask = static_cast<std::uint8_t>(0xFFu << (7 - (x2 & 7)));
  if (firstByte == lastByte) {
    XorByteAllPlanes(firstByte, static_cast<std::uint8_t>(headMask & tailMask));
    return;
  }
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    std::uint8_t* memory = PlaneMemory(plane);
    memory[firstByte] ^= headMask;
    for (std::uint16_t offset = firstByte + 1; offset < lastByte; ++offset) memory[offset] ^= 0xFF;
    memory[lastByte] ^= tailMask;
  }
}

void PlaneScreen::XorLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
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
  if (y2 - y1 >= 2) {
    XorVLine(static_cast<std::int16_t>(y1 + 1), static_cast<std::int16_t>(y2 - 1), x1);
    XorVLine(static_cast<std::int16_t>(y1 + 1), static_cast<std::int16_t>(y2 - 1), x2);
  }
}

void PlaneScreen::XorRectB(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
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
  const auto put = [&](std::int32_t x) {
    PutPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
             static_cast<std::uint8_t>(colour));
  };
  if (xb - xa < 8) {
    for (std::int32_t x = xa; x <= xb; ++x) put(x);
    return;
  }
  for (std::int32_t x = xa; x <= xa - xa % 8 + 7; ++x) put(x);
  const std::uint16_t rowStart = static_cast<std::uint16_t>(static_cast<std::uint16_t>(y) * kPlaneRowBytes);
  const std::int32_t firstWhole = xa / 8 + 1, endWhole = xb / 8;
  if (endWhole > firstWhole) {
    for (int plane = 0; plane < kPlaneCount; ++plane) {
      std::memset(PlaneMemory(plane) + rowStart + firstWhole, (colour >> plane & 1) ? 0xFF : 0x00,
                  static_cast<std::size_t>(endWhole - firstWhole));
    }
  }
  for (std::int32_t x = xb - xb % 8; x <= xb; ++x) put(x);
}

}  // namespace vanto
