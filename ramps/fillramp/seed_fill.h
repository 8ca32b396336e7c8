// fillramp's region: the 4-connected scanline seed fill that finds all pixels of the seed's
// colour connected to it, paints them in the marker colour and marks them in a mask.
#pragma once

#include <array>
#include <cstdint>

#include "lib/planescreen/plane_screen.h"
#include "ramps/fillramp/direction.h"

namespace fillramp {

// One bit per screen pixel in 80 byte-columns of 400 bytes: pixel (x, y) is bit x mod 8,
// counted from the least significant bit, of byte (x div 8) * 400 + y.
class RegionMask {
 public:
  static constexpr int kColumnBytes = pc98::kScreenHeight;
  static constexpr std::size_t kBytes = pc98::kPlaneRowBytes * kColumnBytes;

  void Clear() { bits_.fill(0); }
  bool Contains(std::int32_t x, std::int32_t y) const {
    return (bits_[Byte(x, y)] >> (x & 7) & 1) != 0;
  }
  // The mask bits of pixels 8 * column .. 8 * column + 7 of row y, pixel 8 * column in bit 0.
  std::uint8_t Bits(std::int32_t column, std::int32_t y) const {
    return bits_[static_cast<std::size_t>(column) * kColumnBytes + static_cast<std::size_t>(y)];
  }
  // Marks the pixels xs..xe (xs <= xe) of row y, the whole bytes between the two ends at once.
  void MarkSpan(std::int32_t xs, std::int32_t xe, std::int32_t y);

 private:
  static std::size_t Byte(std::int32_t x, std::int32_t y) {
    return static_cast<std::size_t>(x >> 3) * kColumnBytes + static_cast<std::size_t>(y);
  }
  std::array<std::uint8_t, kBytes> bits_{};
};
static_assert(RegionMask::kBytes == 32000);

// The region's bounding box and its smallest and largest projection.
struct RegionExtents {
  std::int32_t minX, maxX, minY, maxY;
  std::int32_t minP, maxP;
};

enum class FillResult : std::uint8_t {
  Filled,
  StackOverflow,  // more than kFillStackEntries seeds waited at once
};

inline constexpr int kFillStackEntries = 500;

class SeedFill {
 public:
  // `board` is the one `screen` draws on; its planes are read directly, a byte at a time.
  SeedFill(vanto::PlaneScreen& screen, pc98::GraphicsBoard& board, RegionMask& mask,
           const Projection& projection)
      : screen_(screen), board_(board), mask_(mask), projection_(projection) {}

  // Fills the region of (x, y) in the marker colour 15 - seed colour, marking it in the
  // mask; `extents` starts at (x, y) alone and grows with every span. On StackOverflow the
  // region is left partly painted.
  FillResult Fill(std::int32_t x, std::int32_t y, RegionExtents& extents);

 private:
  struct Seed {
    std::int32_t x, y;
  };
  class SeedRow;

  bool Push(std::int32_t x, std::int32_t y);
  bool ScanSpan(std::int32_t x, std::int32_t y, RegionExtents& extents);
  // The pixels of one plane byte that have the seed colour, bit 7 the leftmost: what GetPixel
  // would tell of each, for eight pixels at once.
  std::uint8_t SeedBits(std::uint16_t offset) const {
    std::uint8_t bits = 0xFF;
    for (int plane = 0; plane < pc98::kPlaneCount; ++plane) {
      const std::uint8_t byte = planes_[plane][offset];
      bits &= (seedColour_ >> plane & 1) ? byte : static_cast<std::uint8_t>(~byte);
    }
    return bits;
  }

  vanto::PlaneScreen& screen_;
  pc98::GraphicsBoard& board_;
  RegionMask& mask_;
  const Projection& projection_;
  const std::uint8_t* planes_[pc98::kPlaneCount] = {};
  std::uint8_t seedColour_ = 0;
  std::array<Seed, kFillStackEntries> stack_{};
  int depth_ = 0;
};

}  // namespace fillramp
