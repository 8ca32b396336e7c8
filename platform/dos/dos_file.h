// Files as DOS opens and reads them: names looked up without regard to letter case, "\"
// taken as a directory separator, and reads served from a sector buffer, so that a
// program reading one byte at a time makes no system call per byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/dos_error.h"

namespace pc98 {

// The host path that a DOS file name names, found component by component without regard
// to letter case; a component may also be the 8.3 alias of a host name (dos_directory.h).
// Returns FileNotFound when the last component is missing and PathNotFound when a directory
// on the way is.
DosError ResolveDosPath(std::string_view dosName, std::string& hostPath);

class DosFile {
 public:
  DosFile() = default;
  ~DosFile();
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;

  // Function 3Dh, read access. A directory or an unreadable file is AccessDenied.
  DosError Open(std::string_view dosName);
  bool IsOpen() const { return fd_ >= 0; }
  void Close();

  // Function 3Fh: up to `count` bytes; returns how many were read, fewer only at the end
  // of the file or after a failed read (Failed() tells which).
  std::size_t Read(void* destination, std::size_t count);

  // One byte; false at the end of the file or on a failed read.
  bool ReadByte(std::uint8_t& byte) {
    if (position_ < filled_) {
      byte = buffer_[position_++];
      return true;
    }
    return Refill() && (byte = buffer_[position_++], true);
  }

  bool Failed() const { return failed_; }

 private:
  static constexpr std::size_t kBufferBytes = 4096;
  bool Refill();

  int fd_ = -1;
  bool failed_ = false;
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  std::uint8_t buffer_[kBufferBytes];
};

}  // namespace pc98
