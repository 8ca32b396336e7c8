// view16's sequence: graphics on, memory, file name, header, decoding, colours, drawing.
#include "view16/viewer.h"

#include <memory>
#include <optional>

#include "lib/imagefile/console_report.h"
#include "lib/imagefile/sample_plane_block.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/run_time.h"
#include "view16/console_progress.h"
#include "view16/render.h"

namespace view16 {
namespace {

// The viewer reads its file one byte per read, and every read is checked.
class OneByteReader final : public vanto::ByteSource {
 public:
  explicit OneByteReader(pc98::DosFile& file) : file_(file) {}
  std::uint8_t NextByte() override {
    std::uint8_t byte;
    // The header reader and the decoder get plain bytes with no way to see a failure, so a file
    // that ends early has to be turned into a run-time error here.
    if (!file_.ReadByte(byte)) pc98::RaiseRuntimeError(pc98::RuntimeErrorCode::DiskRead);
    return byte;
  }

 private:
  pc98::DosFile& file_;
};

}  // namespace

std::string WithDefaultExtension(std::string name) {
  // A dot in a directory part counts too, so "..\PIC" is left alone, while "PIC" becomes "PIC.vnt"
  // and an empty name becomes ".vnt".
  if (name.find('.') == std::string::npos) name += ".vnt";
  return name;
}

void ShowDecodedPicture(const vanto::SamplePlanes& planes, std::uint16_t width,
                        std::uint16_t height, vanto::PlaneScreen& screen, ShowProgress& progress) {
  // Large tables: kept off the stack.
  const auto colours = std::make_unique<ClusteredPalette>();
  // Must finish before drawing, since the renderer keeps a reference to these colours and reads
  // both palette and table from them.
  ClusterPalette(planes, width, height, screen, progress, *colours);
  progress.DrawingStarted();
  // Whole factors only: a width of 300 gives 2, so the picture covers 600 columns and the last 40
  // are drawn from the zeros behind the row's samples.
  const auto scaleX = static_cast<std::int16_t>(pc98::kScreenWidth / width);
  const auto scaleY = static_cast<std::int16_t>(pc98::kScreenHeight / height);
  const auto renderer = std::make_unique<PictureRenderer>(planes, width, height, *colours, screen);
  renderer->RenderPicture(scaleX, scaleY);
}

int RunViewer(pc98::DosMachine& machine) {
  pc98::Console& console = machine.console;
  vanto::PlaneScreen screen(machine.graphics);

  vanto::SetUpPictureScreen(screen, vanto::PageSelectWait::OneMs);

  const std::optional<vanto::SamplePlaneBlock> block =
      vanto::TakeSamplePlaneBlock(machine.memory, console);
  if (!block) return 1;
  const vanto::SamplePlanes& planes = block->planes;

  std::string name;
  if (!machine.arguments.empty()) {
    name = machine.arguments[0];
  } else {
    console.WriteLine("File Name:[.VNT]");
    name = console.ReadLine();
  }
  // Applies to a typed name as well as to one from the command line.
  name = WithDefaultExtension(name);

  pc98::DosFile file;
  if (file.Open(name) != pc98::DosError::None) {
    console.Write("Not Found");
    console.WriteLine(name);
    return 1;
  }

  // The reader holds a reference to the file, which therefore has to stay open until decoding is
  // done.
  OneByteReader reader(file);
  vanto::ImageHeader header;
  if (vanto::ReadImageHeader(reader, header) == vanto::HeaderStatus::BadSignature) {
    console.WriteLine("Only Use VANTO Ver.3.01");
    return 1;
  }
  // The planes hold 64,000 samples and the screen 640 x 400 pixels; a picture beyond
  // either would be decoded outside its planes or drawn with a scale factor of 0.
  if (!vanto::FitsSamplePlanes(header.width, header.height) || header.width > pc98::kScreenWidth ||
      header.height > pc98::kScreenHeight) {
    console.WriteLine("Picture size " + std::to_string(header.width) + " x " +
                      std::to_string(header.height) +
                      " cannot be shown: at most 640 x 400 and 64000 pixels");
    return 1;
  }
  vanto::ShowHeaderReport(header, console);

  // Decoding continues on the same reader from where the header ended, so nothing may read from it
  // in between.
  vanto::SampleDecoder decoder(header.runTable, reader);
  vanto::DecodeSamplePlanesOnConsole(decoder, header.width, header.height, planes, console);

  ConsoleShowProgress progress(console);
  ShowDecodedPicture(planes, header.width, header.height, screen, progress);

  // Drawing fetches its rows from the planes down to the last one, so the block can be given back
  // only now.
  machine.memory.Release(block->segment);
  return 0;
}

}  // namespace view16
