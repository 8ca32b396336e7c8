// The PC-9801 state that outlives a program: graphics pages, analog palette, page
// selection, the text screen, the key buffer and the mouse pointer shared with the monitor.
// This struct is the exact layout of the machine file, so its size and field offsets never
// change within a version.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pc98 {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 400;
inline constexpr int kPlaneRowBytes = kScreenWidth / 8;  // 8 pixels per byte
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
// Version 1 ended after the graphics pages; version 2 appends the text screen, the key
// buffer and the monitor's clock and wake-up words. A version 1 file grows in place: its
// header and pages stay where they are, and the appended part starts all zero, which is a
// cleared text screen and an empty key buffer.
inline constexpr std::uint32_t kMachineVersion = 2;
inline constexpr std::uint32_t kMachineVersion1Bytes = 256 + 2 * 4 * 32000;

// The text screen over the graphics: 80 x 25 character cells of 8 x 16 pixels.
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;

namespace TextAttribute {
inline constexpr std::uint8_t Reverse = 0x01;  // dark glyph on a light cell
}  // namespace TextAttribute

// What a cell holds of a character: double-width characters (the double-byte characters of
// Shift-JIS) take two cells, both with the character's code.
enum class CellPart : std::uint8_t {
  Single = 0,
  LeftHalf = 1,
  RightHalf = 2,
};

struct TextCell {
  std::uint16_t code;      // the Unicode character (BMP); 0 is an empty cell
  std::uint8_t attribute;  // TextAttribute bits
  CellPart part;
};
static_assert(sizeof(TextCell) == 4);

struct TextScreen {
  std::array<TextCell, kTextColumns * kTextRows> cells;  // row by row
  std::uint8_t cursorColumn;  // 0..80; past the window's right edge the next character wraps
  std::uint8_t cursorRow;     // 0..24
  std::uint8_t cursorShown;   // 1 while the cursor shows
  std::uint8_t reserved;
  std::uint32_t generation;  // advanced after every change
};
static_assert(sizeof(TextScreen) == 8008);

// Keys typed into the monitor window, for the program that waits for a key or a line.
inline constexpr std::uint32_t kKeyBufferSize = 32;
struct KeyBuffer {
  std::array<std::uint8_t, kKeyBufferSize> keys;  // key n at keys[n % kKeyBufferSize]
  std::uint32_t written;                          // keys put in by the monitor
  std::uint32_t taken;                            // keys taken by the program
};
static_assert(sizeof(KeyBuffer) == 40);

// What a program waits for, shown by the monitor (and the keys it takes).
enum class WaitKind : std::uint8_t {
  None = 0,
  Key = 1,
  Line = 2,
  Mouse = 3,
};
struct InputWait {
  std::int32_t pid;  // the waiting program, 0 when none waits
  WaitKind kind;
  std::uint8_t takesKeys;  // 1 when its input is a terminal, so the monitor's keys reach it
  std::uint8_t reserved[2];
  std::array<char, 16> program;  // its name, NUL-terminated
};
static_assert(sizeof(InputWait) == 24);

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
  std::uint8_t lastPressButton;  // the button of the newest press (bit 0 left, bit 1 right)
  std::uint32_t pointerPresses;  // count of button presses seen by the monitor

  std::uint8_t reserved2[256 - 96];

  std::array<GraphicsPage, kPageCount> pages;

  // Version 2 from here on.
  TextScreen text;
  KeyBuffer keyBuffer;
  InputWait wait;
  // Advanced by the monitor on every change of the pointer fields and of monitorPid, and
  // waited on (futex) by a program reading the mouse.
  std::uint32_t pointerGeneration;
  // Advanced by a program that opens the live mouse: a minimised monitor comes up.
  std::uint32_t mouseOpens;
  // CLOCK_MONOTONIC milliseconds of the monitor's latest beat: a monitor counts as alive
  // only while this advances.
  std::uint64_t monitorBeatMs;
  std::uint8_t reserved3[8192 - 8008 - 40 - 24 - 16];
};

static_assert(offsetof(MachineState, palette) == 24);
static_assert(offsetof(MachineState, generation) == 72);
static_assert(offsetof(MachineState, pages) == 256, "the header of the machine file is 256 bytes");
static_assert(offsetof(MachineState, text) == kMachineVersion1Bytes,
              "version 2 appends to the layout of version 1");
static_assert(sizeof(MachineState) == kMachineVersion1Bytes + 8192);

// The palette after power-on: the eight digital colours at level 7, grey, and the eight
// bright colours at level 15, in colour-index order (bit 0 blue, bit 1 red, bit 2 green).
std::array<PaletteLevels, kPaletteEntries> DefaultPalette();

// Puts a state into its power-on form: graphics off, both pages 0, display and draw page 0,
// the default palette, the text screen cleared. The signature, version and size at the
// front are left as they are when they are right, and written last otherwise.
void PowerOn(MachineState& state);

}  // namespace pc98
