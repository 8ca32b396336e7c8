// Reading a whole VANTO 3 picture of any size from a file, through the shared picture
// decoder, with every size checked before anything is allocated.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "lib/imagefile/picture.h"

namespace vnt2png {

inline constexpr std::uint64_t kMaxPixels = vanto::kMaxPicturePixels;

using vanto::Picture;

enum class PlaneLayout {
  ByPlaneMode,  // one grey plane when planeMode is 1, else red, green and blue
  AsView16,     // always three planes and view16's size limits, whatever planeMode says
};

// Called before the planes are allocated, with the picture as far as its header tells it
// when the file is a regular one, else (a pipe, a device) with nullptr.
using BeforePlanes = std::function<void(const Picture* picture)>;

// Reads `path`. Returns an empty string on success, else the one-line reason the file is
// refused (without its name); `refusal`, when given, is set to the decoder's refusal
// (vanto::Refusal::None for a file that could not be opened or read).
std::string ReadPicture(const std::string& path, PlaneLayout layout, Picture& picture,
                        vanto::Refusal* refusal = nullptr, const BeforePlanes& beforePlanes = {});

}  // namespace vnt2png
