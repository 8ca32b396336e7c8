// A run of vnt2png over all its files: output names, the pool of converting threads, the
// refusal lines, the progress line on a terminal and the summary.
#pragma once

#include <cstdio>
#include <vector>

#include "tools/vnt2png/convert.h"
#include "tools/vnt2png/options.h"

namespace vnt2png {

// The conversions of the options' inputs, in their order. A picture whose PNG an earlier
// one already writes is given the refusal in `refusals` (same index; empty otherwise).
std::vector<Conversion> PlanConversions(const Options& options, std::vector<std::string>& refusals);

// Converts every input; refusals go to `messages` ("vnt2png: FILE: reason"), the progress
// line too when `messages` is a terminal, and "N converted, M refused" to `summary`.
// Returns the exit code.
int RunBatch(const Options& options, std::FILE* summary, std::FILE* messages);

}  // namespace vnt2png
