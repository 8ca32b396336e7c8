// Replacing the contents of a file without tearing it or what it stands for.
#pragma once

#include <string>

namespace win {

// Writes `bytes` as the whole new contents of `path`. A regular file is replaced in one
// rename of a hidden temporary written and flushed beside it, keeping its mode and owner;
// a symbolic link stays a link and its target is replaced; a device or FIFO is written
// into; a missing file is created (its directory too). False when nothing was replaced.
bool ReplaceFileContents(const std::string& path, const std::string& bytes);

}  // namespace win
