// Case-insensitive on/off values.
#include "platform/switch_setting.h"

#include <strings.h>

#include <cstdlib>

#include "platform/host/shown_name.h"

namespace pc98 {

// Reads on/off switches from the environment; SwitchedOff is true for "off" alone, so an unset,
// empty or unrecognised value counts as on, and the null check here lets it pass getenv's result
// straight in.
bool EqualsIgnoringCase(const char* value, const char* word) {
  return value != nullptr && strcasecmp(value, word) == 0;
}

bool CheckSwitchSetting(const char* name, std::string& error) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0' || EqualsIgnoringCase(value, "on") ||
      EqualsIgnoringCase(value, "off")) {
    return true;
  }
  error = std::string(name) + " must be on or off, not \"" + host::ShownName(value) + "\"";
  return false;
}

bool SwitchedOff(const char* name) {
  return EqualsIgnoringCase(std::getenv(name), "off");
}

}  // namespace pc98
