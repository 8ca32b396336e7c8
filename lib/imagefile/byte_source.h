// The one operation every reader of an image file offers: the file's next byte.
#pragma once

#include <cstdint>

namespace vanto {

// Yields a file's bytes in order. A read that fails (the end of the file included) does
// not return: the source raises its program's read error, which ends the decoding.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint8_t NextByte() = 0;
};

}  // namespace vanto
