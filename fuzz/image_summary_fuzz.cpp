// The header summary that the file menu reads from every catalogued file.
#include "fuzz/fuzz_source.h"
#include "lib/imagefile/image_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vantofuzz::InputSource source(data, size);
  try {
    vanto::ImageHeader header;
    vanto::ReadImageSummary(source, header);
  } catch (const pc98::RuntimeError&) {
  }
  return 0;
}
