// dithramp: lets the user drag a rectangle and fills it with an ordered-dither ramp of
// palette numbers over the current palette.
#pragma once

#include <cstdint>

#include "platform/console/console.h"
#include "platform/dos/dos_machine.h"

namespace dithramp {

inline constexpr const char* kNoMouseDriver = "マウスドライバを組み込んでください。";
inline constexpr const char* kStartPrompt = "グラデーション開始パレット番号：";
inline constexpr const char* kEndPrompt = "グラデーション終了パレット番号：";

// Writes `prompt` with a line end and reads a signed 32-bit number of any size.
std::int32_t AskNumber(pc98::Console& console, const char* prompt);

// dithramp's top-level sequence; returns the exit code.
int RunDithramp(pc98::DosMachine& machine);

}  // namespace dithramp
