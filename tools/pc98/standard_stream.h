// "-" as a file name of the machine tool: standard input for what it reads, standard
// output for the PNGs it writes.
#pragma once

#include <functional>
#include <string>

namespace pc98tool {

inline constexpr const char* kStandardStream = "-";

// Writes a file with `write`. For `path` "-" it is written into a private temporary
// directory first and then copied to standard output, so that what reaches the pipe is
// always a whole PNG; otherwise `write` gets `path`. Returns false with a one-line `error`.
// FIXME: the PNG writers take only file names; one that writes to a stream would make the
// temporary copy unnecessary.
bool WriteFileOrStandardOutput(const std::string& path,
                               const std::function<bool(const std::string&, std::string&)>& write,
                               std::string& error);

// The name to open for reading: "/dev/stdin" for "-", else `path` itself.
std::string InputPath(const std::string& path);

}  // namespace pc98tool
