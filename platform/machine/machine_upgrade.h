// Machine files of an earlier layout of the suite, grown in place to the current one with
// their pages and palette kept.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/machine/machine_state.h"

namespace pc98 {

// Grows the open machine file `fd` of `sizeBytes` to the current layout when it is a
// version 1 machine file (its size and header say so); `sizeBytes` becomes the new size.
// Anything else is left untouched. Returns false with a one-line `error` when the file
// could not be grown (a full disk), naming the file as `shownPath` (host::ShownName).
bool GrowEarlierLayout(int fd, off_t& sizeBytes, const std::string& shownPath, std::string& error);

// Whether a mapped header of the current size is one that GrowEarlierLayout grew and has
// yet to stamp (a program may have been killed in between).
bool IsGrownEarlierLayout(const MachineState& state);

// Stamps a grown file with the current version and size.
void StampCurrentLayout(MachineState& state);

}  // namespace pc98
