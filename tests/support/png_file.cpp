// Reading PNG files for the tests with libpng's high-level reader.
#include "tests/support/png_file.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>

namespace vantotest {
namespace {

// Reads a whole PNG into a PngFile and looks up pixels in it. ReadPng passes an empty result to
// ReadPngInto, which registers it as libpng's error pointer, so a failure inside libpng reaches
// OnReadError; that stores the message and jumps back to the setjmp, where everything is released.
// Colour then interprets the stored bytes by colour type.
void OnReadError(png_structp png, png_const_charp message) {
  static_cast<PngFile*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

// Nothing with a destructor is made in here after setjmp; `result` belongs to the caller.
bool ReadPngInto(const char* path, PngFile* result) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    result->error = "cannot open";
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, result, OnReadError, nullptr);
  png_infop info = png_create_info_struct(png);
  // The first pass gets 0 here and goes on; a libpng error in the calls below comes back with 1.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  result->width = static_cast<int>(png_get_image_width(png, info));
  result->height = static_cast<int>(png_get_image_height(png, info));
  result->colourType = png_get_color_type(png, info);
  result->bitDepth = png_get_bit_depth(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  png_bytepp rows = png_get_rows(png, info);
  result->pixels.resize(rowBytes * static_cast<std::size_t>(result->height));
  for (int y = 0; y < result->height; ++y) {
    // Rows are packed without gaps, as At expects: with 8-bit RGB and width 10, rowBytes is 30 and
    // row 2 starts at byte 60.
    std::copy_n(rows[y], rowBytes,
                result->pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes * y));
  }
  png_colorp palette = nullptr;
  int paletteCount = 0;
  if (png_get_PLTE(png, info, &palette, &paletteCount) != 0) {
    // Palette and texts are copied because libpng frees its own with the read struct.
    result->palette.assign(palette, palette + paletteCount);
  }
  png_textp texts = nullptr;
  const int textCount = png_get_text(png, info, &texts, nullptr);
  for (int i = 0; i < textCount; ++i) {
    const bool international = texts[i].compression == PNG_ITXT_COMPRESSION_NONE ||
                               texts[i].compression == PNG_ITXT_COMPRESSION_zTXt;
    result->texts.push_back({texts[i].key, texts[i].text, international});
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return true;
}

}  // namespace

int PngFile::Channels() const {
  return colourType == PNG_COLOR_TYPE_RGB ? 3 : 1;
}

png_color PngFile::Colour(int x, int y) const {
  if (colourType == PNG_COLOR_TYPE_RGB) return {At(x, y, 0), At(x, y, 1), At(x, y, 2)};
  if (colourType == PNG_COLOR_TYPE_GRAY) return {At(x, y), At(x, y), At(x, y)};
  const std::uint8_t index = At(x, y);
  // An index beyond the palette gives black instead of reading past its end.
  return index < palette.size() ? palette[index] : png_color{0, 0, 0};
}

PngFile ReadPng(const std::filesystem::path& path) {
  PngFile png;
  if (!ReadPngInto(path.c_str(), &png) && png.error.empty()) png.error = "unreadable";
  return png;
}

}  // namespace vantotest
