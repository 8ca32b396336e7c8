// What the tests expect of the two ramp tools that dither by palette number, written from
// the rules rather than from the tools' code: their prompts and the 4 x 4 ordered dither.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

namespace vantotest {

inline const std::string kRampPrompts =
    "グラデーション開始パレット番号：\nグラデーション終了パレット番号：\n";

// The 4 x 4 thresholds by row y mod 4 and column x mod 4.
inline constexpr int kRampThreshold[4][4] = {
    {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// A ramp value in sixteenths at (x, y): plus the threshold, an unsigned shift by 4, at most 15.
inline std::uint8_t Dithered(std::int64_t sixteenths, int x, int y) {
  const std::uint32_t sum = static_cast<std::uint32_t>(sixteenths + kRampThreshold[y % 4][x % 4]);
  return static_cast<std::uint8_t>(std::min<std::uint32_t>(sum >> 4, 15));
}

}  // namespace vantotest
