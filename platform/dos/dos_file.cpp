// DOS file lookup and buffered reading.
#include "platform/dos/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos/dos_directory.h"

namespace pc98 {
namespace {

// Turns a DOS name into a host path, then serves reads of that file from a fixed buffer. Opening
// resolves the name one component at a time and keeps the descriptor only once it proves not to be
// a directory. Reads drain the buffer between position_ and filled_ and refill it when the two
// meet, so both must be reset whenever the descriptor changes.
bool Exists(const std::string& path, struct stat& info) {
  return lstat(path.c_str(), &info) == 0;
}

}  // namespace

DosError ResolveDosPath(std::string_view dosName, std::string& hostPath) {
  std::string name(dosName);
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.empty()) return DosError::FileNotFound;

  std::string path = name.front() == '/' ? "/" : "";
  std::size_t start = name.front() == '/' ? 1 : 0;
  // "<=" lets a trailing separator yield one last empty component: "DATA\" has size 5, and after
  // "DATA" start is 5, so the name is refused. Doubled separators inside a name are skipped.
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const bool last = end == name.size();
    const std::string component = name.substr(start, end - start);
    start = end + 1;
    if (component.empty()) {
      if (last) return DosError::FileNotFound;  // a name that ends in a separator
      continue;
    }
    const std::string directory = path;
    const std::string prefix = path.empty() || path.back() == '/' ? path : path + "/";
    std::string candidate = prefix + component;
    struct stat info {};
    // The exact spelling wins; the directory is searched only when it is absent.
    if (!Exists(candidate, info)) {
      std::string found;
      if (component == "." || component == ".." || !FindHostName(directory, component, found)) {
        return last ? DosError::FileNotFound : DosError::PathNotFound;
      }
      candidate = prefix + found;
      if (!Exists(candidate, info)) return last ? DosError::FileNotFound : DosError::PathNotFound;
    }
    // stat follows links, unlike Exists, so a link to a directory may stand in mid-path.
    if (!last && stat(candidate.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
      return DosError::PathNotFound;
    }
    path = candidate;
  }
  hostPath = path;
  return DosError::None;
}

DosFile::~DosFile() {
  Close();
}

// The member initializers have already set fd_ to -1, so the Close inside the assignment has
// nothing to close.
DosFile::DosFile(DosFile&& other) noexcept {
  *this = std::move(other);
}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    failed_ = other.failed_;
    position_ = other.position_;
    filled_ = other.filled_;
    std::memcpy(buffer_, other.buffer_, filled_);
    // Ownership moves with the descriptor; otherwise both destructors would close it.
    other.fd_ = -1;
    other.position_ = other.filled_ = 0;
  }
  return *this;
}

DosError DosFile::Open(std::string_view dosName) {
  Close();
  std::string hostPath;
  if (const DosError error = ResolveDosPath(dosName, hostPath); error != DosError::None) {
    return error;
  }
  const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? DosError::FileNotFound : DosError::AccessDenied;
  struct stat info {};
  // Opening a directory read-only succeeds on the host, so it has to be caught here.
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return DosError::AccessDenied;
  }
  // Opened without blocking so that a FIFO with no writer cannot hang the open; reads
  // block as usual from here on.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  failed_ = false;
  position_ = filled_ = 0;
  return DosError::None;
}

// failed_ is left alone, so Failed() still answers after closing.
void DosFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  position_ = filled_ = 0;
}

bool DosFile::Refill() {
  // Emptying the buffer first keeps position_ equal to filled_ on every failing return.
  position_ = filled_ = 0;
  if (fd_ < 0 || failed_) return false;
  for (;;) {
    const ssize_t got = read(fd_, buffer_, kBufferBytes);
    if (got > 0) {
      filled_ = static_cast<std::size_t>(got);
      return true;
    }
    if (got == 0) return false;
    if (errno != EINTR) {
      // Sticky: no further read is tried until another Open. End of file sets nothing.
      failed_ = true;
      return false;
    }
  }
}

std::size_t DosFile::Read(void* destination, std::size_t count) {
  auto* out = static_cast<std::uint8_t*>(destination);
  std::size_t done = 0;
  while (done < count) {
    if (position_ == filled_ && !Refill()) break;
    // Asking for 5000 bytes with 4096 buffered takes 4096, refills, then takes the remaining 904.
    const std::size_t take = std::min(count - done, filled_ - position_);
    std::memcpy(out + done, buffer_ + position_, take);
    position_ += take;
    done += take;
  }
  return done;
}

}  // namespace pc98
