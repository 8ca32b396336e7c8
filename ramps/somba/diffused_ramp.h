// somba's vertical ramp between two palette entries: interpolated per row on squared
// levels in 1/1024-level steps, drawn with the entries between the two numbers by error
// diffusion.
#pragma once

#include <array>
#include <cstdint>

#include "lib/planescreen/plane_screen.h"

namespace somba {

inline constexpr std::int32_t kFineLevel = 1024;  // one palette level in fine levels

// T: a fine level on the squared scale, 15,360 x (a / 15 / 1024)^2, rounded half away from 0.
std::int32_t SquaredLevel(std::int32_t fine);
// U: back from the squared scale, 15,360 x sqrt(t / 15 / 1024), rounded half away from 0.
std::int32_t LevelFromSquared(std::int32_t squared);

class DiffusedRamp {
 public:
  DiffusedRamp(const vanto::Palette16& palette, vanto::PlaneScreen& screen)
      : palette_(palette), screen_(screen) {}

  // Fills the rectangle with corners (x1, y1), (x2, y2), given in any order, from the
  // colour of entry `start` at row y1 toward that of entry `end` at the opposite row, using
  // only the entries from min(start, end) to max(start, end) (both 0..15). A rectangle of
  // no width or no height draws nothing.
  void DrawRamp(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                std::int16_t start, std::int16_t end);

 private:
  static constexpr int kChannels = 3;                           // red, green, blue
  static constexpr int kErrorColumns = pc98::kScreenWidth + 1;  // one spare, never applied
  static constexpr int kLevels = 16;

  // Errors owed to a column in the row being drawn and in the next one.
  struct OwedError {
    std::int32_t current;
    std::int32_t next;
  };
  static_assert(sizeof(OwedError) == 8);

  using Levels = std::array<std::int32_t, kChannels>;

  std::uint8_t Level(int entry, int channel) const;
  // The entry of `lowest`..`highest` nearest to the wanted levels, green weighted 36, red 9,
  // blue 1; ties go to the lower number.
  std::uint8_t NearestEntry(const Levels& wanted) const;
  void PrepareNearestTable();
  void DrawPixel(std::int16_t x, std::int16_t y, const Levels& target);
  void ShiftErrors();

  const vanto::Palette16& palette_;
  vanto::PlaneScreen& screen_;
  std::array<std::array<OwedError, kErrorColumns>, kChannels> errors_{};
  int lowest_ = 0, highest_ = 0;
  // NearestEntry for every wanted level triple within 0..15, red * 256 + green * 16 + blue.
  std::array<std::uint8_t, kLevels * kLevels * kLevels> nearest_{};
};

}  // namespace somba
