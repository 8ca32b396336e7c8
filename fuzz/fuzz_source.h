// A byte source over fuzz input that fails at the end as the DOS programs' readers do:
// with run-time error 100.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/imagefile/byte_source.h"
#include "platform/dos/run_time.h"

namespace vantofuzz {

class InputSource final : public vanto::ByteSource {
 public:
  InputSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t NextByte() override {
    if (position_ >= size_) pc98::RaiseRuntimeError(pc98::RuntimeErrorCode::DiskRead);
    return data_[position_++];
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

}  // namespace vantofuzz
