// The projection ramp, in 32-bit arithmetic that wraps for answers of any size.
#include "ramps/fillramp/projection_ramp.h"

#include <bit>
#include <vector>

#include "lib/dither/ordered_dither.h"

namespace fillramp {

using vanto::DitheredIndex;
using vanto::kSixteenths;
using vanto::Wrap32;

void DrawProjectionRamp(vanto::PlaneScreen& screen, const RegionMask& mask,
                        const RegionExtents& extents, const Projection& projection,
                        std::int32_t start, std::int32_t end) {
  const std::int32_t a = Wrap32(std::int64_t{start} * kSixteenths);
  const std::int32_t b = Wrap32(std::int64_t{end} * kSixteenths);
  const std::int32_t reach = extents.maxP - extents.minP;
  if (reach == 0) return;
  const std::int32_t steps = Wrap32(std::int64_t{b} - a);
  // The value of every distance along the direction, a at the region's rearmost point and b
  // at its foremost: one division per distance instead of one per pixel.
  std::vector<std::int32_t> value(static_cast<std::size_t>(reach) + 1);
  for (std::int32_t along = 0; along <= reach; ++along) {
    value[along] = Wrap32(std::int64_t{Wrap32(std::int64_t{along} * steps) / reach} + a);
  }
  const auto pixel = [&](std::int32_t x, std::int32_t y) {
    return DitheredIndex(value[projection.At(x, y) - extents.minP], x, y);
  };
  const std::int32_t firstColumn = extents.minX >> 3, lastColumn = extents.maxX >> 3;
  for (std::int32_t y = extents.minY; y <= extents.maxY; ++y) {
    const auto row = static_cast<std::int16_t>(y);
    for (std::int32_t column = firstColumn; column <= lastColumn; ++column) {
      if (mask.Bits(column, y) == 0xFF) {
        // A run of whole region bytes: cleared with one span and set eight pixels at a time,
        // which leaves the planes as PutPixel would, with one write per plane and byte.
        std::int32_t end = column;
        while (end < lastColumn && mask.Bits(end + 1, y) == 0xFF)
          ++end;
        screen.FillSpan(column * 8, end * 8 + 7, y, 0);
        for (; column <= end; ++column) {
          std::uint8_t colours[8];
          for (int i = 0; i < 8; ++i)
            colours[i] = pixel(column * 8 + i, y);
          screen.OrPixels8(static_cast<std::int16_t>(column * 8), row, colours);
        }
        column = end;
        continue;
      }
      // Region pixels all lie within minX..maxX, so whole mask bytes can be taken.
      for (std::uint8_t bits = mask.Bits(column, y); bits != 0; bits &= bits - 1) {
        const std::int32_t x = column * 8 + std::countr_zero(bits);
        screen.PutPixel(static_cast<std::int16_t>(x), row, pixel(x, y));
      }
    }
  }
  screen.Present();
}

}  // namespace fillramp
