// PNG files read back by the tests through libpng's own reader, independent of the suite's
// readers and writer: the header fields, the pixels as stored, the palette, the texts.
#pragma once

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vantotest {

struct TextChunk {
  std::string key, text;
  bool international;  // iTXt rather than tEXt
};

struct PngFile {
  std::string error;  // empty when the file was read
  int width = 0, height = 0, colourType = -1, bitDepth = 0;
  std::vector<std::uint8_t> pixels;  // rows one after the other, as stored
  std::vector<png_color> palette;
  std::vector<TextChunk> texts;

  int Channels() const;
  std::uint8_t At(int x, int y, int channel = 0) const {
    return pixels[(static_cast<std::size_t>(y) * width + x) * Channels() + channel];
  }
  // The pixel's colour, through the palette when the file has one.
  png_color Colour(int x, int y) const;
};

PngFile ReadPng(const std::filesystem::path& path);

}  // namespace vantotest
