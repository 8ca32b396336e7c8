// view16's screen steps on a private machine state: graphics on, both pages cleared, page 0
// shown and drawn, the clustered palette loaded, the picture drawn.
#include "tools/vnt2png/shown.h"

#include <cassert>
#include <memory>

#include "lib/planescreen/memory_machine.h"
#include "view16/viewer.h"

namespace vnt2png {

void RenderAsShown(const Picture& picture, ShownScreen& shown) {
  assert(picture.planes.size() == 3);
  vanto::MemoryMachine machine;
  vanto::PlaneScreen& screen = machine.screen;

  vanto::SetUpPictureScreen(screen, vanto::PageSelectWait::None);

  // The planes hold exactly width * height samples; view16's steps read no further.
  const vanto::SamplePlanes planes{{const_cast<std::uint8_t*>(picture.planes[0].data()),
                                    const_cast<std::uint8_t*>(picture.planes[1].data()),
                                    const_cast<std::uint8_t*>(picture.planes[2].data())}};
  view16::ShowProgress unreported;
  view16::ShowDecodedPicture(planes, picture.width, picture.height, screen, unreported);

  shown.frame = pc98::ReadDisplayFrame(*machine.state);
  shown.palette = pc98::PaletteToRgb8(machine.state->palette);
}

}  // namespace vnt2png
