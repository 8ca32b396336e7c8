// Power-on state of the emulated PC-9801.
#include "platform/machine/machine_state.h"

#include <cstring>

namespace pc98 {

std::array<PaletteLevels, kPaletteEntries> DefaultPalette() {
  std::array<PaletteLevels, kPaletteEntries> palette{};
  for (int index = 0; index < kPaletteEntries; ++index) {
    const std::uint8_t level = index == 8 ? 4 : (index < 8 ? 7 : 15);
    const bool blue = index & 1, red = index & 2, green = index & 4;
    palette[index] = index == 8 ? PaletteLevels{level, level, level}
                                : PaletteLevels{static_cast<std::uint8_t>(red ? level : 0),
                                                static_cast<std::uint8_t>(green ? level : 0),
                                                static_cast<std::uint8_t>(blue ? level : 0)};
  }
  return palette;
}

void PowerOn(MachineState& state) {
  std::memset(static_cast<void*>(&state), 0, sizeof state);
  state.signature = kMachineSignature;
  state.version = kMachineVersion;
  state.sizeBytes = sizeof(MachineState);
  state.palette = DefaultPalette();
}

}  // namespace pc98
