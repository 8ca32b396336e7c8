// Loading the palette file.
#include "ramps/somba/palette_file.h"

#include "platform/dos/dos_file.h"
#include "platform/dos/run_time.h"

namespace somba {
namespace {

// Reads a palette file byte by byte, sending each entry to the screen and keeping a masked copy
// for the caller. A file that cannot be opened ends the program before any entry changes, but a
// short one leaves the entries already read in place.
constexpr const char* kNotFound = "ＲＧＢファイルが見つかりません。";

std::uint8_t ReadLevel(pc98::DosFile& file) {
  std::uint8_t byte;
  if (!file.ReadByte(byte)) pc98::RaiseRuntimeError(pc98::RuntimeErrorCode::DiskRead);
  return byte;
}

}  // namespace

std::string PaletteFileName(std::string name) {
  // "GREY" becomes "GREY.RGB", but "../GREY" stays as it is because its directory part has dots.
  if (name.find('.') == std::string::npos) name += ".RGB";
  return name;
}

void LoadPaletteFile(const std::string& name, pc98::Console& console, vanto::PlaneScreen& screen,
                     vanto::Palette16& palette) {
  pc98::DosFile file;
  if (file.Open(PaletteFileName(name)) != pc98::DosError::None) {
    console.WriteLine(kNotFound);
    pc98::ExitProgram(1);
  }
  for (std::uint8_t i = 0; i < pc98::kPaletteEntries; ++i) {
    const std::uint8_t red = ReadLevel(file);
    // Separate statements fix the reading order; C++ leaves the order of call arguments open.
    const std::uint8_t green = ReadLevel(file);
    const std::uint8_t blue = ReadLevel(file);
    screen.SetPaletteEntry(i, red, green, blue);
    // The ports take four bits of a level; a byte above 15 shows as its low four bits.
    palette[i] = {static_cast<std::uint8_t>(red & 0x0F), static_cast<std::uint8_t>(green & 0x0F),
                  static_cast<std::uint8_t>(blue & 0x0F)};
  }
  file.Close();
}

}  // namespace somba
