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
  // The identity at the front is never cleared: on a mapped machine file a power-on cut
  // short still leaves a machine file. It is written last, with the values it already has
  // unless it was damaged, so that a repair cut short is still seen as one to do.
  constexpr std::size_t kIdentityBytes = offsetof(MachineState, graphicsOn);
  std::memset(reinterpret_cast<unsigned char*>(&state) + kIdentityBytes, 0,
              sizeof state - kIdentityBytes);
  state.palette = DefaultPalette();
  state.sizeBytes = sizeof(MachineState);
  state.version = kMachineVersion;
  state.signature = kMachineSignature;
}

}  // namespace pc98
