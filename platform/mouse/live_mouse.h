// The mouse of a running `pc98 monitor`: the monitor writes the pointer and buttons of its
// window into the machine file, and draws the pointer while the driver shows it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/machine/machine_state.h"
#include "platform/mouse/mouse_driver.h"

namespace pc98 {

class LiveMouse final : public PointerDevice {
 public:
  LiveMouse(MachineState& state, std::string machinePath)
      : state_(state), machinePath_(std::move(machinePath)) {}

  // Starts a monitor when none runs and a desktop display is there; true while one runs.
  bool Open() override;
  // The monitor's pointer. Without a running monitor no button is down and the pointer
  // stays where it was last seen.
  PointerReading Read() override;
  void ShowPointer(bool shown) override;

  // A press that the monitor counted reads as held for at least this long, so that a click
  // shorter than a program's polling (a touchpad tap) is still seen.
  static constexpr std::chrono::milliseconds kShortestPress{50};
  // Every reading waits this long, the report interval of a fast mouse: the programs poll
  // the mouse in tight loops, and the pointer changes only with the monitor's events.
  static constexpr std::chrono::microseconds kReadInterval{1000};

 private:
  MachineState& state_;
  std::string machinePath_;
  std::uint32_t pressesSeen_ = 0;
  std::uint16_t heldButtons_ = 0;
  std::chrono::steady_clock::time_point heldUntil_{};
  PointerReading last_{kScreenWidth / 2, kScreenHeight / 2, 0};
};

}  // namespace pc98
