// What the monitor shows, as a 640x400 picture: the display page in the palette's colours
// and the text screen over it. The window scales it; `pc98 shot --with-text` saves it.
#pragma once

#include <QImage>
#include <array>

#include "platform/machine/machine_state.h"

namespace pc98tool {

// The display page in its colours (black while graphics are off), one pixel per screen pixel.
void PaintPage(const pc98::GraphicsPage& page,
               const std::array<pc98::PaletteLevels, pc98::kPaletteEntries>& palette,
               bool graphicsOn, QImage& picture);

// Draws the text screen over `picture` (640x400) as the old text layer lay over the
// graphics: glyphs of 8 x 16 pixels (16 x 16 for double-width characters) in white,
// reverse cells white with black glyphs, empty cells transparent, the cursor an underline.
// The glyphs are drawn without smoothing, so every pixel is text or picture.
void PaintText(const pc98::TextScreen& text, QImage& picture);

}  // namespace pc98tool
