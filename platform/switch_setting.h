// On/off settings from the environment (VANTO_PAUSE, VANTO_MONITOR): "on" or "off" in any
// letter case; unset or empty means on.
#pragma once

#include <string>

namespace pc98 {

// The on/off variables the programs read.
inline constexpr const char* kSwitchSettings[] = {"VANTO_PAUSE", "VANTO_MONITOR"};

// Whether `name` holds a value it takes; otherwise `error` is one line naming the variable
// and its value.
bool CheckSwitchSetting(const char* name, std::string& error);

// Whether `name` is set to "off" (in any letter case).
bool SwitchedOff(const char* name);

// Whether `value` equals `word` without regard to the case of ASCII letters.
bool EqualsIgnoringCase(const char* value, const char* word);

}  // namespace pc98
