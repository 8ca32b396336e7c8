// Output names of the pictures.
#include "tools/vnt2png/output_file.h"

#include <filesystem>

namespace vnt2png {

std::string OutputPathFor(const std::string& input, const std::string& outputDir) {
  std::filesystem::path path(input);
  std::filesystem::path name = path.filename();
  // Only the last extension is replaced: "a.b.vnt" becomes "a.b.png". An input without a directory
  // gives a bare name.
  name.replace_extension(".png");
  return ((outputDir.empty() ? path.parent_path() : std::filesystem::path(outputDir)) / name)
      .string();
}

}  // namespace vnt2png
