// The virtual colour dot printer of pc98 printout: a captured printer byte stream turned
// into the page it prints, one colour code per dot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/host/result.h"

namespace pc98tool {

inline constexpr int kPageColumns = 1280;   // dots across the printed width
inline constexpr int kPageMinRows = 1200;   // the page of one picture
inline constexpr int kLineFeedRows = 24;    // ESC "T16": a line feed of 16/120 inch
inline constexpr int kPageMaxRows = 65520;  // 2,730 lines; a longer page is refused
static_assert(kPageMaxRows % kLineFeedRows == 0);

// A dot's colour as the printer's colour digits number them: bit 0 blue, bit 1 red, bit 2
// green. The paper is white and each ink takes away what it absorbs.
namespace DotColour {
inline constexpr std::uint8_t Black = 0;
inline constexpr std::uint8_t Blue = 1;
inline constexpr std::uint8_t Red = 2;
inline constexpr std::uint8_t Magenta = 3;
inline constexpr std::uint8_t Green = 4;
inline constexpr std::uint8_t Cyan = 5;
inline constexpr std::uint8_t Yellow = 6;
inline constexpr std::uint8_t White = 7;
}  // namespace DotColour
inline constexpr int kDotColours = 8;

struct PrintedPage {
  int rows = kPageMinRows;
  std::vector<std::uint8_t> dots =  // row by row, kPageColumns a row
      std::vector<std::uint8_t>(std::size_t{kPageColumns} * kPageMinRows, DotColour::White);

  std::uint8_t At(int x, int y) const {
    return dots[static_cast<std::size_t>(y) * kPageColumns + static_cast<std::size_t>(x)];
  }
};

// How far a stream went. A stream cut off inside a command (a capture of a program that
// was interrupted) prints everything before the cut, whole columns of a bit image
// included, and says where it ended.
struct PrintedStream {
  bool complete = true;
  std::string ending;  // when not complete: "the stream ends at offset N inside ..."
};

// Prints `stream` on fresh paper. It understands ESC "M", SUB "C", SUB "G" and ESC "T16"
// (set-up), ESC "C" and a digit 0-7 (the ink), ESC "J" and four digits n followed by n
// columns of three bytes (a 24-dot bit image at the print head, which then stands after
// it), CR (head to the left edge) and LF (paper on by 24 dot rows). A bit image's bytes
// hold its rows 0-7, 8-15 and 16-23, bit 0 the top row of each; every dot ANDs the paper
// with its ink's colour code. The page begins at the line of the first bit image and has
// at least 1,200 rows. Anything else is refused with a line that names the byte offset.
host::Result<PrintedStream> RenderPrinterStream(std::span<const std::uint8_t> stream,
                                                PrintedPage& page);

}  // namespace pc98tool
