// Drawing the decoded picture over the whole screen: pixel replication by the scale
// factors and error diffusion over eight neighbours with weights 5, 3 and 1 over 20.
#pragma once

#include <array>
#include <cstdint>

#include "imagefile/image_file.h"
#include "planescreen/plane_screen.h"
#include "view16/cluster.h"

namespace view16 {

inline constexpr int kErrorRowLength = pc98::kScreenWidth + 5;  // column x at entry x + 2

class PictureRenderer {
 public:
  PictureRenderer(vanto::SamplePlanes planes, std::uint16_t width, std::uint16_t height,
                  const ClusteredPalette& colours, vanto::PlaneScreen& screen)
      : planes_(planes), width_(width), height_(height), colours_(colours), screen_(screen) {}

  // Draws all 400 rows; scaleX and scaleY are 640 div width and 400 div height.
  void RenderPicture(std::int16_t scaleX, std::int16_t scaleY);

  void FetchSourceRow();
  void DiffusePixel(std::int16_t x, std::int16_t y, std::int16_t sRed, std::int16_t sGreen,
                    std::int16_t sBlue);
  void ShiftErrorRows();

  // Error rows by channel (red, green, blue) and row (0: two above, 1: above, 2: current).
  std::array<std::array<std::array<std::int16_t, kErrorRowLength>, 3>, 3> errorRows{};
  std::array<std::array<std::uint8_t, pc98::kScreenWidth>, 3> sourceRow{};
  std::uint16_t planeCursor = 0;

 private:
  vanto::SamplePlanes planes_;
  std::uint16_t width_;
  std::uint16_t height_;
  const ClusteredPalette& colours_;
  vanto::PlaneScreen& screen_;
};

}  // namespace view16
