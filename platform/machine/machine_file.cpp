// Creating, checking and mapping the machine file.
#include "platform/machine/machine_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/machine/machine_upgrade.h"

namespace pc98 {
namespace {

std::string SystemError(const std::string& path) {
  return path + ": " + std::strerror(errno);
}

// Writes a fresh power-on machine beside `path` and links it into place, so that a
// program never maps a half-written file and two programs starting at once agree on one.
bool CreateMachineFile(const std::string& path, std::string& error) {
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    error = "cannot create machine file " + SystemError(path);
    return false;
  }
  auto state = std::make_unique<MachineState>();
  PowerOn(*state);
  const char* bytes = reinterpret_cast<const char*>(state.get());
  std::size_t left = sizeof(MachineState);
  bool ok = true;
  while (left > 0 && ok) {
    const ssize_t written = write(fd, bytes, left);
    if (written <= 0) {
      ok = false;
    } else {
      bytes += written;
      left -= static_cast<std::size_t>(written);
    }
  }
  if (!ok) error = "cannot write machine file " + SystemError(temp);
  close(fd);
  if (ok && link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) {
    error = "cannot create machine file " + SystemError(path);
    ok = false;
  }
  unlink(temp.c_str());
  return ok;
}

}  // namespace

std::string MachineFilePath() {
  if (const char* named = std::getenv("VANTO_MACHINE"); named != nullptr && *named != '\0') {
    return named;
  }
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime) {
    return std::string(runtime) + "/vanto-pc98.machine";
  }
  const char* temp = std::getenv("TMPDIR");
  const std::string dir = temp != nullptr && *temp ? temp : "/tmp";
  return dir + "/vanto-pc98-" + std::to_string(getuid()) + ".machine";
}

bool MachineFile::Open(const std::string& path, std::string& error) {
  path_ = path;
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    if (!CreateMachineFile(path, error)) return false;
    fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  }
  if (fd < 0) {
    error = "cannot open machine file " + SystemError(path);
    return false;
  }
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      !GrowEarlierLayout(fd, info.st_size, path, error)) {
    close(fd);
    return false;
  }
  if (!S_ISREG(info.st_mode) || info.st_size != static_cast<off_t>(sizeof(MachineState))) {
    close(fd);
    error = "not a machine file (wrong size): " + path;
    return false;
  }
  void* mapped = mmap(nullptr, sizeof(MachineState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (mapped == MAP_FAILED) {
    error = "cannot map machine file " + SystemError(path);
    return false;
  }
  auto* state = static_cast<MachineState*>(mapped);
  if (state->signature != kMachineSignature) {
    munmap(mapped, sizeof(MachineState));
    error = "not a machine file (wrong signature): " + path;
    return false;
  }
  if (IsGrownEarlierLayout(*state)) StampCurrentLayout(*state);
  if (state->version != kMachineVersion || state->sizeBytes != sizeof(MachineState)) {
    munmap(mapped, sizeof(MachineState));
    error = "machine file of another version (" + std::to_string(state->version) +
            ", this suite uses " + std::to_string(kMachineVersion) + "): " + path;
    return false;
  }
  state_ = state;
  return true;
}

MachineFile::~MachineFile() {
  if (state_ != nullptr) munmap(state_, sizeof(MachineState));
}

}  // namespace pc98
