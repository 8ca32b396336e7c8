// dithramp's vertical ramp of palette numbers over a rectangle, in sixteenths of a step,
// smoothed by the ordered dither.
#pragma once

#include <cstdint>

#include "lib/mouse/drag.h"
#include "lib/planescreen/plane_screen.h"

namespace dithramp {

// Fills the rectangle with corners (x1, y1), (x2, y2) with palette numbers from `start` at
// row y1 (the anchor's) to `end` at the opposite row. No height draws nothing; no width
// draws one column.
void DrawDitherRamp(vanto::PlaneScreen& screen, const vanto::Selection& corners, std::int32_t start,
                    std::int32_t end);

}  // namespace dithramp
