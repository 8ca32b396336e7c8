// view16: shows one image file on the 16-colour screen.
#pragma once

#include <cstdint>
#include <string>

#include "lib/imagefile/image_file.h"
#include "lib/planescreen/plane_screen.h"
#include "platform/dos/dos_machine.h"
#include "view16/cluster.h"

namespace view16 {

// The file name as the viewer opens it: ".vnt" appended when the name has no dot anywhere.
std::string WithDefaultExtension(std::string name);

// What the steps after decoding report: clustering, then the start of drawing.
class ShowProgress : public ClusterProgress {
 public:
  virtual void DrawingStarted() {}
};

// The steps after decoding: the 16 colours chosen and loaded, and the picture drawn over
// the whole screen on the drawing page, which must be cleared. The picture must fit the
// screen (1..640 x 1..400, at most 64,000 pixels).
void ShowDecodedPicture(const vanto::SamplePlanes& planes, std::uint16_t width,
                        std::uint16_t height, vanto::PlaneScreen& screen, ShowProgress& progress);

// The viewer's top-level sequence; returns the exit code.
int RunViewer(pc98::DosMachine& machine);

}  // namespace view16
