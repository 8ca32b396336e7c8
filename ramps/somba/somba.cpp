// somba's sequence: graphics and mouse, palette file, selection, the two numbers, the ramp.
#include "ramps/somba/somba.h"

#include "lib/mouse/drag.h"
#include "lib/mouse/mouse.h"
#include "lib/planescreen/plane_screen.h"
#include "platform/dos/run_time.h"
#include "platform/machine/machine_file.h"
#include "ramps/somba/diffused_ramp.h"
#include "ramps/somba/palette_file.h"

namespace somba {
namespace {

// Runs the program from start to finish: graphics and mouse first, then the palette, the dragged
// rectangle, the two entry numbers and the ramp. The palette loaded from the file is both shown on
// the screen and passed to DiffusedRamp, which picks entries by it.
constexpr std::int32_t kHighestEntry = pc98::kPaletteEntries - 1;

void WriteUsage(pc98::Console& console) {
  console.WriteLine(kUsageTitle);
  console.WriteLine(kUsage);
}

}  // namespace

std::int16_t AskPaletteNumber(pc98::Console& console, const char* prompt) {
  console.Write(prompt);
  std::int32_t number = console.ReadInteger();
  // A negative number would index below the palette as one above 15 would beyond it.
  while (number < 0 || number > kHighestEntry)
    number = console.ReadInteger();
  return static_cast<std::int16_t>(number);
}

int RunSomba(pc98::DosMachine& machine) {
  pc98::Console& console = machine.console;
  vanto::PlaneScreen screen(machine.graphics);
  pc98::MouseDriver driver =
      pc98::InstallMouseDriver(machine.graphics.State(), pc98::MachineFilePath(), console);
  vanto::Mouse mouse(driver);

  screen.StartGraphics();
  mouse.MouseOpen(console, kNoMouseDriver);
  screen.SetDisplayPage(0);
  screen.SetDrawPage(0);

  // The argument count is tested only after graphics and mouse are started, so even a usage error
  // goes through that set-up.
  if (machine.arguments.size() != 1) {
    WriteUsage(console);
    return 1;
  }
  vanto::Palette16 palette{};
  LoadPaletteFile(machine.arguments[0], console, screen, palette);

  const vanto::Selection corners = vanto::DragRectangleA(mouse, screen);

  console.ClearScreen();
  const std::int16_t start = AskPaletteNumber(console, kStartPrompt);
  const std::int16_t end = AskPaletteNumber(console, kEndPrompt);

  // The ramp holds references to `palette` and `screen`, so both must outlive it.
  DiffusedRamp ramp(palette, screen);
  ramp.DrawRamp(static_cast<std::int16_t>(corners.x1), static_cast<std::int16_t>(corners.y1),
                static_cast<std::int16_t>(corners.x2), static_cast<std::int16_t>(corners.y2), start,
                end);

  mouse.MouseHide();
  return 0;
}

}  // namespace somba
