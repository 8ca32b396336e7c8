// The picture's header texts as PNG text chunks: Shift-JIS converted to UTF-8, in tEXt
// chunks when plain ASCII and in iTXt chunks otherwise, since tEXt holds Latin-1 only.
#pragma once

#include <string>
#include <vector>

#include "lib/imagefile/image_file.h"
#include "lib/png/png_writer.h"

namespace vnt2png {

// Keys used: "Author", "Creation Time", "Title", "Software".
using PngText = vanto::PngText;

// Title from text16, Author from the writer, Creation Time from date and time (joined by a
// space), each as vanto::TextsOf converts it and only when it is not empty, and Software
// naming vnt2png.
std::vector<PngText> HeaderTexts(const vanto::ImageHeader& header);

}  // namespace vnt2png
