// The mouse driver of the emulated machine: the services of software interrupt 33h that the
// DOS programs call, over a pointer device that stands in for the mouse hardware.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/machine/machine_state.h"

namespace pc98 {

class Console;

// Service numbers in AX, and what each returns:
//   0 reset: AX FFFFh when a mouse is installed (0 when none), BX the number of buttons
//   1 show the pointer; it stays hidden while hides outnumber shows, a reset counting as one
//   2 hide the pointer
//   3 position and buttons: BX the button status, CX the column, DX the row
//   5 button press information for the button in BX: AX the button status, BX its presses
//     since it was last asked about, CX and DX where it was last pressed
namespace MouseService {
inline constexpr std::uint8_t Interrupt = 0x33;
inline constexpr std::uint16_t Reset = 0x00;
inline constexpr std::uint16_t ShowPointer = 0x01;
inline constexpr std::uint16_t HidePointer = 0x02;
inline constexpr std::uint16_t GetPosition = 0x03;
inline constexpr std::uint16_t GetButtonPress = 0x05;
inline constexpr std::uint16_t Installed = 0xFFFF;  // AX after a reset that found the mouse
}  // namespace MouseService

// Bits of the button status word.
namespace MouseButtonBit {
inline constexpr std::uint16_t Left = 0x0001;
inline constexpr std::uint16_t Right = 0x0002;
}  // namespace MouseButtonBit

inline constexpr int kMouseButtons = 2;

// The registers that the mouse services read and write.
struct MouseRegisters {
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
  std::uint16_t cx = 0;
  std::uint16_t dx = 0;
};

// What a pointer device reports: a position in screen pixels (the driver clamps it to the
// screen) and the button bits.
struct PointerReading {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint16_t buttons = 0;
};

// What stands behind the driver where the old machine had the mouse hardware.
class PointerDevice {
 public:
  virtual ~PointerDevice() = default;
  // Called by the reset service: whether there is a mouse. May end the program when the
  // device is set up wrongly.
  virtual bool Open() = 0;
  // The pointer now. May end the program (a script that has run out).
  virtual PointerReading Read() = 0;
  // Whether the driver shows the pointer.
  virtual void ShowPointer(bool shown) = 0;
};

class MouseDriver {
 public:
  // Without a device no driver is installed: the interrupt leaves every register as it was,
  // so a reset sees AX = 0.
  explicit MouseDriver(std::unique_ptr<PointerDevice> device) : device_(std::move(device)) {}

  // Software interrupt 33h with the service number in AX. Until a reset has found the
  // mouse, the other services change nothing.
  void Interrupt(MouseRegisters& registers);

 private:
  struct PressRecord {
    std::uint16_t count = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
  };

  void Reset(MouseRegisters& registers);
  void Show();
  void Hide();
  // Reads the device, clamps the position to the screen and counts new presses.
  void Poll();

  std::unique_ptr<PointerDevice> device_;
  bool open_ = false;
  // The pointer is shown while this is 0: a show raises it to at most 0, a hide lowers it,
  // and a reset sets it to -1 (hidden).
  int shownLevel_ = -1;
  std::uint16_t x_ = 0;
  std::uint16_t y_ = 0;
  std::uint16_t buttons_ = 0;
  std::array<PressRecord, kMouseButtons> presses_{};
};

// The driver that VANTO_MOUSE asks for: "none" installs no driver, any other non-empty
// value names a mouse script, and without it the pointer of a running `pc98 monitor` of the
// machine in `state` (at `machinePath`, started by the reset service when none runs) is the
// mouse. `console` takes the line that ends a script.
MouseDriver InstallMouseDriver(MachineState& state, const std::string& machinePath,
                               Console& console);

}  // namespace pc98
