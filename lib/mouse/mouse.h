// The mouse as the colour-ramp tools call it: one interrupt 33h call per operation.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/mouse/mouse_driver.h"

namespace pc98 {
class Console;
}

namespace vanto {

// The two ways the tools ask whether a button is down.
enum class ButtonTest : std::uint8_t {
  PositionStatus,  // service 3: bit 0 of BX (somba)
  PressInfo,       // service 5: AX, the status of all buttons, not 0 (dithramp, fillramp)
};

class Mouse {
 public:
  explicit Mouse(pc98::MouseDriver& driver) : driver_(driver) {}

  // Service 0. Without a driver writes `noDriverMessage` with a line end and ends the
  // program with exit code 1.
  void MouseOpen(pc98::Console& console, std::string_view noDriverMessage);
  void MouseShow();                   // service 1
  void MouseHide();                   // service 2
  std::uint16_t MouseX();             // service 3, CX
  std::uint16_t MouseY();             // service 3, DX
  bool MouseButton(ButtonTest test);  // service 3 or 5

 private:
  pc98::MouseRegisters Call(std::uint16_t service);

  pc98::MouseDriver& driver_;
};

}  // namespace vanto
