// Where a PNG goes. How it gets there safely is platform/host/output_file.h.
#pragma once

#include <string>

namespace vnt2png {

// The PNG of `input`: its file name with the extension (if any) replaced by ".png", in
// `outputDir` when that is not empty, else beside `input`.
std::string OutputPathFor(const std::string& input, const std::string& outputDir);

}  // namespace vnt2png
