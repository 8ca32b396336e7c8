// pc98 load's PNG input: any file must be read or refused with a message.
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "tools/pc98/png_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The reader takes a path, so the input becomes an in-memory file.
  static const int fd = memfd_create("indexed_png_fuzz", 0);
  if (fd < 0) return 0;
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  (void)pc98tool::ReadIndexedPng("/proc/self/fd/" + std::to_string(fd));
  return 0;
}
