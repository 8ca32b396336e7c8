// A raster and its text chunks as a PNG stream, through the suite's one PNG encoder.
#pragma once

#include <cstdio>
#include <optional>
#include <vector>

#include "lib/png/png_writer.h"
#include "platform/host/result.h"
#include "tools/vnt2png/header_text.h"
#include "tools/vnt2png/raster.h"

namespace vnt2png {

// Writes `raster` to `file` as an 8-bit PNG: greyscale, RGB, or indexed with a PLTE of 16
// entries, followed by `texts`. The pixels are compressed as `compression` says, by default
// with vanto::FastCompression for the colour type. A refusal leaves the stream incomplete.
// `file` stays open.
host::Status WritePng(std::FILE* file, Raster& raster, const std::vector<PngText>& texts,
                      const std::optional<vanto::PngCompression>& compression = std::nullopt);

}  // namespace vnt2png
