// The graphics side of the emulated PC-9801: the I/O ports of the display controller and
// analog palette, the CRT BIOS functions of interrupt 18h, and the window onto the planes
// of the selected drawing page. All of it works on the shared MachineState.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/machine/machine_state.h"

namespace pc98 {

namespace Port {
inline constexpr std::uint16_t ModeFlip2 = 0x6A;     // mode flip-flop 2: 1 = analog palette
inline constexpr std::uint16_t DisplayPage = 0xA4;   // page shown (bit 0)
inline constexpr std::uint16_t DrawPage = 0xA6;      // page reached by plane memory (bit 0)
inline constexpr std::uint16_t PaletteIndex = 0xA8;  // analog palette entry number
inline constexpr std::uint16_t PaletteGreen = 0xAA;  // green level of that entry
inline constexpr std::uint16_t PaletteRed = 0xAC;    // red level of that entry
inline constexpr std::uint16_t PaletteBlue = 0xAE;   // blue level of that entry
}  // namespace Port

namespace CrtBios {
inline constexpr std::uint8_t Interrupt = 0x18;
inline constexpr std::uint8_t GraphicsOn = 0x40;      // AH: show the graphics screen
inline constexpr std::uint8_t GraphicsOff = 0x41;     // AH: hide the graphics screen
inline constexpr std::uint8_t SetDisplayArea = 0x42;  // AH, with CH = area and colour mode
inline constexpr std::uint8_t AreaFullColour = 0xC0;  // CH: 640x400, colour
}  // namespace CrtBios

// What a port write did, for anyone who follows the bus (tests, trace).
struct PortWrite {
  std::uint16_t port;
  std::uint8_t value;
};

class GraphicsBoard {
 public:
  explicit GraphicsBoard(MachineState& state) : state_(state) {}

  void Out(std::uint16_t port, std::uint8_t value);
  void CallCrtBios(std::uint8_t ah, std::uint8_t ch = 0);

  // Plane memory of the drawing page selected with port A6h.
  std::uint8_t* DrawPlane(Plane plane) {
    return state_.pages[state_.drawPage & 1][static_cast<int>(plane)].data();
  }

  // The drawing page's four planes, one after the other in plane order.
  std::uint8_t* DrawPageMemory() { return state_.pages[state_.drawPage & 1][0].data(); }

  // Tells watchers (the monitor) that the screen has changed.
  void MarkChanged() { state_.generation = state_.generation + 1; }

  // Called for every port write after it took effect; empty by default.
  void SetPortObserver(std::function<void(PortWrite)> observer) { observer_ = std::move(observer); }
  // Called when the graphics screen is switched on (CRT BIOS 40h).
  void SetGraphicsOnHook(std::function<void()> hook) { graphicsOnHook_ = std::move(hook); }

  MachineState& State() { return state_; }

 private:
  MachineState& state_;
  std::function<void(PortWrite)> observer_;
  std::function<void()> graphicsOnHook_;
};

}  // namespace pc98
