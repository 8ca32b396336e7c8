// A run of vnt2png over all its files: the pictures found in directories, output names and
// their clashes, the pool of converting threads within one memory budget, the refusal
// lines, the progress line on a terminal and the summary.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tools/vnt2png/convert.h"
#include "tools/vnt2png/options.h"

namespace vnt2png {

struct Plan {
  std::vector<Conversion> conversions;
  // Per conversion: a refusal known before converting (a directory that cannot be read),
  // empty otherwise.
  std::vector<std::string> refusals;
  // Lines naming pictures that would write the same PNG; the run converts nothing then.
  std::vector<std::string> clashes;
};

// The conversions of the options' inputs in their order, directories walked with
// --recursive (their *.vnt files in any letter case, in name order, each directory once on
// any path so that linked directories make no loop).
Plan PlanConversions(const Options& options);

// Converts every input; refusals go to `messages` ("vnt2png: FILE: reason"), the progress
// line too when `messages` is a terminal, and "N converted, M skipped, K refused" to
// `summary`. Returns the exit code.
int RunBatch(const Options& options, std::FILE* summary, std::FILE* messages);

}  // namespace vnt2png
