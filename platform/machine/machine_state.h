// The PC-9801 state that outlives a program: graphics pages, analog palette, page
// selection and the mouse pointer shared with the monitor. This struct is the exact
// layout of the machine file, so its size and field offsets never change within a version.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pc98 {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 400;
inline constexpr int kPlaneRowBytes = kScreenWidth / 8;              // 8 pixels per byte
inline constexpr std::size_t kPlaneBytes = kPlaneRowBytes * kScreenHeight;
inline constexpr int kPlaneCount = 4;
inline constexpr int kPageCount = 2;
inline constexpr int kPaletteEntries = 16;
static_assert(kPlaneBytes == 32000, "a plane is 80 bytes by 400 rows");

// Plane order of graphics memory; the value of each plane in a colour index is 1 << plane.
enum class Plane : std::uint8_t {
  Blue = 0,       // A800h, colour-index bit 0
  Red = 1,        // B000h, colour-index bit 1
  Green = 2,      // B800h, colour-index bit 2
  Intensity = 3,  // E000h, colour-index bit 3
};

// One analog palette entry: 4-bit levels (0..15).
struct PaletteLevels {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
};
static_assert(sizeof(PaletteLevels) == 3);

using PlaneBytes = std::array<std::uint8_t, kPlaneBytes>;
using GraphicsPage = std::array<PlaneBytes, kPlaneCount>;

inline constexpr std::array<char, 8> kMachineSignature = {'V', 'A', 'N', 'T', 'O', '9', '8', 'M'};
inline constexpr std::uint32_t kMachineVersion = 1;

struct MachineState {
  std::array<char, 8> signature;  // kMachineSignature
  std::uint32_t version;          // kMachineVersion
  std::uint32_t sizeBytes;        // sizeof(MachineState)

  // Graphics display controller and CRT BIOS state.
  std::uint8_t graphicsOn;    // 1 after CRT BIOS 40h, 0 after 41h
  std::uint8_t displayArea;   // CH of the last CRT BIOS 42h (C0h: 640x400, colour)
  std::uint8_t analogMode;    // port 6Ah: 1 = 16-colour analog palette mode
  std::uint8_t displayPage;   // port A4h, 0 or 1
  std::uint8_t drawPage;      // port A6h, 0 or 1
  std::uint8_t paletteIndex;  // port A8h latch: the entry that AAh, ACh, AEh write
  std::uint8_t reserved0[2];
  std::array<PaletteLevels, kPaletteEntries> palette;

  // Bumped by a program whenever it has changed what the screen shows, so that a
  // monitor can tell a changed frame from an unchanged one without comparing planes.
  std::uint32_t generation;

  // Mouse pointer, written by the monitor that serves as this machine's mouse.
  std::int32_t monitorPid;       // 0 when no monitor runs
  std::uint32_t monitorBeat;     // advanced by a live monitor several times a second
  std::int16_t pointerX;         // 0..639
  std::int16_t pointerY;         // 0..399
  std::uint16_t pointerButtons;  // bit 0 left, bit 1 right
  std::uint8_t pointerShown;     // set by the mouse driver's show and hide services
  std::uint8_t lastPressButton;   // the button of the newest press (bit 0 left, bit 1 right)
  std::uint32_t pointerPresses;  // count of button presses seen by the monitor

  std::uint8_t reserved2[256 - 96];

  std::array<GraphicsPage, kPageCount> pages;
};

static_assert(offsetof(MachineState, palette) == 24);
static_assert(offsetof(MachineState, generation) == 72);
static_assert(offsetof(MachineState, pages) == 256, "the header of the machine file is 256 bytes");
static_assert(sizeof(MachineState) == 256 + 2 * 4 * 32000);

// The palette after power-on: the eight digital colours at level 7, grey, and the eight
// bright colours at level 15, in colour-index order (bit 0 blue, bit 1 red, bit 2 green).
std::array<PaletteLevels, kPaletteEntries> DefaultPalette();

// Puts a state into its power-on form: graphics off, both pages 0, display and draw page 0,
// the default palette.
void PowerOn(MachineState& state);

}  // namespace pc98
