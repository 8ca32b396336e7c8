// view16's screen steps on a private machine state: graphics on, both pages cleared, page 0
// shown and drawn, the clustered palette loaded, the picture drawn.
#include "tools/vnt2png/shown.h"

#include <cassert>
#include <cstdio>
#include <memory>
#include <new>

#include "lib/planescreen/plane_screen.h"
#include "platform/console/console.h"
#include "platform/machine/graphics_board.h"
#include "platform/machine/machine_state.h"
#include "view16/viewer.h"

namespace vnt2png {
namespace {

// view16 reports every step on its console; here nobody reads it. A stream that drops
// what it is given needs no file, so it works where /dev/null is missing (sandboxes).
class NullOutput {
 public:
  NullOutput() {
    const cookie_io_functions_t functions{
        nullptr,
        [](void*, const char*, std::size_t size) -> ssize_t { return static_cast<ssize_t>(size); },
        nullptr, nullptr};
    file_ = fopencookie(nullptr, "w", functions);
  }
  ~NullOutput() {
    if (file_ != nullptr) std::fclose(file_);
  }
  NullOutput(const NullOutput&) = delete;
  NullOutput& operator=(const NullOutput&) = delete;
  // Null only when memory ran out.
  std::FILE* File() const { return file_; }

 private:
  std::FILE* file_;
};

}  // namespace

void RenderAsShown(const Picture& picture, ShownScreen& shown) {
  assert(picture.planes.size() == 3);
  const auto state = std::make_unique<pc98::MachineState>();
  pc98::PowerOn(*state);
  pc98::GraphicsBoard board(*state);
  vanto::PlaneScreen screen(board);

  screen.StartGraphics();
  screen.ClearBothPages();
  screen.SetDisplayPage(0);
  screen.SetDrawPage(0);

  // The planes hold exactly width * height samples; view16's steps read no further.
  const vanto::SamplePlanes planes{{const_cast<std::uint8_t*>(picture.planes[0].data()),
                                    const_cast<std::uint8_t*>(picture.planes[1].data()),
                                    const_cast<std::uint8_t*>(picture.planes[2].data())}};
  NullOutput nowhere;
  if (nowhere.File() == nullptr) throw std::bad_alloc();
  pc98::Console console(nullptr, nowhere.File());
  view16::ShowDecodedPicture(planes, picture.width, picture.height, screen, console);

  shown.frame = pc98::ReadDisplayFrame(*state);
  shown.palette = pc98::PaletteToRgb8(state->palette);
}

}  // namespace vnt2png
