// Timed pauses of the DOS programs; VANTO_PAUSE=off skips them all.
#pragma once

namespace pc98 {

void PauseMs(unsigned milliseconds);

}  // namespace pc98
