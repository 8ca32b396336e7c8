// Writing VANTO 3 image files, for tests and the sample maker only: the suite itself never
// writes the format.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vantotest {

// Run table entries 1..7; code k stands for entry + 1 samples, code 0 for one sample.
using RunEntries = std::array<std::uint8_t, 7>;
inline constexpr RunEntries kDefaultRunEntries = {1, 2, 3, 5, 9, 17, 255};

struct VntPicture {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  // 5-bit samples, width * height each, pixel (x, y) at y * width + x. A grey picture keeps
  // its one plane in `red`; `green` and `blue` are then ignored.
  std::vector<std::uint8_t> red, green, blue;
  bool grey = false;  // planeMode 1
  // Raw bytes (Shift-JIS allowed), padded with spaces to the field's size.
  std::string text16, text8, writer, date, time;
  RunEntries runEntries = kDefaultRunEntries;
  std::uint8_t reserved2 = 0;
};

// A picture of the given size with all planes filled with `value`.
VntPicture FilledPicture(std::uint16_t width, std::uint16_t height, bool grey = false,
                         std::uint8_t value = 0);

// The 128-byte header. Throws std::invalid_argument for a text longer than its field.
std::string VntHeader(const VntPicture& picture);

// The picture's sample stream in file order: red, green, blue (or the grey plane).
// Throws std::invalid_argument for a plane of the wrong size or a sample above 31.
std::vector<std::uint8_t> SampleStream(const VntPicture& picture);

// The code bytes of a sample stream, encoded greedily as one stream: each stretch of equal
// samples takes the longest code that fits what is left of it, the lowest code among equal
// lengths. Throws std::invalid_argument for a sample above 31.
std::string EncodeSamples(std::span<const std::uint8_t> samples, const RunEntries& runEntries);

// The whole file: header and code bytes.
std::string EncodeVnt(const VntPicture& picture);

}  // namespace vantotest
