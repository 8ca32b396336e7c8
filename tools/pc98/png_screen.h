// A 640x400 screen frame as an indexed-colour PNG file (libpng).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/host/result.h"
#include "platform/machine/frame.h"

namespace pc98tool {

// Writes `frame` as a 640x400 8-bit indexed PNG whose PLTE is `palette` (16 entries).
// A file at `path` is replaced only once the new one is complete (host::OutputFile).
host::Status WriteIndexedPng(const std::string& path, const pc98::IndexedFrame& frame,
                             const pc98::Rgb8Palette& palette);

// Writes an 8-bit indexed PNG `width` pixels wide with one row per entry of `rows` (each
// `width` indices) and `palette` as its PLTE (1..256 entries), in the same safe way.
host::Status WriteIndexedRowsPng(const std::string& path, int width,
                                 const std::vector<const std::uint8_t*>& rows,
                                 const std::vector<pc98::Rgb8>& palette);

// The same PNGs written to `out` (standard output), which stays open.
host::Status WriteIndexedPng(std::FILE* out, const pc98::IndexedFrame& frame,
                             const pc98::Rgb8Palette& palette);
host::Status WriteIndexedRowsPng(std::FILE* out, int width,
                                 const std::vector<const std::uint8_t*>& rows,
                                 const std::vector<pc98::Rgb8>& palette);

// An indexed picture that fits the screen: every index is below palette.size() <= 16.
struct IndexedPng {
  pc98::IndexedFrame frame;
  std::vector<pc98::Rgb8> palette;
};

// Reads a 640x400 indexed PNG (bit depth 1, 2, 4 or 8) with at most 16 palette entries.
// Anything else (another size or colour type, a longer palette, an index beyond the
// palette, a damaged or truncated file) is refused with a line naming `path`.
host::Result<IndexedPng> ReadIndexedPng(const std::string& path);

}  // namespace pc98tool
