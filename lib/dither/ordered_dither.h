// The 4 x 4 ordered dither of the index ramps (dithramp, fillramp): a value in sixteenths
// of a palette step becomes a palette number by the threshold of its screen position.
#pragma once

#include <array>
#include <cstdint>

namespace vanto {

inline constexpr std::int32_t kSixteenths = 16;  // one palette step
inline constexpr std::uint32_t kHighestIndex = 15;

// Thresholds by (y mod 4) * 4 + (x mod 4): the 4 x 4 Bayer matrix.
inline constexpr std::array<std::uint8_t, 16> kDitherMatrix = {
    0,  8,  2,  10,  // y mod 4 = 0
    12, 4,  14, 6,   // 1
    3,  11, 1,  9,   // 2
    15, 7,  13, 5,   // 3
};

// The palette number of `value` sixteenths at (x, y) (both non-negative): value plus the
// threshold, shifted right by 4 as an unsigned 32-bit number, at most 15. A negative sum
// becomes a huge unsigned number and so 15 too.
inline std::uint8_t DitheredIndex(std::int32_t value, std::int32_t x, std::int32_t y) {
  const std::uint32_t sum =
      static_cast<std::uint32_t>(value) + kDitherMatrix[(y & 3) * 4 + (x & 3)];
  const std::uint32_t index = sum >> 4;
  return static_cast<std::uint8_t>(index > kHighestIndex ? kHighestIndex : index);
}

// 32-bit arithmetic that wraps as the old machine's did, for answers of any size.
inline std::int32_t Wrap32(std::int64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

}  // namespace vanto
