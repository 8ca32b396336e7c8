// The image file as the DOS programs read it: header, size check, all three planes.
#include <vector>

#include "fuzz/fuzz_source.h"
#include "lib/imagefile/image_file.h"
#include "platform/dos/run_time.h"

// Takes one input through header, size check and sample decoding on a single source, so decoding
// goes on from the byte where the header reader stopped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::vector<std::uint8_t> block(3 * vanto::kPlaneSamples);
  vantofuzz::InputSource source(data, size);
  try {
    vanto::ImageHeader header;
    if (vanto::ReadImageHeader(source, header) != vanto::HeaderStatus::Ok) return 0;
    // Must come before decoding, since the block has a fixed 3 * kPlaneSamples bytes whatever size
    // the header gives.
    if (!vanto::FitsSamplePlanes(header.width, header.height)) return 0;
    vanto::SampleDecoder decoder(header.runTable, source);
    vanto::DecodeSamplePlanes(decoder, header.width, header.height,
                              vanto::SamplePlanes::InBlock(block.data()));
  } catch (const pc98::RuntimeError&) {
  }
  return 0;
}
