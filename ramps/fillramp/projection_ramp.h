// fillramp's ramp over the filled region: palette numbers along the drag direction, from
// the region's rearmost pixel to its foremost, smoothed by the ordered dither.
#pragma once

#include <cstdint>

#include "lib/planescreen/plane_screen.h"
#include "ramps/fillramp/direction.h"
#include "ramps/fillramp/seed_fill.h"

namespace fillramp {

// Paints every pixel of the mask with the number between `start` and `end` that its
// projection calls for. A region whose projections are all one value keeps the marker colour.
void DrawProjectionRamp(vanto::PlaneScreen& screen, const RegionMask& mask,
                        const RegionExtents& extents, const Projection& projection,
                        std::int32_t start, std::int32_t end);

}  // namespace fillramp
