// fillramp's direction: the integer sine table, the angle of the dragged line in whole
// degrees, and the projection of a pixel onto that direction.
#pragma once

#include <array>
#include <cstdint>

#include "lib/mouse/drag.h"

namespace fillramp {

inline constexpr int kDegrees = 360;

// S[i] = sin(i degrees) x 1024, truncated toward zero.
using SineTable = std::array<std::int32_t, kDegrees>;
SineTable BuildSineTable();

// The drag's direction in whole degrees 0..359, counter-clockwise from the positive x axis
// with y pointing up on the screen; 90 when the drag did not move.
std::int32_t DragAngle(const vanto::Selection& drag);

// A pixel's position along a direction, in pixels.
class Projection {
 public:
  Projection(const SineTable& sine, std::int32_t angle)
      : cosine_(sine[(angle + 90) % kDegrees]), minusSine_(sine[(angle + 180) % kDegrees]) {}

  // (x S[IA] + y S[IB]) div 1024, IA = (angle + 90) mod 360, IB = (IA + 90) mod 360.
  std::int32_t At(std::int32_t x, std::int32_t y) const {
    return (x * cosine_ + y * minusSine_) / 1024;
  }

 private:
  std::int32_t cosine_;     // about 1024 cos(angle)
  std::int32_t minusSine_;  // about -1024 sin(angle): rows grow downwards
};

}  // namespace fillramp
