// The interrupt 33h services over a pointer device, and the choice of the device.
#include "platform/mouse/mouse_driver.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/mouse/live_mouse.h"
#include "platform/mouse/scripted_mouse.h"
#include "platform/switch_setting.h"

namespace pc98 {

// Serves mouse calls by register: AX picks the service and the results go back in the same
// registers. Reset must come first and succeed, since until it opens the device every other
// service returns with the registers untouched. Both reading services poll the device first, and
// presses are found only by comparing one poll with the previous one.
void MouseDriver::Interrupt(MouseRegisters& registers) {
  if (!device_) return;
  if (registers.ax == MouseService::Reset) {
    Reset(registers);
    return;
  }
  if (!open_) return;
  switch (registers.ax) {
    case MouseService::ShowPointer:
      Show();
      break;
    case MouseService::HidePointer:
      Hide();
      break;
    case MouseService::GetPosition:
      Poll();
      registers.bx = buttons_;
      registers.cx = x_;
      registers.dx = y_;
      break;
    case MouseService::GetButtonPress: {
      Poll();
      registers.ax = buttons_;
      if (registers.bx < kMouseButtons) {
        // The record is bound before BX, the button number on entry, is overwritten with the
        // count. Reading clears only the count, so the position of the last press stays.
        PressRecord& record = presses_[registers.bx];
        registers.bx = record.count;
        registers.cx = record.x;
        registers.dx = record.y;
        record.count = 0;
      } else {
        registers.bx = 0;
        registers.cx = 0;
        registers.dx = 0;
      }
      break;
    }
    default:
      break;  // a service this driver does not offer
  }
}

void MouseDriver::Reset(MouseRegisters& registers) {
  open_ = device_->Open();
  if (!open_) {
    registers.ax = 0;
    return;
  }
  shownLevel_ = -1;
  device_->ShowPointer(false);
  presses_ = {};
  buttons_ = 0;
  // Takes in the position and the buttons now held, so that the next poll sees no new press in
  // them.
  Poll();
  // Buttons already down at the reset were pressed before it.
  presses_ = {};
  registers.ax = MouseService::Installed;
  registers.bx = kMouseButtons;
}

// The level never rises above 0, so extra shows are not saved up. After a reset (-1), one hide
// gives -2 and two shows are needed.
void MouseDriver::Show() {
  if (shownLevel_ < 0) ++shownLevel_;
  if (shownLevel_ == 0) device_->ShowPointer(true);
}

void MouseDriver::Hide() {
  // Bounded: somba hides on every redraw, and the count must not run over.
  if (shownLevel_ > -32768) --shownLevel_;
  device_->ShowPointer(false);
}

void MouseDriver::Poll() {
  // With LiveMouse this call may sleep briefly, or end the program when the monitor has gone.
  const PointerReading reading = device_->Read();
  // The programs draw at the reported position without checking it.
  x_ = static_cast<std::uint16_t>(std::clamp(reading.x, 0, kScreenWidth - 1));
  y_ = static_cast<std::uint16_t>(std::clamp(reading.y, 0, kScreenHeight - 1));
  const std::uint16_t buttons = reading.buttons & (MouseButtonBit::Left | MouseButtonBit::Right);
  for (int button = 0; button < kMouseButtons; ++button) {
    const std::uint16_t bit = static_cast<std::uint16_t>(1u << button);
    // Only a change from up to down counts: with 1 held before and 3 read now, just button 1 gains
    // a press.
    if ((buttons & bit) != 0 && (buttons_ & bit) == 0) {
      PressRecord& record = presses_[button];
      if (record.count < 0xFFFF) ++record.count;
      record.x = x_;
      record.y = y_;
    }
  }
  buttons_ = buttons;
}

MouseDriver InstallMouseDriver(MachineState& state, const std::string& machinePath,
                               Console& console) {
  const char* setting = std::getenv("VANTO_MOUSE");
  if (EqualsIgnoringCase(setting, "none")) return MouseDriver(nullptr);
  if (setting != nullptr && *setting != '\0') {
    return MouseDriver(std::make_unique<ScriptedMouse>(setting, console));
  }
  // An unset or empty setting both come here.
  return MouseDriver(std::make_unique<LiveMouse>(state, machinePath, console));
}

}  // namespace pc98
