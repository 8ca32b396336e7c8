// The one PNG encoder of the suite (libpng): indexed, greyscale or RGB pictures of 8 bits a
// sample, row by row from the caller, with text chunks after the pixels.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/output_file.h"
#include "platform/host/result.h"
#include "platform/machine/frame.h"

namespace vanto {

enum class PngColour { Indexed, Grey, Rgb };

inline int PngBytesPerPixel(PngColour colour) {
  return colour == PngColour::Rgb ? 3 : 1;
}

struct PngText {
  std::string key;             // a PNG keyword such as "Title" or "Software"
  std::string text;            // UTF-8
  bool international = false;  // true: an iTXt chunk, false: a tEXt chunk (Latin-1 only)
  friend bool operator==(const PngText&, const PngText&) = default;
};

// zlib's and libpng's settings for the pixel data; each one left out keeps libpng's
// default (level 6, the default strategy after filtering, filters chosen per row).
struct PngCompression {
  std::optional<int> level;     // 0-9
  std::optional<int> strategy;  // Z_DEFAULT_STRATEGY, Z_FILTERED, Z_RLE, ...
  std::optional<int> filters;   // PNG_FILTER_NONE | PNG_FILTER_SUB | ... or PNG_ALL_FILTERS
};

// Settings chosen for speed at about the size of libpng's defaults (bench/png_bench.cpp
// measures both on the samples):
// - samples (RGB and grey): the Up filter, then zlib's run-length matching; a photograph's
//   5-bit samples widened to 8 bits come out smaller than with the defaults, a smooth ramp
//   about the same, at a fifth of the time;
// - indexed screens and printed pages: no filter (palette indices are no amounts) and
//   level 4; about a tenth larger than the defaults at a third of the time.
PngCompression FastCompression(PngColour colour);

struct PngPicture {
  int width = 0;
  int height = 0;
  PngColour colour = PngColour::Indexed;
  std::vector<pc98::Rgb8> palette;  // Indexed: 1-256 entries, the PLTE chunk
  // Writes row y (0 <= y < height), width * PngBytesPerPixel(colour) bytes, to `row`. Rows
  // are asked for once each, top to bottom.
  std::function<void(int y, std::uint8_t* row)> fillRow;
  std::vector<PngText> texts;
  PngCompression compression;
};

// Writes `picture` to `file` as a PNG stream. A refusal says what went wrong (a write
// error, a picture libpng refuses); the stream is then incomplete. `file` stays open.
host::Status WritePng(std::FILE* file, const PngPicture& picture);

// Writes `picture` as the file `path` through host::OutputFile: a file there is replaced
// only once the new one is complete (Existing::Replace), or kept (Existing::Keep).
host::Status WritePngFile(const std::string& path, const PngPicture& picture,
                          host::Existing existing = host::Existing::Replace);

}  // namespace vanto
