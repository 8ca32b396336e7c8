// somba's palette file: 48 bytes of levels loaded into the hardware palette, or run-time
// error 100 when the file is shorter.
#include <cstdio>
#include <string>

#include "fuzz/input_file.h"
#include "lib/planescreen/memory_machine.h"
#include "platform/console/console.h"
#include "platform/dos/run_time.h"
#include "ramps/somba/palette_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const vantofuzz::InputFile file("palette_file_fuzz");
  // somba appends ".RGB" to a name without a dot; the "." component keeps this one whole.
  static const std::string name = [] {
    const std::string path = file.Path();
    const std::size_t slash = path.rfind('/');
    return path.substr(0, slash) + "/." + path.substr(slash);
  }();
  static std::FILE* sink = std::fopen("/dev/null", "w");
  static pc98::Console console(nullptr, sink);
  static vanto::MemoryMachine machine;
  if (!file.Write(data, size)) return 0;
  pc98::PowerOn(*machine.state);
  vanto::Palette16 palette{};
  try {
    somba::LoadPaletteFile(name, console, machine.screen, palette);
  } catch (const pc98::RuntimeError& error) {
    if (error.Code() != pc98::RuntimeErrorCode::DiskRead || size >= somba::kPaletteFileBytes) {
      __builtin_trap();
    }
    return 0;
  } catch (const pc98::ProgramExit&) {
    __builtin_trap();  // the file exists, so it is never "not found"
  }
  for (std::size_t i = 0; i < pc98::kPaletteEntries; ++i) {
    const pc98::PaletteLevels& entry = machine.state->palette[i];
    if (entry.red != (data[3 * i] & 0x0F) || entry.green != (data[3 * i + 1] & 0x0F) ||
        entry.blue != (data[3 * i + 2] & 0x0F) || palette[i].red != entry.red ||
        palette[i].green != entry.green || palette[i].blue != entry.blue) {
      __builtin_trap();
    }
  }
  return 0;
}
