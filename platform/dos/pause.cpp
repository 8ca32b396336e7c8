// Pauses in real time unless VANTO_PAUSE=off (in any letter case).
#include "platform/dos/pause.h"

#include <chrono>
#include <thread>

#include "platform/switch_setting.h"

namespace pc98 {

void PauseMs(unsigned milliseconds) {
  static const bool skip = SwitchedOff("VANTO_PAUSE");
  if (!skip) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace pc98
