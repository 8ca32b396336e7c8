// "-" as a file name of the machine tool: standard input for what it reads, standard
// output for the PNGs it writes.
#pragma once

#include <string>

#include "platform/host/result.h"

namespace pc98tool {

inline constexpr const char* kStandardStream = "-";

// What writing a PNG to standard output came to, once standard output is flushed: it is
// written there directly, so an interruption leaves no file behind.
host::Status ToStandardOutput(host::Status written);

// The name to open for reading: "/dev/stdin" for "-", else `path` itself.
std::string InputPath(const std::string& path);

}  // namespace pc98tool
