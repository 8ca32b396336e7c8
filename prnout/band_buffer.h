// The band of 24 dot rows that prnout gathers for each ink before it goes to the printer.
#pragma once

#include <array>
#include <cstdint>

namespace prnout {

inline constexpr int kRasterColumns = 1280;  // dot columns of the printed page
inline constexpr int kRasterRows = 1200;     // dot rows of the printed page
inline constexpr int kBandRows = 24;         // dot rows per pass of the print head
static_assert(kRasterRows % kBandRows == 0, "the page is a whole number of bands");

// The inks in the order of their passes.
enum class Ink : std::uint8_t { Yellow, Magenta, Cyan, Black };
inline constexpr int kInkCount = 4;

// A row's dot enters its column word at this bit; the shift before each row moves the
// earlier rows one bit lower, so after a band's 24 rows its first row sits at bit 0 and
// its last at bit 23.
inline constexpr int kNewestRowBit = kBandRows - 1;

struct BandBuffer {
  // columns[ink][x]: the dots of raster column x, one bit per row of the band.
  std::array<std::array<std::uint32_t, kRasterColumns>, kInkCount> columns{};
};
static_assert(sizeof(BandBuffer) == kInkCount * kRasterColumns * 4);

}  // namespace prnout
