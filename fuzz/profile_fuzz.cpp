// The profile functions on any settings file: the viewer's reads of "VOXIW.INI" with its
// buffer sizes, results that fit their buffers, and writes that read back as written.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "fuzz/input_file.h"
#include "platform/windows/profile.h"

namespace {

constexpr const char* kSection = "VANTO Viewer";

// Reads `key` into a buffer of `size` bytes and checks the result against the buffer.
std::string ReadKey(const char* key, int size, const std::string& path) {
  std::string buffer(static_cast<std::size_t>(size) + 1, '\x7F');
  const int count =
      win::GetPrivateProfileString(kSection, key, "default", buffer.data(), size, path.c_str());
  if (count < 0 || count >= size || buffer[static_cast<std::size_t>(count)] != '\0' ||
      buffer[static_cast<std::size_t>(size)] != '\x7F' ||
      std::strlen(buffer.c_str()) > static_cast<std::size_t>(count)) {
    __builtin_trap();
  }
  return buffer.substr(0, static_cast<std::size_t>(count));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A directory of its own, since a write replaces the file by a rename beside it.
  static const vantofuzz::TemporaryDirectory directory("profile_fuzz");
  static const std::string path = directory.Path() + "/VOXIW.INI";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  const bool written = size == 0 || write(fd, data, size) == static_cast<ssize_t>(size);
  close(fd);
  if (!written) return 0;

  for (const char* key : {"Viewer", "AutoResize", "Directory", "magnify "}) {
    for (const int bufferBytes : {1, 2, 4, 79, 4096})
      ReadKey(key, bufferBytes, path);
  }
  win::GetPrivateProfileInt(kSection, "Magnify", 1, path.c_str());

  if (win::WritePrivateProfileString(kSection, "Magnify", "4", path.c_str()) &&
      win::GetPrivateProfileInt(kSection, " MAGNIFY", 1, path.c_str()) != 4) {
    __builtin_trap();
  }
  if (win::WritePrivateProfileString(kSection, "Viewer", "view -x", path.c_str()) &&
      ReadKey("viewer", 79, path) != "view -x") {
    __builtin_trap();
  }
  return 0;
}
