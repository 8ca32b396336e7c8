// Fuzz input as a file, for readers that open a path: an in-memory file that each input
// replaces, reached through /proc/self/fd; and a temporary directory.
#pragma once

#include <stdlib.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace vantofuzz {

class InputFile {
 public:
  explicit InputFile(const char* name)
      : fd_(memfd_create(name, 0)), path_("/proc/self/fd/" + std::to_string(fd_)) {}
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // False when the file could not be rewritten; the input is then skipped.
  bool Write(const std::uint8_t* data, std::size_t size) const {
    return fd_ >= 0 && ftruncate(fd_, 0) == 0 &&
           (size == 0 || pwrite(fd_, data, size, 0) == static_cast<ssize_t>(size));
  }
  const std::string& Path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

// A directory of the fuzzer's own for readers that write beside the file they read, removed
// when the fuzzer ends (an input that crashes it leaves the directory behind).
class TemporaryDirectory {
 public:
  explicit TemporaryDirectory(const char* prefix)
      : path_(
            (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string()) {
    if (mkdtemp(path_.data()) == nullptr) __builtin_trap();
  }
  ~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace vantofuzz
