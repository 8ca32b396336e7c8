// Reading a whole VANTO 3 picture of any size into memory, through the shared header reader
// and sample decoder, with every size checked before anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/imagefile/image_file.h"

namespace vnt2png {

// Without the DOS programs' 64,000-sample planes the format allows 65535 x 65535; this
// cap keeps a decoded picture (three bytes a pixel) under 768 MiB.
inline constexpr std::uint64_t kMaxPixels = 16384ull * 16384;

enum class PlaneLayout {
  ByPlaneMode,  // one grey plane when planeMode is 1, else red, green and blue
  AsView16,     // always three planes and view16's size limits, whatever planeMode says
};

struct Picture {
  vanto::ImageHeader header;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  bool grey = false;  // one plane, which stands for red, green and blue alike
  // width * height samples (0..31) per plane, pixel (x, y) at y * width + x.
  std::vector<std::vector<std::uint8_t>> planes;

  std::size_t PixelCount() const { return std::size_t{width} * height; }
};

// Reads `path`. Returns an empty string on success, else the one-line reason the file is
// refused (without its name).
std::string ReadPicture(const std::string& path, PlaneLayout layout, Picture& picture);

}  // namespace vnt2png
