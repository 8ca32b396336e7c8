// Error-diffusion renderer of view16.
#include "view16/render.h"

#include <algorithm>
#include <cstring>

namespace view16 {

void PictureRenderer::RenderPicture(std::int16_t scaleX, std::int16_t scaleY) {
  for (int cell = 0; cell < kCellCount; ++cell) {
    const std::uint8_t k = colours_.nearestColourTable[cell];
    const pc98::PaletteLevels& chosen = colours_.palette[k];
    chosenLevels_[cell] = {k, static_cast<std::uint8_t>(2 * chosen.red),
                           static_cast<std::uint8_t>(2 * chosen.green),
                           static_cast<std::uint8_t>(2 * chosen.blue)};
  }
  for (std::int16_t y = 0; y < pc98::kScreenHeight; ++y) {
    if (y % scaleY == 0) {
      FetchSourceRow();
      ExpandSourceRow(scaleX);
    }
    DiffuseRow(y);
    ShiftErrorRows();
  }
  screen_.Present();
}

namespace {

// A pixel's weighted error sum S lies within +-20 * 31, since every error lies within
// -30..31 and the weights add up to 20.
constexpr int kSumLimit = 20 * 31;
constexpr int kSumRange = 2 * kSumLimit + 1;

// The quantised component for every sample and every sum: (sample + S div 20) div 2,
// limited to 0..15, with divisions that truncate toward zero. Indexed by
// sample * kSumRange + S + kSumLimit.
constexpr std::array<std::uint8_t, 32 * kSumRange> MakeQuantiseTable() {
  std::array<std::uint8_t, 32 * kSumRange> table{};
  for (int sample = 0; sample < 32; ++sample) {
    for (int sum = -kSumLimit; sum <= kSumLimit; ++sum) {
      const int q = (sample + sum / 20) / 2;
      table[static_cast<std::size_t>(sample * kSumRange + sum + kSumLimit)] =
          static_cast<std::uint8_t>(q < 0 ? 0 : (q > 15 ? 15 : q));
    }
  }
  return table;
}
constexpr std::array<std::uint8_t, 32 * kSumRange> kQuantise = MakeQuantiseTable();

}  // namespace

void PictureRenderer::ExpandSourceRow(std::int16_t scaleX) {
  for (int channel = 0; channel < 3; ++channel) {
    int i = 0, repeat = 0;  // i = x div scaleX, counted rather than divided
    for (int x = 0; x < pc98::kScreenWidth; ++x) {
      const int sample = sourceRow[channel][i];
      expandedRow_[channel][x] = static_cast<std::int16_t>(sample);
      sampleOffset_[channel][x] = sample * kSumRange + kSumLimit;
      if (++repeat == scaleX) {
        repeat = 0;
        ++i;
      }
    }
  }
}

void PictureRenderer::DiffuseRow(std::int16_t y) {
  // The part of each pixel's sum that comes from the two rows above is known before the
  // row starts; it is added up for the whole row first, together with the pixel's sample
  // as an offset into kQuantise. Only the two errors to the left are then added pixel by
  // pixel, and they stay in registers.
  std::array<std::array<int, pc98::kScreenWidth>, 3> base;
  for (int channel = 0; channel < 3; ++channel) {
    const auto& e0 = errorRows[channel][0];
    const auto& e1 = errorRows[channel][1];
    const auto& offset = sampleOffset_[channel];
    for (int x = 0; x < pc98::kScreenWidth; ++x) {
      const int e = x + 2;
      base[channel][x] =
          5 * e1[e] + 3 * (e1[e - 1] + e1[e + 1] + e0[e]) + e0[e - 1] + e0[e + 1] + offset[x];
    }
  }
  const auto& samples = expandedRow_;
  auto& redErrors = errorRows[0][2];
  auto& greenErrors = errorRows[1][2];
  auto& blueErrors = errorRows[2][2];
  // The errors of the two pixels to the left (columns -1 and -2 hold 0).
  int red1 = 0, red2 = 0, green1 = 0, green2 = 0, blue1 = 0, blue2 = 0;
  std::array<std::uint8_t, pc98::kScreenWidth> indices;
  for (int x = 0; x < pc98::kScreenWidth; ++x) {
    const int qRed = kQuantise[static_cast<std::size_t>(base[0][x] + 3 * red1 + red2)];
    const int qGreen = kQuantise[static_cast<std::size_t>(base[1][x] + 3 * green1 + green2)];
    const int qBlue = kQuantise[static_cast<std::size_t>(base[2][x] + 3 * blue1 + blue2)];
    const int cell = CellIndex(qRed, qGreen, qBlue);
    const ChosenLevels chosen = chosenLevels_[cell];
    indices[x] = chosen.index;
    red2 = red1;
    green2 = green1;
    blue2 = blue1;
    red1 = samples[0][x] - chosen.twiceRed;
    green1 = samples[1][x] - chosen.twiceGreen;
    blue1 = samples[2][x] - chosen.twiceBlue;
    redErrors[x + 2] = static_cast<std::int16_t>(red1);
    greenErrors[x + 2] = static_cast<std::int16_t>(green1);
    blueErrors[x + 2] = static_cast<std::int16_t>(blue1);
  }
  for (std::int16_t x = 0; x < pc98::kScreenWidth; x += 8) screen_.OrPixels8(x, y, &indices[x]);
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

void PictureRenderer::ShiftErrorRows() {
  for (auto& channel : errorRows) {
    channel[0] = channel[1];
    channel[1] = channel[2];
    channel[2].fill(0);
  }
}

}  // namespace view16
