// prnout's sequence: memory, ink levels, file name, printer set-up, header, decoding,
// printing.
#include "prnout/prnout.h"

#include "lib/imagefile/console_report.h"
#include "lib/imagefile/image_file.h"
#include "lib/imagefile/sample_plane_block.h"
#include "prnout/file_reader.h"
#include "prnout/print_raster.h"
#include "prnout/printer_protocol.h"

namespace prnout {
namespace {

// Carries one print job from the file name to the last band and returns its exit code. RunPrnout
// opens the file and sets up the printer before it reads the header, so a rejected picture has
// still cost a printer set-up. The size check has to precede scaling and decoding; the decoder
// then fills the planes that PrintRaster reads.
std::string GetFileName(pc98::DosMachine& machine) {
  if (!machine.arguments.empty()) return machine.arguments[0];
  machine.console.WriteLine("プリントアウトしたいファイル名を入力してね。");
  return machine.console.ReadLine();
}

}  // namespace

std::string WithVntExtension(std::string name) {
  // A dot in a directory counts too, so DIR.1\PIC stays as it is, while an empty answer becomes
  // ".VNT".
  if (name.find('.') == std::string::npos) name += ".VNT";
  return name;
}

int RunPrnout(pc98::DosMachine& machine, pc98::IoPorts& printerPorts) {
  pc98::Console& console = machine.console;

  const std::optional<vanto::SamplePlaneBlock> block =
      vanto::TakeSamplePlaneBlock(machine.memory, console);
  if (!block) return 1;
  const vanto::SamplePlanes& planes = block->planes;

  InkLevelTables inkLevels;
  BuildInkLevelTable(inkLevels);

  const std::string name = WithVntExtension(GetFileName(machine));
  BlockFileReader reader;
  OpenImageFile(name, reader, console);

  PrinterProtocol printer(printerPorts);
  printer.InitPrinter();

  vanto::ImageHeader header;
  if (vanto::ReadImageHeader(reader, header) == vanto::HeaderStatus::BadSignature) {
    console.WriteLine("Only Use VANTO Ver.3");
    return 1;
  }
  // A scale factor of 0, or planes decoded past their 64,000 samples, would follow from
  // any other size.
  if (!FitsPrintRaster(header.width, header.height)) {
    console.WriteLine("Picture size " + std::to_string(header.width) + " x " +
                      std::to_string(header.height) +
                      " cannot be printed: at most 1280 x 1200 and 64000 pixels");
    return 1;
  }
  const PrintScale scale = ScaleFactors(header.width, header.height);

  vanto::ShowHeaderReport(header, console);

  // The decoder goes on in the same reader where the header ended, so no other read may come
  // between them.
  vanto::SampleDecoder decoder(header.runTable, reader);
  vanto::DecodeSamplePlanesOnConsole(decoder, header.width, header.height, planes, console);

  PrintRaster raster(planes, header.width, header.height, scale, inkLevels);
  raster.PrintPicture(printer);

  // The raster reads the planes in this block until the last band is sent, so the release has to
  // follow PrintPicture.
  machine.memory.Release(block->segment);
  return 0;
}

}  // namespace prnout
