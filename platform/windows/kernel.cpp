// KERNEL over the C library and POSIX files.
#include "platform/windows/kernel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/dos/dos_file.h"

namespace win {

// Provides memory blocks, read-only files and the Windows directory on top of the C library and
// POSIX calls. A memory handle points to a small record that owns the bytes and counts locks; the
// bytes stay at one address from allocation to release. File handles are plain descriptors: _lopen
// yields one for the read and seek calls, and _lclose must give it back. The memory limit is
// shared with bitmap creation.
class GlobalBlock {
 public:
  void* bytes = nullptr;
  int locks = 0;
};

namespace {

std::size_t gMemoryLimit = std::size_t{1} << 30;
std::size_t gLiveBlocks = 0;

int OpenForReading(const char* path) {
  return open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

}  // namespace

// Applies to later requests only; blocks already granted stay.
void SetMemoryLimit(std::size_t bytes) {
  gMemoryLimit = bytes;
}
std::size_t MemoryLimit() {
  return gMemoryLimit;
}

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
  if ((flags & GMEM_MOVEABLE) == 0 || bytes > gMemoryLimit) return nullptr;
  // calloc leaves untouched pages to the system, so a large block costs only what is used.
  void* memory = std::calloc(bytes == 0 ? 1 : bytes, 1);
  if (memory == nullptr) return nullptr;
  auto* block = new GlobalBlock;
  block->bytes = memory;
  ++gLiveBlocks;
  return block;
}

void* GlobalLock(HGLOBAL block) {
  if (block == nullptr) return nullptr;
  ++block->locks;
  return block->bytes;
}

BOOL GlobalUnlock(HGLOBAL block) {
  if (block == nullptr || block->locks == 0) return FALSE;
  --block->locks;
  // After two locks the first unlock returns TRUE and the second FALSE; FALSE also answers a block
  // that was not locked.
  return block->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL block) {
  if (block == nullptr) return nullptr;
  // Pointers obtained from GlobalLock end here.
  std::free(block->bytes);
  delete block;
  --gLiveBlocks;
  return nullptr;
}

DWORD GlobalCompact(DWORD) {
  // Capped to what a DWORD can hold: a limit of 8 GiB is reported as 0xFFFFFFFF.
  return gMemoryLimit > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(gMemoryLimit);
}

std::size_t LiveGlobalBlocks() {
  return gLiveBlocks;
}

HFILE _lopen(const char* path, int readWrite) {
  if (path == nullptr || readWrite != OF_READ) return HFILE_ERROR;
  int fd = OpenForReading(path);
  // Only a missing name is looked up again; other errors, such as denied permission, fail at once.
  if (fd < 0 && errno == ENOENT) {
    std::string hostPath;
    if (pc98::ResolveDosPath(path, hostPath) == pc98::DosError::None) {
      fd = OpenForReading(hostPath.c_str());
    }
  }
  if (fd < 0) return HFILE_ERROR;
  struct stat info {};
  // A directory can be opened read-only, so it has to be turned away here.
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return HFILE_ERROR;
  }
  // Opened without blocking so that a FIFO with no writer cannot hang the open.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

UINT _lread(HFILE file, void* buffer, UINT bytes) {
  auto* out = static_cast<char*>(buffer);
  UINT done = 0;
  while (done < bytes) {
    // One read may deliver less than asked, so the loop goes on until the request is filled, the
    // file ends or an error other than an interruption occurs.
    const ssize_t got = read(file, out + done, bytes - done);
    if (got > 0) {
      done += static_cast<UINT>(got);
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  return done;
}

LONG _llseek(HFILE file, LONG offset, int origin) {
  static constexpr int kWhence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (origin < 0 || origin > 2) return -1;
  const off_t position = lseek(file, offset, kWhence[origin]);
  // Positions beyond 0x7FFFFFFF are reported as -1.
  return position < 0 || position > 0x7FFFFFFF ? -1 : static_cast<LONG>(position);
}

HFILE _lclose(HFILE file) {
  return close(file) == 0 ? 0 : HFILE_ERROR;
}

std::string WindowsDirectory() {
  // A variable that is set but empty counts as unset.
  if (const char* windir = std::getenv("WINDIR"); windir != nullptr && *windir != '\0') {
    return windir;
  }
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config != '\0') {
    return config;
  }
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.config";
}

}  // namespace win
