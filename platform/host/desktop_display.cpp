// The desktop display and the Qt platform, from the environment and the command line.
#include "platform/host/desktop_display.h"

#include <cstdlib>
#include <cstring>

namespace host {
namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

bool DesktopDisplaySet() {
  return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

bool QtPlatformAvailable(int argc, char** argv) {
  if (DesktopDisplaySet() || IsSet("QT_QPA_PLATFORM")) return true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace host
