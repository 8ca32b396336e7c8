// The ramp rows, the nearest-entry choice and the diffusion of each pixel's error.
#include "ramps/somba/diffused_ramp.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

namespace somba {

// Draws a vertical ramp row by row. DrawRamp orders the corners, clears the owed errors and
// tabulates the nearest entries for the chosen range; each row's target is then interpolated on
// the squared scale and passed to DrawPixel from left to right. DrawPixel depends on lowest_,
// highest_ and nearest_ being set for this ramp and leaves its error in errors_ for the pixels to
// the right and below. ShiftErrors must follow each row, or the next one would not receive what it
// is owed.
std::int32_t SquaredLevel(std::int32_t fine) {
  const double fraction = fine / 15.0 / 1024.0;
  return static_cast<std::int32_t>(std::round(15360.0 * fraction * fraction));
}

std::int32_t LevelFromSquared(std::int32_t squared) {
  return static_cast<std::int32_t>(std::round(15360.0 * std::sqrt(squared / 15.0 / 1024.0)));
}

std::uint8_t DiffusedRamp::Level(int entry, int channel) const {
  const pc98::PaletteLevels& levels = palette_[entry];
  return channel == 0 ? levels.red : channel == 1 ? levels.green : levels.blue;
}

std::uint8_t DiffusedRamp::NearestEntry(const Levels& wanted) const {
  std::int32_t best = 0;
  int chosen = lowest_;
  for (int i = lowest_; i <= highest_; ++i) {
    const std::int32_t red = wanted[0] - Level(i, 0);
    const std::int32_t green = wanted[1] - Level(i, 1);
    const std::int32_t blue = wanted[2] - Level(i, 2);
    const std::int32_t distance = 36 * green * green + 9 * red * red + blue * blue;
    // The first entry always sets `best`, so its initial 0 is never compared; the strict < then
    // keeps the lower number on a tie.
    if (i == lowest_ || distance < best) {
      best = distance;
      chosen = i;
    }
  }
  return static_cast<std::uint8_t>(chosen);
}

void DiffusedRamp::PrepareNearestTable() {
  for (int red = 0; red < kLevels; ++red) {
    for (int green = 0; green < kLevels; ++green) {
      for (int blue = 0; blue < kLevels; ++blue) {
        nearest_[(red * kLevels + green) * kLevels + blue] = NearestEntry({red, green, blue});
      }
    }
  }
}

void DiffusedRamp::DrawRamp(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                            std::int16_t start, std::int16_t end) {
  assert(start >= 0 && start < kLevels && end >= 0 && end < kLevels);
  if (y1 == y2 || x1 == x2) return;
  if (x2 < x1) std::swap(x1, x2);
  // The start colour belongs to the anchor's row, wherever that ends up.
  if (y2 < y1) {
    std::swap(y1, y2);
    std::swap(start, end);
  }
  for (auto& channel : errors_) {
    for (int x = 0; x < pc98::kScreenWidth; ++x)
      channel[x] = {0, 0};
  }
  lowest_ = std::min(start, end);
  highest_ = std::max(start, end);
  // The table depends on the entry range, so it is rebuilt for each ramp once lowest_ and highest_
  // are set.
  PrepareNearestTable();

  Levels from{}, span{};
  for (int k = 0; k < kChannels; ++k) {
    from[k] = SquaredLevel(Level(start, k) * kFineLevel);
    span[k] = SquaredLevel(Level(end, k) * kFineLevel) - from[k];
  }
  // The last row gets (h - 1) / h of the way: the end colour itself is never reached.
  const std::int32_t height = y2 - y1 + 1;
  for (std::int32_t y = y1; y <= y2; ++y) {
    Levels target;
    for (int k = 0; k < kChannels; ++k) {
      // From level 0 to 15 over 4 rows, the second row has 15360 / 4 = 3840 on the squared scale,
      // which gives 7680, or level 7.5.
      target[k] = LevelFromSquared(from[k] + (y - y1) * span[k] / height);
    }
    for (std::int32_t x = x1; x <= x2; ++x) {
      DrawPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), target);
    }
    ShiftErrors();
  }
  screen_.Present();
}

void DiffusedRamp::DrawPixel(std::int16_t x, std::int16_t y, const Levels& target) {
  Levels value, wanted;
  bool inTable = true;
  for (int k = 0; k < kChannels; ++k) {
    // Only half of the error owed to the pixel is applied.
    value[k] = target[k] + errors_[k][x].current / 2;
    // Division truncates toward zero: -500 still gives level 0 and uses the table, while -1024
    // gives -1 and needs the direct search.
    wanted[k] = value[k] / kFineLevel;
    inTable = inTable && wanted[k] >= 0 && wanted[k] < kLevels;
  }
  const std::uint8_t entry = inTable
                                 ? nearest_[(wanted[0] * kLevels + wanted[1]) * kLevels + wanted[2]]
                                 : NearestEntry(wanted);
  screen_.PutPixel(x, y, entry);
  for (int k = 0; k < kChannels; ++k) {
    // Each share is truncated on its own; what the truncation drops is lost.
    const std::int32_t error = value[k] - Level(entry, k) * kFineLevel;
    // An error of 100 gives 37 to the right, 37 below and 25 diagonally, so 1 is dropped.
    errors_[k][x + 1].current += error * 3 / 8;
    errors_[k][x].next += error * 3 / 8;
    errors_[k][x + 1].next += error * 2 / 8;
  }
}

void DiffusedRamp::ShiftErrors() {
  for (auto& channel : errors_) {
    for (int x = 0; x < pc98::kScreenWidth; ++x)
      channel[x] = {channel[x].next, 0};
  }
}

}  // namespace somba
