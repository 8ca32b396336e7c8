// The mouse operations over the driver's services.
#include "lib/mouse/mouse.h"

#include "platform/console/console.h"
#include "platform/dos/run_time.h"

namespace vanto {

pc98::MouseRegisters Mouse::Call(std::uint16_t service) {
  // BX is not set for service 5: left as 0, it asks about the left button's presses.
  pc98::MouseRegisters registers;
  registers.ax = service;
  driver_.Interrupt(registers);
  return registers;
}

void Mouse::MouseOpen(pc98::Console& console, std::string_view noDriverMessage) {
  if (Call(pc98::MouseService::Reset).ax != 0) return;
  console.WriteLine(noDriverMessage);
  pc98::ExitProgram(1);
}

void Mouse::MouseShow() {
  Call(pc98::MouseService::ShowPointer);
}

void Mouse::MouseHide() {
  Call(pc98::MouseService::HidePointer);
}

std::uint16_t Mouse::MouseX() {
  return Call(pc98::MouseService::GetPosition).cx;
}

std::uint16_t Mouse::MouseY() {
  return Call(pc98::MouseService::GetPosition).dx;
}

bool Mouse::MouseButton(ButtonTest test) {
  if (test == ButtonTest::PositionStatus) {
    return (Call(pc98::MouseService::GetPosition).bx & pc98::MouseButtonBit::Left) != 0;
  }
  return Call(pc98::MouseService::GetButtonPress).ax != 0;
}

}  // namespace vanto
