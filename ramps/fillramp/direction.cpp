// The sine table and the drag angle, the only floating-point work of fillramp.
#include "ramps/fillramp/direction.h"

#include <cmath>
#include <numbers>

namespace fillramp {

SineTable BuildSineTable() {
  SineTable sine{};
  for (int i = 0; i < kDegrees; ++i) {
    sine[i] =
        static_cast<std::int32_t>(std::trunc(std::sin(i * std::numbers::pi / 180.0) * 1024.0));
  }
  return sine;
}

std::int32_t DragAngle(const vanto::Selection& drag) {
  if (drag.x1 == drag.x2) return drag.y2 <= drag.y1 ? 90 : 270;
  const double slope = static_cast<double>(drag.y1 - drag.y2) / (drag.x2 - drag.x1);
  auto angle = static_cast<std::int32_t>(std::atan(slope) * 360.0 / 2.0 / std::numbers::pi);
  if (drag.x1 > drag.x2) angle += 180;
  if (angle < 0) angle += kDegrees;
  return angle;
}

}  // namespace fillramp
