// The image file as prnout reads it: 250-byte blocks, header, size check, header report,
// all three planes.
#include <cstdio>
#include <vector>

#include "fuzz/input_file.h"
#include "lib/imagefile/console_report.h"
#include "lib/imagefile/image_file.h"
#include "platform/console/console.h"
#include "platform/dos/run_time.h"
#include "prnout/file_reader.h"
#include "prnout/print_raster.h"

// Puts the input into an in-memory file, opens that by path and takes it through header, size
// check, report and decoding, with console text sent to /dev/null. File, console and sample block
// are static and reused by later inputs, while the reader is new for each.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const vantofuzz::InputFile file("prnout_reader_fuzz");
  static std::FILE* sink = std::fopen("/dev/null", "w");
  static pc98::Console console(nullptr, sink);
  static std::vector<std::uint8_t> block(3 * vanto::kPlaneSamples);
  if (!file.Write(data, size)) return 0;
  prnout::BlockFileReader reader;
  if (reader.Open(file.Path()) != pc98::DosError::None) return 0;
  try {
    vanto::ImageHeader header;
    if (vanto::ReadImageHeader(reader, header) != vanto::HeaderStatus::Ok) return 0;
    // Tested ahead of the report and the decoding, because the header's size does not change the
    // fixed block.
    if (!prnout::FitsPrintRaster(header.width, header.height)) return 0;
    vanto::ShowHeaderReport(header, console);
    vanto::SampleDecoder decoder(header.runTable, reader);
    vanto::DecodeSamplePlanesOnConsole(decoder, header.width, header.height,
                                       vanto::SamplePlanes::InBlock(block.data()), console);
  } catch (const pc98::RuntimeError&) {
  }
  return 0;
}
