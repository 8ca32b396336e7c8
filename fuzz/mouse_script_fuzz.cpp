// The mouse script parser: any text is read or refused naming a line, and what it reads
// keeps the rules the player relies on.
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine_state.h"
#include "platform/mouse/scripted_mouse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto lines = pc98::ParseMouseScript(text);
  if (!lines) {
    if (lines.Message().rfind("line ", 0) != 0) __builtin_trap();
    return 0;
  }
  std::int64_t lastMs = 0;
  for (const pc98::MouseScriptLine& line : *lines) {
    if (line.timeMs < lastMs || line.x < 0 || line.x >= pc98::kScreenWidth || line.y < 0 ||
        line.y >= pc98::kScreenHeight || line.buttons > 3) {
      __builtin_trap();
    }
    lastMs = line.timeMs;
  }
  return 0;
}
