// A 640x400 screen frame as an indexed-colour PNG file (libpng).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/frame.h"

namespace pc98tool {

// Writes `frame` as a 640x400 8-bit indexed PNG whose PLTE is `palette` (16 entries).
// The file is written beside `path` under a temporary name and renamed into place, so a
// failed write leaves `path` as it was. Returns false with a one-line `error`.
bool WriteIndexedPng(const std::string& path, const pc98::IndexedFrame& frame,
                     const pc98::Rgb8Palette& palette, std::string& error);

// Writes an 8-bit indexed PNG `width` pixels wide with one row per entry of `rows` (each
// `width` indices) and `palette` as its PLTE (1..256 entries), in the same safe way.
bool WriteIndexedRowsPng(const std::string& path, int width,
                         const std::vector<const std::uint8_t*>& rows,
                         const std::vector<pc98::Rgb8>& palette, std::string& error);

// An indexed picture that fits the screen: every index is below palette.size() <= 16.
struct IndexedPng {
  pc98::IndexedFrame frame;
  std::vector<pc98::Rgb8> palette;
};

// Reads a 640x400 indexed PNG (bit depth 1, 2, 4 or 8) with at most 16 palette entries.
// Anything else (another size or colour type, a longer palette, an index beyond the
// palette, a damaged or truncated file) returns false with a one-line `error` naming
// `path`; `picture` is then unspecified.
bool ReadIndexedPng(const std::string& path, IndexedPng& picture, std::string& error);

}  // namespace pc98tool
