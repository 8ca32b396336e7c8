// One picture to one PNG: read, render, reduce, write, put in place.
#pragma once

#include <string>

#include "tools/vnt2png/memory_budget.h"
#include "tools/vnt2png/options.h"

namespace vnt2png {

struct Conversion {
  std::string input;      // kStandardStream: standard input
  std::string output;     // kStandardStream (with --output): standard output
  std::string directory;  // made first when missing (a mirrored folder under -o DIR)
};

enum class Outcome { Converted, Skipped, Refused };

struct ConversionResult {
  Outcome outcome = Outcome::Converted;
  std::string refusal;  // for Refused: the one-line reason, without the picture's name
};

// Converts one picture unless its PNG exists already (and is not to be replaced). The
// decoded picture's memory is reserved in `budget` first (none: no budget). Never throws.
ConversionResult ConvertPicture(const Conversion& conversion, const Options& options,
                                MemoryBudget* budget);

}  // namespace vnt2png
