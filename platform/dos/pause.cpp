// Pauses in real time unless VANTO_PAUSE=off.
#include "platform/dos/pause.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace pc98 {

void PauseMs(unsigned milliseconds) {
  static const bool skip = [] {
    const char* setting = std::getenv("VANTO_PAUSE");
    return setting != nullptr && std::strcmp(setting, "off") == 0;
  }();
  if (!skip) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace pc98
