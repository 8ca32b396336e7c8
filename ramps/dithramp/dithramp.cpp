// dithramp's sequence: mouse and graphics, selection, the two numbers, the ramp.
#include "ramps/dithramp/dithramp.h"

#include "lib/mouse/drag.h"
#include "lib/mouse/mouse.h"
#include "lib/planescreen/plane_screen.h"
#include "platform/machine/machine_file.h"
#include "ramps/dithramp/dither_ramp.h"

namespace dithramp {

// Leads from a dragged rectangle to the ramp drawn in it. RunDithramp opens the mouse before it
// starts the graphics, takes the corners and then asks for the two numbers, which go to
// DrawDitherRamp unchecked for range.
std::int32_t AskNumber(pc98::Console& console, const char* prompt) {
  console.WriteLine(prompt);
  return console.ReadInteger();
}

int RunDithramp(pc98::DosMachine& machine) {
  pc98::Console& console = machine.console;
  vanto::PlaneScreen screen(machine.graphics);
  pc98::MouseDriver driver =
      pc98::InstallMouseDriver(machine.graphics.State(), pc98::MachineFilePath(), console);
  vanto::Mouse mouse(driver);

  mouse.MouseOpen(console, kNoMouseDriver);
  screen.StartGraphics();
  mouse.MouseShow();

  const vanto::Selection corners = vanto::DragRectangleB(mouse, screen);
  // The corners are all that is needed from the mouse, so the pointer goes before the prompts and
  // the drawing.
  mouse.MouseHide();

  const std::int32_t start = AskNumber(console, kStartPrompt);
  const std::int32_t end = AskNumber(console, kEndPrompt);
  DrawDitherRamp(screen, corners, start, end);
  return 0;
}

}  // namespace dithramp
