// Drawing the decoded picture over the whole screen: pixel replication by the scale
// factors and error diffusion over eight neighbours with weights 5, 3 and 1 over 20.
#pragma once

#include <array>
#include <cstdint>

#include "lib/imagefile/image_file.h"
#include "lib/planescreen/plane_screen.h"
#include "view16/cluster.h"

namespace view16 {

inline constexpr int kErrorRowLength = pc98::kScreenWidth + 5;  // column x at entry x + 2

class PictureRenderer {
 public:
  PictureRenderer(vanto::SamplePlanes planes, std::uint16_t width, std::uint16_t height,
                  const ClusteredPalette& colours, vanto::PlaneScreen& screen)
      : planes_(planes), width_(width), height_(height), colours_(colours), screen_(screen) {}

  // Draws all 400 rows; scaleX and scaleY are 640 div width and 400 div height.
  void RenderPicture(std::int16_t scaleX, std::int16_t scaleY);

  void FetchSourceRow();
  // The source row spread over the 640 screen columns by scaleX, for DiffuseRow.
  void ExpandSourceRow(std::int16_t scaleX);
  // DiffusePixel for every column of screen row y from the expanded source row, with the
  // neighbours' errors carried in registers from column to column: the same result as 640
  // DiffusePixel calls.
  void DiffuseRow(std::int16_t y);
  // Inline: called for every pixel of the screen.
  void DiffusePixel(std::int16_t x, std::int16_t y, std::int16_t sRed, std::int16_t sGreen,
                    std::int16_t sBlue) {
    const int e = x + 2;
    const int qRed = QuantisedComponent(errorRows[0], e, sRed);
    const int qGreen = QuantisedComponent(errorRows[1], e, sGreen);
    const int qBlue = QuantisedComponent(errorRows[2], e, sBlue);
    const std::uint8_t k = colours_.nearestColourTable[CellIndex(qRed, qGreen, qBlue)];
    screen_.OrPixel(x, y, k);
    const pc98::PaletteLevels chosen = colours_.palette[k];
    errorRows[0][2][e] = static_cast<std::int16_t>(sRed - 2 * chosen.red);
    errorRows[1][2][e] = static_cast<std::int16_t>(sGreen - 2 * chosen.green);
    errorRows[2][2][e] = static_cast<std::int16_t>(sBlue - 2 * chosen.blue);
  }
  void ShiftErrorRows();

  // Error rows by channel (red, green, blue) and row (0: two above, 1: above, 2: current).
  std::array<std::array<std::array<std::int16_t, kErrorRowLength>, 3>, 3> errorRows{};
  std::array<std::array<std::uint8_t, pc98::kScreenWidth>, 3> sourceRow{};
  std::uint16_t planeCursor = 0;

 private:
  using ErrorRows = std::array<std::array<std::int16_t, kErrorRowLength>, 3>;

  // The sample corrected by its neighbours' errors (weights 5, 3, 1 over 20), halved and
  // limited to 0..15. Every value stays within 16 bits (|sum| <= 20 * 31), so int
  // arithmetic gives the 16-bit results; division truncates toward zero.
  static int QuantisedComponent(const ErrorRows& rows, int e, int sample) {
    const auto& e0 = rows[0];
    const auto& e1 = rows[1];
    const auto& e2 = rows[2];
    const int sum = 5 * e1[e] + 3 * (e1[e - 1] + e1[e + 1] + e2[e - 1] + e0[e]) + e0[e - 1] +
                    e0[e + 1] + e2[e - 2];
    const int q = (sample + sum / 20) / 2;
    return q < 0 ? 0 : (q > 15 ? 15 : q);
  }

  // For every cell, the entry the nearest-colour table chooses and twice its components,
  // in one word, so that a pixel's errors wait for a single table read.
  struct ChosenLevels {
    std::uint8_t index, twiceRed, twiceGreen, twiceBlue;
  };
  std::array<ChosenLevels, kCellCount> chosenLevels_{};

  std::array<std::array<std::int16_t, pc98::kScreenWidth>, 3> expandedRow_{};
  std::array<std::array<int, pc98::kScreenWidth>, 3> sampleOffset_{};  // into the quantise table

  vanto::SamplePlanes planes_;
  std::uint16_t width_;
  std::uint16_t height_;
  const ClusteredPalette& colours_;
  vanto::PlaneScreen& screen_;
};

}  // namespace view16
