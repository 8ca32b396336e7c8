// One picture to one PNG: read, render, reduce, write, put in place.
#pragma once

#include <string>

#include "tools/vnt2png/options.h"

namespace vnt2png {

struct Conversion {
  std::string input;
  std::string output;
};

// Returns an empty string when the PNG was written, else the one-line reason the picture
// was refused (without the picture's name). Never throws.
std::string ConvertPicture(const Conversion& conversion, const Options& options);

}  // namespace vnt2png
