// Printed pages as PNG files: one pixel per dot, its colour code as the pixel value.
#include "tools/pc98/page_png.h"

#include <vector>

#include "tools/pc98/png_screen.h"

namespace pc98tool {
namespace {

// The colour of each code at full strength: bit 0 blue, bit 1 red, bit 2 green.
pc98::Rgb8 CodeColour(int code) {
  const auto full = [](bool on) { return static_cast<std::uint8_t>(on ? 255 : 0); };
  return {full((code & 2) != 0), full((code & 4) != 0), full((code & 1) != 0)};
}

std::vector<const std::uint8_t*> PageRows(const PrintedPage& page) {
  std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(page.rows));
  for (int y = 0; y < page.rows; ++y) {
    rows[static_cast<std::size_t>(y)] =
        page.dots.data() + static_cast<std::size_t>(y) * kPageColumns;
  }
  return rows;
}

std::vector<pc98::Rgb8> PagePalette() {
  std::vector<pc98::Rgb8> palette;
  for (int code = 0; code < kDotColours; ++code)
    palette.push_back(CodeColour(code));
  return palette;
}

}  // namespace

host::Status WritePagePng(const std::string& path, const PrintedPage& page) {
  return WriteIndexedRowsPng(path, kPageColumns, PageRows(page), PagePalette());
}

host::Status WritePagePng(std::FILE* out, const PrintedPage& page) {
  return WriteIndexedRowsPng(out, kPageColumns, PageRows(page), PagePalette());
}

}  // namespace pc98tool
