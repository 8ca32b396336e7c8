// fillramp's sequence: mouse and graphics, seed and direction, the two numbers, the fill
// in the marker colour, the ramp.
#include "ramps/fillramp/fillramp.h"

#include <memory>

#include "lib/mouse/drag.h"
#include "lib/mouse/mouse.h"
#include "lib/planescreen/plane_screen.h"
#include "platform/machine/machine_file.h"
#include "ramps/fillramp/direction.h"
#include "ramps/fillramp/projection_ramp.h"
#include "ramps/fillramp/seed_fill.h"

namespace fillramp {
namespace {

// Shades the region under a clicked point along a dragged line. The first point of the drag is the
// seed and its angle sets the projection; after the two numbers are read, the fill runs from the
// seed and the ramp is drawn. Both steps use the same mask, extents and projection, so the fill
// has to come first.
std::int32_t AskNumber(pc98::Console& console, const char* prompt) {
  console.WriteLine(prompt);
  return console.ReadInteger();
}

}  // namespace

int RunFillramp(pc98::DosMachine& machine) {
  pc98::Console& console = machine.console;
  vanto::PlaneScreen screen(machine.graphics);
  pc98::MouseDriver driver =
      pc98::InstallMouseDriver(machine.graphics.State(), pc98::MachineFilePath(), console);
  vanto::Mouse mouse(driver);
  const auto mask = std::make_unique<RegionMask>();

  mouse.MouseOpen(console, kNoMouseDriver);
  screen.StartGraphics();
  mask->Clear();
  mouse.MouseShow();
  const SineTable sine = BuildSineTable();

  const vanto::Selection drag = vanto::DragDirection(mouse, screen);
  const Projection projection(sine, DragAngle(drag));
  mouse.MouseHide();

  const std::int32_t start = AskNumber(console, kStartPrompt);
  const std::int32_t end = AskNumber(console, kEndPrompt);

  const std::int32_t seedP = projection.At(drag.x1, drag.y1);
  // Each range starts as the seed alone: at angle 0, a seed of (100, 50) projects to 100 and gives
  // 100, 100, 50, 50, 100, 100.
  RegionExtents extents{drag.x1, drag.x1, drag.y1, drag.y1, seedP, seedP};
  SeedFill fill(screen, machine.graphics, *mask, projection);
  if (fill.Fill(drag.x1, drag.y1, extents) == FillResult::StackOverflow) {
    console.WriteLine(kStackOverflow);
    // Leaves before the ramp, which relies on the mask and extents of a completed fill.
    return 1;
  }
  DrawProjectionRamp(screen, *mask, extents, projection, start, end);
  return 0;
}

}  // namespace fillramp
