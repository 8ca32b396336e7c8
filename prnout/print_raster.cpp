// Rendering the print raster.
#include "prnout/print_raster.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace prnout {

// Turns decoded sample planes into bands of yellow, magenta and cyan dots. The PrintRaster
// constructor works out the source column and the dither thresholds of every raster column once;
// PrintPicture then goes down the rows, fetching a source row when the scale calls for one,
// shifting the band, placing the new dots and sending each full band. The size must pass
// FitsPrintRaster before ScaleFactors or the constructor is used.
void BuildInkLevelTable(InkLevelTables& tables) {
  tables.yellow = kInkLevels;
  tables.magenta = kInkLevels;
  tables.cyan = kInkLevels;
}

bool FitsPrintRaster(std::uint16_t width, std::uint16_t height) {
  // The side limits keep both scale factors at 1 or more: a width of 1281 would give 1280 / 1281 =
  // 0, and the constructor divides by scaleX.
  return vanto::FitsSamplePlanes(width, height) && width <= kMaxPrintWidth &&
         height <= kMaxPrintHeight;
}

PrintScale ScaleFactors(std::uint16_t width, std::uint16_t height) {
  assert(FitsPrintRaster(width, height));
  return {static_cast<std::int16_t>(kRasterColumns / width),
          static_cast<std::int16_t>(kRasterRows / height)};
}

PrintRaster::PrintRaster(const vanto::SamplePlanes& planes, std::uint16_t width,
                         std::uint16_t height, PrintScale scale, const InkLevelTables& inkLevels)
    : planes_(planes),
      width_(width),
      planeSamples_(std::uint32_t{width} * height),
      scale_(scale),
      inkLevels_{inkLevels.yellow, inkLevels.magenta, inkLevels.cyan} {
  assert(FitsPrintRaster(width, height));
  for (auto& row : sourceRow_)
    row.fill(vanto::kSampleMax);
  // x div scaleX is at most 1279, so every column has a sourceRow entry.
  for (int x = 0; x < kRasterColumns; ++x) {
    sourceColumn_[x] = static_cast<std::uint16_t>(x / scale.scaleX);
  }
  // The inks take the matrix in mirror orientations (black's would be (7 - u, v)), so
  // that their dot patterns do not coincide.
  const auto half = [](std::int16_t entry) { return static_cast<std::uint8_t>(entry / 2); };
  for (int v = 0; v < 8; ++v) {
    for (int x = 0; x < kRasterColumns; ++x) {
      const int u = x % 8;
      // Halving turns the entries 0 to 61 into 0 to 30, so level 31 passes every threshold and
      // level 0 passes none.
      rowThreshold_[static_cast<int>(Ink::Yellow)][v][x] = half(DitherMatrix[u][v]);
      rowThreshold_[static_cast<int>(Ink::Magenta)][v][x] = half(DitherMatrix[u][7 - v]);
      rowThreshold_[static_cast<int>(Ink::Cyan)][v][x] = half(DitherMatrix[7 - u][7 - v]);
    }
  }
}

void PrintRaster::FetchSourceRow() {
  if (planeCursor_ >= planeSamples_) {
    // Only the first width_ entries were overwritten by earlier rows. A height of 500 gives scaleY
    // 2, so raster rows 1000 to 1199 come here.
    for (auto& row : sourceRow_)
      std::fill_n(row.begin(), width_, vanto::kSampleMax);
  } else {
    for (int colour = 0; colour < 3; ++colour) {
      std::memcpy(sourceRow_[colour].data(), planes_.plane[colour] + planeCursor_, width_);
    }
    // Cannot wrap in 16 bits, as it stops at planeSamples_, which is at most 64,000.
    planeCursor_ = static_cast<std::uint16_t>(planeCursor_ + width_);
  }
  // Full intensity (31) wants no ink, intensity 0 ink on every dot.
  for (int ink = 0; ink < kColourInks; ++ink) {
    const std::uint8_t* samples = sourceRow_[kInkSample[ink]].data();
    for (int x = 0; x < kRasterColumns; ++x) {
      columnLevel_[ink][x] = inkLevels_[ink][vanto::kSampleMax - samples[sourceColumn_[x]]];
    }
  }
}

void PrintRaster::ShiftBandColumns() {
  for (auto& ink : band_.columns) {
    for (std::uint32_t& column : ink)
      column >>= 1;
  }
}

void PrintRaster::PlaceDots(int y) {
  for (int ink = 0; ink < kColourInks; ++ink) {
    const RasterRow& threshold = rowThreshold_[ink][y % 8];
    const RasterRow& level = columnLevel_[ink];
    std::array<std::uint32_t, kRasterColumns>& columns = band_.columns[ink];
    // No branch: the whole row is one pass of compares.
    for (int x = 0; x < kRasterColumns; ++x) {
      columns[x] |= std::uint32_t{threshold[x] < level[x]} << kNewestRowBit;
    }
  }
}

void PrintRaster::PrintPicture(PrinterProtocol& printer) {
  for (int y = 0; y < kRasterRows; ++y) {
    if (y % scale_.scaleY == 0) FetchSourceRow();
    // The band is not cleared after sending: the next 24 shifts push its old bits, 0 to 23, out of
    // the word.
    ShiftBandColumns();
    PlaceDots(y);
    if (y % kBandRows == kBandRows - 1) printer.SendBand(band_);
  }
}

}  // namespace prnout
