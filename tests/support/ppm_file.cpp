// The P6 header (magic, width, height, maximum 255, one white-space byte), then the samples.
#include "tests/support/ppm_file.h"

#include <sstream>

namespace vantotest {

PpmImage ParsePpm(const std::string& bytes) {
  std::istringstream in(bytes);
  std::string magic;
  int maximum = 0;
  PpmImage image;
  in >> magic >> image.width >> image.height >> maximum;
  in.get();
  if (magic != "P6" || maximum != 255 || !in || image.width <= 0 || image.height <= 0) return {};
  image.rgb = bytes.substr(static_cast<std::size_t>(in.tellg()));
  if (image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3) return {};
  return image;
}

}  // namespace vantotest
