// "-" as a file name: standard input and output.
#include "tools/pc98/standard_stream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pc98tool {

host::Status ToStandardOutput(host::Status written) {
  if (written && std::fflush(stdout) != 0) written = host::Refuse(std::strerror(errno));
  if (written) return written;
  return host::Refuse("cannot write the PNG to standard output: " + written.Message());
}

std::string InputPath(const std::string& path) {
  return path == kStandardStream ? "/dev/stdin" : path;
}

}  // namespace pc98tool
