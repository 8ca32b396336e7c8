// The rubber-band loops in which the colour-ramp tools follow the pointer: a rectangle
// (somba's variant A, dithramp's variant B) or a direction from a point (fillramp).
#pragma once

#include <cstdint>

#include "lib/mouse/mouse.h"
#include "lib/planescreen/plane_screen.h"

namespace vanto {

// The anchor (x1, y1), where the first press was seen, and the point where the second
// press was seen (x2, y2); not sorted.
struct Selection {
  std::int32_t x1, y1, x2, y2;
  friend bool operator==(const Selection&, const Selection&) = default;
};

// Shows the pointer until a press (service 3), waits for the release, then follows the
// pointer with an XorRectA outline redrawn only when the pointer moves, until a press. The
// outline is erased and the pointer left hidden.
Selection DragRectangleA(Mouse& mouse, PlaneScreen& screen);

// With the pointer already shown: waits for a press and its release (service 5), hides the
// pointer, then draws and erases an XorRectB outline around every reading of the pointer
// until a press. The pointer is left hidden.
Selection DragRectangleB(Mouse& mouse, PlaneScreen& screen);

// With the pointer already shown: waits for a press, hides the pointer, waits for the
// release, then follows the pointer with an XorLine from the anchor, redrawn only when the
// pointer moves, until a press. The line is erased.
Selection DragDirection(Mouse& mouse, PlaneScreen& screen);

}  // namespace vanto
