// Directory search and header summaries for the catalogue.
#include "vntmenu/catalogue.h"

#include "lib/imagefile/image_file.h"
#include "platform/console/console.h"
#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/run_time.h"

namespace vntmenu {
namespace {

struct SummaryEnded {};

// One byte per read, as the menu reads its files; a file that ends or fails before the
// summary is complete is left out of the catalogue, so the other pictures stay usable.
class SummaryReader final : public vanto::ByteSource {
 public:
  explicit SummaryReader(pc98::DosFile& file) : file_(file) {}
  std::uint8_t NextByte() override {
    std::uint8_t byte;
    if (!file_.ReadByte(byte)) throw SummaryEnded{};
    return byte;
  }

 private:
  pc98::DosFile& file_;
};

[[noreturn]] void CatalogueError(pc98::Console& console) {
  console.WriteLine("Error.");
  pc98::ExitProgram(1);
}

}  // namespace

bool ReadCatalogueEntry(MenuState& menu, int k) {
  CatalogueEntry& entry = menu.Entry(k);
  pc98::DosFile file;
  if (file.Open(entry.fileName) != pc98::DosError::None) return false;
  SummaryReader reader(file);
  vanto::ImageHeader header;
  try {
    if (vanto::ReadImageSummary(reader, header) != vanto::HeaderStatus::Ok) return false;
  } catch (const SummaryEnded&) {
    return false;
  }
  entry.writer = header.writer;
  entry.date = header.date;
  entry.time = header.time;
  entry.width = header.width;
  entry.height = header.height;
  return true;
}

void ScanCatalogue(MenuState& menu) {
  pc98::DosDirectorySearch search;
  pc98::DosError result = search.FindFirst(kCataloguePattern, kCatalogueAttributes);
  if (result != pc98::DosError::None) CatalogueError(menu.console);
  int k = 0;
  while (result == pc98::DosError::None) {
    ++k;
    menu.Entry(k).fileName = search.Found().name;
    if (!ReadCatalogueEntry(menu, k)) --k;
    if (k == kMaxEntries) break;
    result = search.FindNext();
  }
  menu.entryCount = k;
  // Every match left out: there is nothing to show or start.
  if (menu.entryCount == 0) CatalogueError(menu.console);
}

}  // namespace vntmenu
