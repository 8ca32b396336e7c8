// vnt2png's reading of a picture, which the thumbnailer runs on any file a file manager
// shows: read whole with both plane layouts, or refused with a reason, with every size
// checked before anything is allocated.
#include <string>

#include "fuzz/input_file.h"
#include "tools/vnt2png/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const vantofuzz::InputFile file("vnt2png_reader_fuzz");
  if (!file.Write(data, size)) return 0;
  for (const vnt2png::PlaneLayout layout :
       {vnt2png::PlaneLayout::ByPlaneMode, vnt2png::PlaneLayout::AsView16}) {
    vnt2png::Picture picture;
    if (!vnt2png::ReadPicture(file.Path(), layout, picture).empty()) continue;
    const std::size_t planes = picture.grey ? 1 : 3;
    if (picture.planes.size() != planes) __builtin_trap();
    for (const auto& plane : picture.planes) {
      if (plane.size() != picture.PixelCount()) __builtin_trap();
      for (const std::uint8_t sample : plane) {
        if (sample > vanto::kSampleMax) __builtin_trap();
      }
    }
  }
  return 0;
}
