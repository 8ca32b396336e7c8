// Decoding speed of the shared reader on the bundled photograph.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/imagefile/image_file.h"
#include "tests/support/memory_source.h"

namespace {

// Copies the whole file in binary mode through the stream buffer. A file that cannot be opened
// raises no error here: the string comes back empty, and the header check in the benchmark's loop
// has to notice it.
std::string ReadSample(const char* name) {
  std::ifstream in(std::string(VANTO_SOURCE_DIR) + "/samples/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void BM_DecodeSamplePlanes(benchmark::State& state) {
  const std::string file = ReadSample("PHOTO.VNT");
  std::vector<std::uint8_t> block(3 * vanto::kPlaneSamples);
  const vanto::SamplePlanes planes = vanto::SamplePlanes::InBlock(block.data());
  vanto::ImageHeader header;
  vantotest::MemorySource source(file);
  for (auto _ : state) {
    // Reading the header and samples moves the source forward, so each pass has to return to the
    // first byte. The header is therefore parsed inside the timed loop too.
    source.Rewind();
    if (vanto::ReadImageHeader(source, header) != vanto::HeaderStatus::Ok) {
      state.SkipWithError("samples/PHOTO.VNT is not a picture");
      break;
    }
    vanto::SampleDecoder decoder(header.runTable, source);
    vanto::DecodeSamplePlanes(decoder, header.width, header.height, planes);
    benchmark::DoNotOptimize(block.data());
  }
  // Counts samples, not pixels: 320 x 200 gives 3 * 64000 = 192000 a pass.
  state.SetItemsProcessed(state.iterations() * 3 * header.width * header.height);
}
BENCHMARK(BM_DecodeSamplePlanes)->Unit(benchmark::kMicrosecond);

}  // namespace
