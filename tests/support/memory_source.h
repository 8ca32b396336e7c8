// A byte source over bytes in memory that fails, as the DOS readers do, at the end.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "lib/imagefile/byte_source.h"

namespace vantotest {

struct SourceEnded : std::runtime_error {
  SourceEnded() : std::runtime_error("read past the end") {}
};

class MemorySource final : public vanto::ByteSource {
 public:
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::uint8_t NextByte() override {
    if (position_ >= bytes_.size()) throw SourceEnded();
    return static_cast<std::uint8_t>(bytes_[position_++]);
  }
  std::size_t Position() const { return position_; }
  void Rewind() { position_ = 0; }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

}  // namespace vantotest
