// Error-diffusion renderer of view16.
#include "view16/render.h"

#include <algorithm>
#include <cstring>

namespace view16 {

void PictureRenderer::RenderPicture(std::int16_t scaleX, std::int16_t scaleY) {
  for (std::int16_t y = 0; y < pc98::kScreenHeight; ++y) {
    if (y % scaleY == 0) FetchSourceRow();
    for (std::int16_t x = 0; x < pc98::kScreenWidth; ++x) {
      const int i = x / scaleX;
      DiffusePixel(x, y, sourceRow[0][i], sourceRow[1][i], sourceRow[2][i]);
    }
    ShiftErrorRows();
  }
  screen_.Present();
}

void PictureRenderer::FetchSourceRow() {
  const std::uint32_t end = std::uint32_t{planeCursor} + width_;
  // Screen rows below the picture's last row are drawn from sample 0: the planes hold
  // nothing there, and reading on would leave the decoded picture.
  if (end > std::uint32_t{width_} * height_) {
    for (auto& row : sourceRow) std::fill_n(row.begin(), width_, 0);
  } else {
    for (int channel = 0; channel < 3; ++channel) {
      std::memcpy(sourceRow[channel].data(), planes_.plane[channel] + planeCursor, width_);
    }
  }
  planeCursor = static_cast<std::uint16_t>(planeCursor + width_);
}

void PictureRenderer::DiffusePixel(std::int16_t x, std::int16_t y, std::int16_t sRed,
                                   std::int16_t sGreen, std::int16_t sBlue) {
  const int e = x + 2;
  const std::int16_t samples[3] = {sRed, sGreen, sBlue};
  int q[3];
  for (int channel = 0; channel < 3; ++channel) {
    const auto& e0 = errorRows[channel][0];
    const auto& e1 = errorRows[channel][1];
    const auto& e2 = errorRows[channel][2];
    const std::int16_t sum = static_cast<std::int16_t>(
        5 * e1[e] + 3 * (e1[e - 1] + e1[e + 1] + e2[e - 1] + e0[e]) + e0[e - 1] + e0[e + 1] +
        e2[e - 2]);
    const std::int16_t corrected = static_cast<std::int16_t>(samples[channel] + sum / 20);
    q[channel] = std::clamp(corrected / 2, 0, 15);
  }
  const std::uint8_t k = colours_.nearestColourTable[CellIndex(q[0], q[1], q[2])];
  screen_.OrPixel(x, y, k);
  const pc98::PaletteLevels& chosen = colours_.palette[k];
  errorRows[0][2][e] = static_cast<std::int16_t>(sRed - 2 * chosen.red);
  errorRows[1][2][e] = static_cast<std::int16_t>(sGreen - 2 * chosen.green);
  errorRows[2][2][e] = static_cast<std::int16_t>(sBlue - 2 * chosen.blue);
}

void PictureRenderer::ShiftErrorRows() {
  for (auto& channel : errorRows) {
    channel[0] = channel[1];
    channel[1] = channel[2];
    channel[2].fill(0);
  }
}

}  // namespace view16
