// The rows of the dithered rectangle ramp.
#include "ramps/dithramp/dither_ramp.h"

#include <utility>

#include "lib/dither/ordered_dither.h"

namespace dithramp {

using vanto::DitheredIndex;
using vanto::kSixteenths;
using vanto::Wrap32;

// Fills a rectangle row by row with a linear ramp in sixteenths of a palette number, then presents
// the finished picture once. A rectangle of no height returns early, which also keeps the row
// division from dividing by zero.
void DrawDitherRamp(vanto::PlaneScreen& screen, const vanto::Selection& corners, std::int32_t start,
                    std::int32_t end) {
  std::int32_t a = Wrap32(std::int64_t{start} * kSixteenths);
  std::int32_t b = Wrap32(std::int64_t{end} * kSixteenths);
  std::int32_t x1 = corners.x1, y1 = corners.y1, x2 = corners.x2, y2 = corners.y2;
  if (y1 == y2) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) {
    std::swap(y1, y2);
    std::swap(a, b);
  }
  // From 2 to 4 over rows 0 to 4, a is 32 and steps 32, so row 1 gets 32 + 32 / 4 = 40, or 2.5.
  const std::int32_t steps = Wrap32(std::int64_t{b} - a);
  for (std::int32_t y = y1; y <= y2; ++y) {
    // The first row gets exactly a and the last exactly b.
    const std::int32_t value =
        Wrap32(a + std::int64_t{Wrap32(std::int64_t{y - y1} * steps) / (y2 - y1)});
    for (std::int32_t x = x1; x <= x2; ++x) {
      screen.PutPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                      DitheredIndex(value, x, y));
    }
  }
  screen.Present();
}

}  // namespace dithramp
