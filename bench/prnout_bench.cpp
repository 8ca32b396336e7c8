// prnout's print raster on the bundled photograph, in process, with the printer port
// writing to memory. (prnout as a process is in process_bench.cpp.)
#include <benchmark/benchmark.h>

#include <vector>

#include "lib/imagefile/image_file.h"
#include "platform/printer/printer_port.h"
#include "prnout/print_raster.h"
#include "prnout/printer_protocol.h"
#include "tests/support/memory_source.h"
#include "tests/support/process.h"

namespace {

// The photograph is decoded and the ink tables and scale are worked out once, before the loop; a
// pass times only building the raster and printing it.
void BM_PrintPicture(benchmark::State& state) {
  std::vector<std::uint8_t> block(3 * vanto::kPlaneSamples);
  const vanto::SamplePlanes planes = vanto::SamplePlanes::InBlock(block.data());
  vantotest::MemorySource source(vantotest::ReadFile(vantotest::SourcePath("samples/PHOTO.VNT")));
  vanto::ImageHeader header;
  vanto::ReadImageHeader(source, header);
  vanto::SampleDecoder decoder(header.runTable, source);
  vanto::DecodeSamplePlanes(decoder, header.width, header.height, planes);
  prnout::InkLevelTables inkLevels;
  prnout::BuildInkLevelTable(inkLevels);
  const prnout::PrintScale scale = prnout::ScaleFactors(header.width, header.height);

  pc98::PrinterCapture capture;
  // Reserved up front, and clear() keeps the capacity, so the timed passes need not grow the
  // buffer while the stream fits in it.
  capture.bytes.reserve(800000);
  pc98::ParallelPrinterPort port(capture);
  // The callback ignores its number and returns at once, so it adds no waiting to the time.
  prnout::PrinterProtocol printer(port, [](unsigned) {});
  for (auto _ : state) {
    // Without this the streams of all passes would pile up, and the size check after the loop,
    // which expects one picture of 50 bands, would fail.
    capture.bytes.clear();
    prnout::PrintRaster raster(planes, header.width, header.height, scale, inkLevels);
    raster.PrintPicture(printer);
    benchmark::DoNotOptimize(capture.bytes.data());
  }
  if (capture.bytes.size() != 50 * prnout::kBandStreamBytes) state.SkipWithError("wrong stream");
  state.SetItemsProcessed(state.iterations() * prnout::kRasterColumns * prnout::kRasterRows);
}
BENCHMARK(BM_PrintPicture)->Unit(benchmark::kMillisecond);

}  // namespace
