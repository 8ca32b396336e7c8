// The whole-picture decoder behind vnt2png and the image loader plug-ins: the same input
// fed whole and in small pieces gives the same picture or the same refusal, with every
// sample in 0..31.
#include <algorithm>
#include <cstring>

#include "lib/imagefile/picture.h"

namespace {

bool Decode(vanto::PictureDecoder& decoder, const std::uint8_t* data, std::size_t size,
            std::size_t piece) {
  for (std::size_t at = 0; at < size; at += piece) {
    if (!decoder.Feed(data + at, std::min(piece, size - at))) break;
  }
  return decoder.Finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Large enough to take the fuzzer's pictures, small enough to keep each run quick.
  const vanto::PictureLimits limits{4096, 4096, 1u << 20};
  vanto::PictureDecoder whole(vanto::PlaneLayout::ByPlaneMode, limits);
  whole.SetFileBytes(size);
  const bool wholeDone = Decode(whole, data, size, size == 0 ? 1 : size);
  const std::size_t piece = size == 0 ? 1 : data[size - 1] % 29 + 1;
  vanto::PictureDecoder pieces(vanto::PlaneLayout::ByPlaneMode, limits);
  const bool piecesDone = Decode(pieces, data, size, piece);
  // Without the file's size the too-short check waits for the end of the samples instead.
  if (wholeDone != piecesDone) __builtin_trap();
  if (!wholeDone) {
    if (whole.RefusalText().empty() || pieces.RefusalText().empty()) __builtin_trap();
    if (whole.refusal() != vanto::Refusal::TooShortForSamples &&
        whole.refusal() != pieces.refusal()) {
      __builtin_trap();
    }
    return 0;
  }
  const vanto::Picture& a = whole.picture();
  const vanto::Picture& b = pieces.picture();
  if (a.planes.size() != (a.grey ? 1u : 3u) || b.planes.size() != a.planes.size()) {
    __builtin_trap();
  }
  for (std::size_t p = 0; p < a.planes.size(); ++p) {
    if (a.planes[p].size() != a.PixelCount()) __builtin_trap();
    if (std::memcmp(a.planes[p].data(), b.planes[p].data(), a.PixelCount()) != 0) {
      __builtin_trap();
    }
    for (const std::uint8_t sample : a.planes[p]) {
      if (sample > vanto::kSampleMax) __builtin_trap();
    }
  }
  return 0;
}
