// Growing a version 1 machine file: the appended part is all zero, which is a cleared text
// screen and an empty key buffer, so nothing but the size and the stamp has to change.
// Two programs upgrading at once do the same, so either order gives the same file.
#include "platform/machine/machine_upgrade.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace pc98 {
namespace {

// The fields of the header that tell a layout apart; the same in every version.
struct LayoutStamp {
  std::array<char, 8> signature;
  std::uint32_t version;
  std::uint32_t sizeBytes;
};
static_assert(sizeof(LayoutStamp) == 16);

}  // namespace

bool GrowEarlierLayout(int fd, off_t& sizeBytes, const std::string& shownPath, std::string& error) {
  if (sizeBytes != static_cast<off_t>(kMachineVersion1Bytes)) return true;
  LayoutStamp stamp{};
  if (pread(fd, &stamp, sizeof stamp, 0) != static_cast<ssize_t>(sizeof stamp)) return true;
  if (stamp.signature != kMachineSignature || stamp.version != 1 ||
      stamp.sizeBytes != kMachineVersion1Bytes) {
    return true;  // refused later as it is
  }
  // The space is reserved, so that a full disk is this message and not a bus error later.
  const int reserved = posix_fallocate(fd, 0, static_cast<off_t>(sizeof(MachineState)));
  if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
    error = "cannot grow machine file to the current layout: " + shownPath + ": " +
            std::strerror(reserved);
    return false;
  }
  if (reserved != 0 && ftruncate(fd, static_cast<off_t>(sizeof(MachineState))) != 0) {
    error = "cannot grow machine file to the current layout: " + shownPath + ": " +
            std::strerror(errno);
    return false;
  }
  sizeBytes = static_cast<off_t>(sizeof(MachineState));
  return true;
}

bool IsGrownEarlierLayout(const MachineState& state) {
  return state.signature == kMachineSignature &&
         std::atomic_ref<const std::uint32_t>(state.version).load() == 1 &&
         std::atomic_ref<const std::uint32_t>(state.sizeBytes).load() == kMachineVersion1Bytes;
}

void StampCurrentLayout(MachineState& state) {
  std::atomic_ref<std::uint32_t>(state.sizeBytes).store(sizeof(MachineState));
  std::atomic_ref<std::uint32_t>(state.version).store(kMachineVersion);
}

}  // namespace pc98
