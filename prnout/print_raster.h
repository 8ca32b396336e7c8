// The print raster: the picture enlarged by whole factors to 1,280 x 1,200 dots, each dot
// of each ink decided by an 8 x 8 ordered dither and gathered into bands of 24 rows.
#pragma once

#include <array>
#include <cstdint>

#include "lib/imagefile/image_file.h"
#include "prnout/band_buffer.h"
#include "prnout/printer_protocol.h"

namespace prnout {

inline constexpr int kInkLevelEntries = 32;  // one per 5-bit sample
using InkLevelTable = std::array<std::uint8_t, kInkLevelEntries>;

// The ink level of each 5-bit ink amount k: Trunc(31 * (k / 31) ^ 1.0), the power taken as
// Exp(Ln(k / 31)) in 6-byte reals. That is k, except for 1, 6, 11, 13 and 26, where the
// power comes out just below k / 31.
inline constexpr InkLevelTable kInkLevels = {0,  0,  2,  3,  4,  5,  5,  7,  8,  9,  10,
                                             10, 12, 12, 14, 15, 16, 17, 18, 19, 20, 21,
                                             22, 23, 24, 25, 25, 27, 28, 29, 30, 31};

struct InkLevelTables {
  InkLevelTable yellow;
  InkLevelTable magenta;
  InkLevelTable cyan;
};

void BuildInkLevelTable(InkLevelTables& tables);

// The ordered dither, DitherMatrix[u][v] with u = x mod 8 and v = y mod 8. The values 0 to
// 60 occur once each and 61 three times.
inline constexpr std::array<std::array<std::int16_t, 8>, 8> DitherMatrix = {{
    {13, 23, 51, 54, 52, 45, 21, 11},
    {33, 49, 40, 26, 24, 38, 47, 31},
    {61, 42, 18, 6, 4, 16, 36, 59},
    {56, 28, 8, 0, 2, 14, 34, 61},
    {53, 44, 20, 10, 12, 22, 50, 55},
    {25, 39, 46, 30, 32, 48, 41, 27},
    {5, 17, 37, 58, 60, 43, 19, 7},
    {3, 15, 35, 61, 57, 29, 9, 1},
}};

inline constexpr std::uint16_t kMaxPrintWidth = kRasterColumns;
inline constexpr std::uint16_t kMaxPrintHeight = kRasterRows;

// Whether the raster can hold the picture: both sides from 1 to 1,280 x 1,200 and at most
// 64,000 samples a plane.
bool FitsPrintRaster(std::uint16_t width, std::uint16_t height);

// How many raster columns and rows one sample covers: 1280 div width, 1200 div height.
struct PrintScale {
  std::int16_t scaleX;
  std::int16_t scaleY;
};
PrintScale ScaleFactors(std::uint16_t width, std::uint16_t height);

class PrintRaster {
 public:
  // `planes` hold a decoded picture that fits the raster.
  PrintRaster(const vanto::SamplePlanes& planes, std::uint16_t width, std::uint16_t height,
              PrintScale scale, const InkLevelTables& inkLevels);

  // Renders all 1,200 raster rows and sends a band after every 24th.
  void PrintPicture(PrinterProtocol& printer);

  // The next source row into sourceRow, and the ink level under every raster column. Once
  // the picture's rows are used up, a row of white (31) in every plane.
  void FetchSourceRow();
  // Every column word of every ink one row on: shifted right by one bit.
  void ShiftBandColumns();
  // The dots of raster row y at every column x, set at the newest row's bit: a dot of an
  // ink where DitherMatrix div 2, in that ink's orientation at (x mod 8, y mod 8), is below
  // the ink's level for the sample at x div scaleX of the source row.
  void PlaceDots(int y);

 private:
  // The inks that can get a dot, and the sample plane that decides each. The black pass
  // has level 0, below every threshold, and never gets one.
  static constexpr int kColourInks = 3;
  static constexpr int kRedPlane = 0, kGreenPlane = 1, kBluePlane = 2;
  // Yellow absorbs blue, magenta green and cyan red.
  static constexpr int kInkSample[kColourInks] = {kBluePlane, kGreenPlane, kRedPlane};
  using RasterRow = std::array<std::uint8_t, kRasterColumns>;

  vanto::SamplePlanes planes_;
  std::uint16_t width_;
  std::uint32_t planeSamples_;  // width * height
  PrintScale scale_;
  std::array<InkLevelTable, kColourInks> inkLevels_;
  std::uint16_t planeCursor_ = 0;
  // Red, green and blue; entries from `width` on stay white, for the raster columns that a
  // width not dividing 1,280 leaves beyond the picture.
  std::array<std::array<std::uint8_t, kRasterColumns>, 3> sourceRow_;
  std::array<std::uint16_t, kRasterColumns> sourceColumn_;  // x div scaleX
  // The level of each colour ink at each raster column of the row in use.
  std::array<RasterRow, kColourInks> columnLevel_;
  // DitherMatrix div 2 in each colour ink's orientation, by y mod 8, at every column.
  std::array<std::array<RasterRow, 8>, kColourInks> rowThreshold_;
  BandBuffer band_;
};

}  // namespace prnout
