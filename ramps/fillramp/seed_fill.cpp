// The scanline seed fill: one span per popped seed, one pushed seed per run of matching
// pixels above and below it.
#include "ramps/fillramp/seed_fill.h"

#include <algorithm>

namespace fillramp {

void RegionMask::MarkSpan(std::int32_t xs, std::int32_t xe, std::int32_t y) {
  const std::int32_t first = xs >> 3, last = xe >> 3;
  const auto head = static_cast<std::uint8_t>(0xFFu << (xs & 7));
  const auto tail = static_cast<std::uint8_t>(0xFFu >> (7 - (xe & 7)));
  if (first == last) {
    bits_[Byte(xs, y)] |= static_cast<std::uint8_t>(head & tail);
    return;
  }
  bits_[Byte(xs, y)] |= head;
  for (std::int32_t column = first + 1; column < last; ++column) {
    bits_[static_cast<std::size_t>(column) * kColumnBytes + static_cast<std::size_t>(y)] = 0xFF;
  }
  bits_[Byte(xe, y)] |= tail;
}

bool SeedFill::Push(std::int32_t x, std::int32_t y) {
  if (depth_ == kFillStackEntries) return false;
  stack_[depth_++] = {x, y};
  return true;
}

// One row's seed-colour test, fetching the plane bytes only when the pixel enters a new one.
class SeedFill::SeedRow {
 public:
  SeedRow(const SeedFill& fill, std::int32_t y) : fill_(fill), y_(static_cast<std::int16_t>(y)) {}
  bool Matches(std::int32_t x) {
    const std::int32_t column = x >> 3;
    if (column != column_) {
      column_ = column;
      bits_ = fill_.SeedBits(vanto::PixelOffset(static_cast<std::int16_t>(x), y_));
    }
    return (bits_ & vanto::PixelMask(static_cast<std::int16_t>(x))) != 0;
  }

 private:
  const SeedFill& fill_;
  std::int16_t y_;
  std::int32_t column_ = -1;
  std::uint8_t bits_ = 0;
};

bool SeedFill::ScanSpan(std::int32_t x, std::int32_t y, RegionExtents& extents) {
  extents.minY = std::min(extents.minY, y);
  extents.maxY = std::max(extents.maxY, y);

  // The pixel at x itself is not tested: a seed painted meanwhile gives a one-pixel span.
  SeedRow row(*this, y);
  std::int32_t u = x - 1;
  while (u >= 0 && row.Matches(u))
    --u;
  const std::int32_t xs = u + 1;
  extents.minX = std::min(extents.minX, xs);
  const std::int32_t startP = projection_.At(xs, y);
  extents.minP = std::min(extents.minP, startP);
  extents.maxP = std::max(extents.maxP, startP);

  // Nothing is painted until the span is known, so the rows stay as they are while scanned.
  SeedRow above(*this, y - 1), below(*this, y + 1);
  bool runAbove = false, runBelow = false;
  std::int32_t xc = xs;
  for (;;) {
    if (y > 0) {
      const bool match = above.Matches(xc);
      if (match && !runAbove && !Push(xc, y - 1)) return false;
      runAbove = match;
    }
    if (y < pc98::kScreenHeight - 1) {
      const bool match = below.Matches(xc);
      if (match && !runBelow && !Push(xc, y + 1)) return false;
      runBelow = match;
    }
    if (xc + 1 > pc98::kScreenWidth - 1 || !row.Matches(xc + 1)) break;
    ++xc;
  }
  const std::int32_t xe = xc;
  // P changes monotonically along a row, so the span's ends hold its extremes.
  const std::int32_t endP = projection_.At(xe, y);
  extents.minP = std::min(extents.minP, endP);
  extents.maxP = std::max(extents.maxP, endP);
  extents.maxX = std::max(extents.maxX, xe);

  screen_.FillSpan(xs, xe, y, 15 - seedColour_);
  mask_.MarkSpan(xs, xe, y);
  return true;
}

FillResult SeedFill::Fill(std::int32_t x, std::int32_t y, RegionExtents& extents) {
  seedColour_ = screen_.GetPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  for (int plane = 0; plane < pc98::kPlaneCount; ++plane) {
    planes_[plane] = board_.DrawPlane(static_cast<pc98::Plane>(plane));
  }
  depth_ = 0;
  bool ok = ScanSpan(x, y, extents);
  while (ok && depth_ > 0) {
    const Seed seed = stack_[--depth_];
    ok = ScanSpan(seed.x, seed.y, extents);
  }
  screen_.Present();
  return ok ? FillResult::Filled : FillResult::StackOverflow;
}

}  // namespace fillramp
