// Binary PPM pictures (P6, 8 bits a sample) read back by the tests: what the plug-ins'
// client programs and ImageMagick's tools write.
#pragma once

#include <cstddef>
#include <string>

namespace vantotest {

struct PpmImage {
  int width = 0, height = 0;
  std::string rgb;  // three bytes a pixel, row by row
  bool operator==(const PpmImage&) const = default;
  const char* At(int x, int y) const {
    return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
  }
};

// The picture in `bytes`; an empty one (width 0) when they are no complete binary PPM.
PpmImage ParsePpm(const std::string& bytes);

}  // namespace vantotest
