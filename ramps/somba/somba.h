// somba RGBFILE[.RGB]: loads a palette file, lets the user drag a rectangle and fills it
// with an error-diffused ramp between two palette entries.
#pragma once

#include <cstdint>

#include "platform/console/console.h"
#include "platform/dos/dos_machine.h"

namespace somba {

inline constexpr const char* kNoMouseDriver = "マウスドライバを登録してください。";
inline constexpr const char* kUsageTitle = "グラデーション表示プログラム";
inline constexpr const char* kUsage = "Usage SOMBA RGBFileName[.RGB]";
inline constexpr const char* kStartPrompt = "グラデーション開始パレット番号：";
inline constexpr const char* kEndPrompt = "グラデーション終了パレット番号：";

// Writes `prompt` without a line end and reads a palette number; a number outside 0..15
// is read again from the next line without a new prompt.
std::int16_t AskPaletteNumber(pc98::Console& console, const char* prompt);

// somba's top-level sequence; returns the exit code.
int RunSomba(pc98::DosMachine& machine);

}  // namespace somba
