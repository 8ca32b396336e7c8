// view16's colour choice and drawing on the bundled photograph.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "lib/imagefile/image_file.h"
#include "lib/planescreen/memory_machine.h"
#include "tests/support/memory_source.h"
#include "view16/cluster.h"
#include "view16/render.h"

namespace {

// The photograph decoded into planes, with a machine in memory.
struct Photo : vanto::MemoryMachine {
  // The block gets its full size before the body runs, because Planes() hands out pointers into
  // it. The header has to be read before the decoder is made: it supplies the run table and leaves
  // the source at the point where decoding goes on.
  Photo() : block(3 * vanto::kPlaneSamples) {
    std::ifstream in(std::string(VANTO_SOURCE_DIR) + "/samples/PHOTO.VNT", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    vantotest::MemorySource source(bytes.str());
    vanto::ReadImageHeader(source, header);
    vanto::SampleDecoder decoder(header.runTable, source);
    vanto::DecodeSamplePlanes(decoder, header.width, header.height, Planes());
  }
  // The result points into block, so it holds only while this object lives and block is not
  // resized.
  vanto::SamplePlanes Planes() { return vanto::SamplePlanes::InBlock(block.data()); }

  std::vector<std::uint8_t> block;
  vanto::ImageHeader header;
  view16::ClusterProgress unreported;
};

void BM_ClusterPalette(benchmark::State& state) {
  Photo photo;
  view16::ClusteredPalette colours;
  for (auto _ : state) {
    view16::ClusterPalette(photo.Planes(), photo.header.width, photo.header.height, photo.screen,
                           photo.unreported, colours);
    benchmark::DoNotOptimize(colours);
  }
}
BENCHMARK(BM_ClusterPalette)->Unit(benchmark::kMillisecond);

// The palette is chosen once before the loop. The time covers clearing the page, building the
// renderer and drawing.
void BM_RenderPicture(benchmark::State& state) {
  Photo photo;
  view16::ClusteredPalette colours;
  view16::ClusterPalette(photo.Planes(), photo.header.width, photo.header.height, photo.screen,
                         photo.unreported, colours);
  for (auto _ : state) {
    // Drawing ORs onto a cleared page, as view16 does.
    for (auto& plane : photo.state->pages[0])
      plane.fill(0);
    // Built anew each pass, so no state of the renderer carries over from the previous drawing.
    view16::PictureRenderer renderer(photo.Planes(), photo.header.width, photo.header.height,
                                     colours, photo.screen);
    renderer.RenderPicture(2, 2);
    benchmark::DoNotOptimize(photo.state->pages[0][0].data());
  }
  // Counts screen pixels: the 320 x 200 photograph drawn 2 by 2 covers 640 x 400, or 256000 a
  // pass.
  state.SetItemsProcessed(state.iterations() * 640 * 400);
}
BENCHMARK(BM_RenderPicture)->Unit(benchmark::kMillisecond);

}  // namespace
