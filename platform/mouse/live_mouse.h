// The mouse of a running `pc98 monitor`: the monitor writes the pointer and buttons of its
// window into the machine file, and draws the pointer while the driver shows it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/machine/machine_state.h"
#include "platform/mouse/mouse_driver.h"

namespace pc98 {

class Console;

class LiveMouse final : public PointerDevice {
 public:
  LiveMouse(MachineState& state, std::string machinePath, Console& console)
      : state_(state), machinePath_(std::move(machinePath)), console_(console) {}

  // Starts a monitor when none runs and a desktop display is there; true while one runs.
  // A minimised monitor comes up.
  bool Open() override;
  // The monitor's pointer. When the monitor has gone (its window closed, or killed), the
  // program ends with the line "the monitor window was closed" and exit code 1.
  PointerReading Read() override;
  void ShowPointer(bool shown) override;

  // A press that the monitor counted reads as held for at least this long, so that a click
  // shorter than a program's polling (a touchpad tap) is still seen.
  static constexpr std::chrono::milliseconds kShortestPress{50};
  // While the pointer has changed lately, every reading waits this long, the report
  // interval of a fast mouse: the programs poll the mouse in tight loops.
  static constexpr std::chrono::microseconds kReadInterval{1000};
  // After this long without a change, a reading sleeps until the monitor reports one, or
  // for at most kIdleWait, so that a program waiting for the mouse costs next to nothing.
  static constexpr std::chrono::milliseconds kActiveSpell{100};
  static constexpr std::chrono::milliseconds kIdleWait{25};
  // How often a reading looks whether the monitor still runs.
  static constexpr std::chrono::milliseconds kMonitorCheck{100};

 private:
  void WaitForChange();
  void CheckMonitor(std::chrono::steady_clock::time_point now);

  MachineState& state_;
  std::string machinePath_;
  Console& console_;
  std::uint32_t pressesSeen_ = 0;
  std::uint16_t heldButtons_ = 0;
  std::chrono::steady_clock::time_point heldUntil_{};
  std::uint32_t generationSeen_ = 0;
  std::chrono::steady_clock::time_point lastChange_{};
  std::chrono::steady_clock::time_point monitorChecked_{};
};

}  // namespace pc98
