// fillramp: fills the region of one colour under a clicked point with a ramp of palette
// numbers running in the direction of a dragged line.
#pragma once

#include <cstdint>

#include "platform/console/console.h"
#include "platform/dos/dos_machine.h"

namespace fillramp {

inline constexpr const char* kNoMouseDriver = "マウスドライバを組み込んでください。";
inline constexpr const char* kStartPrompt = "グラデーション開始パレット番号：";
inline constexpr const char* kEndPrompt = "グラデーション終了パレット番号：";
inline constexpr const char* kStackOverflow = "Buffer Overflow";

// fillramp's top-level sequence; returns the exit code.
int RunFillramp(pc98::DosMachine& machine);

}  // namespace fillramp
