// A raster and its text chunks as a PNG stream (libpng).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tools/vnt2png/header_text.h"
#include "tools/vnt2png/raster.h"

namespace vnt2png {

// Writes `raster` to `file` as an 8-bit PNG: greyscale, RGB, or indexed with a PLTE of 16
// entries, followed by `texts`. Returns false with a one-line `error`; the file is then
// incomplete. `file` stays open.
bool WritePng(std::FILE* file, Raster& raster, const std::vector<PngText>& texts,
              std::string& error);

}  // namespace vnt2png
