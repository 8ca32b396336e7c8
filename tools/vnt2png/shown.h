// The picture as view16 shows it, drawn by view16's own clustering and renderer on a
// machine that exists only in memory.
#pragma once

#include "platform/machine/frame.h"
#include "tools/vnt2png/picture.h"

namespace vnt2png {

struct ShownScreen {
  pc98::IndexedFrame frame;     // the display page, 640 x 400 colour indices
  pc98::Rgb8Palette palette{};  // the analog palette, level * 17
};

// `picture` was read with PlaneLayout::AsView16, so it has three planes and fits the screen.
void RenderAsShown(const Picture& picture, ShownScreen& shown);

}  // namespace vnt2png
