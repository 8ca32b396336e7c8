// Reading the monitor's pointer from the shared machine file.
#include "platform/mouse/live_mouse.h"

#include <atomic>
#include <thread>

#include "platform/machine/monitor_launch.h"

namespace pc98 {
namespace {

// The monitor writes these fields from another process while the program reads them.
template <typename T>
T Load(T& field) {
  return std::atomic_ref<T>(field).load(std::memory_order_acquire);
}

}  // namespace

bool LiveMouse::Open() {
  const bool running = StartMonitorIfWanted(state_, machinePath_);
  // Presses made before the reset are not the program's.
  pressesSeen_ = Load(state_.pointerPresses);
  heldButtons_ = 0;
  return running;
}

PointerReading LiveMouse::Read() {
  std::this_thread::sleep_for(kReadInterval);
  if (!MonitorRunning(state_)) {
    last_.buttons = 0;
    return last_;
  }
  PointerReading reading{Load(state_.pointerX), Load(state_.pointerY), Load(state_.pointerButtons)};
  const std::uint32_t presses = Load(state_.pointerPresses);
  const auto now = std::chrono::steady_clock::now();
  if (presses != pressesSeen_) {
    pressesSeen_ = presses;
    // A press already released again leaves no bit in the buttons: the monitor's note of
    // the newest press tells which it was (a monitor that notes none: the left button).
    const std::uint8_t pressed = Load(state_.lastPressButton);
    heldButtons_ =
        reading.buttons != 0 ? reading.buttons : (pressed != 0 ? pressed : MouseButtonBit::Left);
    heldUntil_ = now + kShortestPress;
  }
  if (now < heldUntil_) reading.buttons |= heldButtons_;
  last_ = reading;
  return reading;
}

void LiveMouse::ShowPointer(bool shown) {
  std::atomic_ref<std::uint8_t>(state_.pointerShown)
      .store(shown ? 1 : 0, std::memory_order_release);
}

}  // namespace pc98
