// A console whose input is a given text and whose output is captured, as a pipe would be.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/console/console.h"

namespace vantotest {

class MemoryConsole {
 public:
  explicit MemoryConsole(const std::string& input = "")
      : inputText_(input),
        in_(input.empty() ? std::fopen("/dev/null", "r")
                          : fmemopen(inputText_.data(), inputText_.size(), "r")),
        out_(open_memstream(&buffer_, &size_)),
        console_(std::make_unique<pc98::Console>(in_, out_)) {}
  ~MemoryConsole() {
    console_.reset();
    std::fclose(in_);
    std::fclose(out_);
    std::free(buffer_);
  }
  pc98::Console& Get() { return *console_; }
  std::string Output() {
    std::fflush(out_);
    return std::string(buffer_, size_);
  }

 private:
  std::string inputText_;
  std::FILE* in_;
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* out_;
  std::unique_ptr<pc98::Console> console_;
};

}  // namespace vantotest
