// MS-DOS error codes as the services of this platform report them.
#pragma once

#include <cstdint>

namespace pc98 {

enum class DosError : std::uint16_t {
  None = 0,
  FileNotFound = 2,
  PathNotFound = 3,
  AccessDenied = 5,
  InsufficientMemory = 8,
  InvalidBlock = 9,
  NoMoreFiles = 18,
};

}  // namespace pc98
