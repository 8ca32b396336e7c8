// The machine's advisory lock, its hand-down to started programs and the name of its holder.
#include "platform/machine/machine_hold.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/host/shown_name.h"

namespace pc98 {
namespace {

constexpr std::chrono::milliseconds kQuietWait{200};

bool SameFile(int a, int b) {
  struct stat first {
  }, second{};
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// The descriptor named by the environment mark when it is open on the same file as `fd`.
int InheritedHold(int fd) {
  const char* mark = std::getenv(kMachineHoldVariable);
  if (mark == nullptr || *mark == '\0') return -1;
  char* end = nullptr;
  const long number = std::strtol(mark, &end, 10);
  if (*end != '\0' || number < 0 || number > 1 << 20 || number == fd) return -1;
  const int inherited = static_cast<int>(number);
  if (fcntl(inherited, F_GETFD) < 0 || !SameFile(inherited, fd)) return -1;
  return inherited;
}

int Lock(int fd, int operation) {
  int result;
  do {
    result = flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

std::string ProcessName(long pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

}  // namespace

std::string HolderOf(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return "another program";
  bool held = false;
  // Lines as "1: FLOCK  ADVISORY  WRITE 1234 fe:00:10953610 0 EOF"; waiters have "->".
  std::ifstream locks("/proc/locks");
  if (!locks.is_open()) return "another program";
  std::string line;
  long onInode = 0, onFile = 0;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, type, advisory, access, where;
    long pid = 0;
    if (!(fields >> number >> type) || type != "FLOCK") continue;
    if (!(fields >> advisory >> access >> pid >> where)) continue;
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
    if (inode != static_cast<unsigned long long>(info.st_ino) || pid == getpid()) continue;
    held = true;
    if (major == major(info.st_dev) && minor == minor(info.st_dev)) {
      if (onFile <= 0) onFile = pid;
    } else if (onInode <= 0) {
      onInode = pid;  // some file systems show another device number than stat gives
    }
  }
  const long pid = onFile > 0 ? onFile : onInode;
  if (pid <= 0) return held ? "another program" : "";
  const std::string name = ProcessName(pid);
  return (name.empty() ? std::string("a program") : name) + " (process " + std::to_string(pid) +
         ")";
}

int HoldMachine(int fd, HoldKind kind, const std::string& shownPath, std::string& error) {
  // The parent's exclusive hold covers this program; locking that descriptor again is then
  // a no-op, and it is never unlocked here, which would free the parent's hold too.
  if (const int inherited = InheritedHold(fd); inherited >= 0) {
    if (Lock(inherited, LOCK_EX | LOCK_NB) == 0) return inherited;
  }
  const int operation = kind == HoldKind::Exclusive ? LOCK_EX : LOCK_SH;
  // A hold about to end is waited for without a word. After that the holder is named; a
  // hold that /proc/locks does not show on this file (some file systems show another inode)
  // is looked for once more after a pause, and then the wait names no one.
  const auto deadline = std::chrono::steady_clock::now() + kQuietWait;
  std::string holder;
  bool missed = false;
  while (holder.empty()) {
    if (Lock(fd, operation | LOCK_NB) == 0) return fd;
    if (errno != EWOULDBLOCK) {
      error = "cannot lock machine file " + shownPath + ": " + std::strerror(errno);
      return -1;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      holder = HolderOf(fd);  // empty when the hold ended meanwhile, or is not seen
      if (holder.empty() && missed) holder = "another program";
      if (!holder.empty()) break;
      missed = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const std::string notice = std::string(program_invocation_short_name) + ": waiting for " +
                             host::ShownName(holder) + ", which is using the machine " + shownPath +
                             "\n";
  std::fputs(notice.c_str(), stderr);
  std::fflush(stderr);
  if (Lock(fd, operation) != 0) {
    error = "cannot lock machine file " + shownPath + ": " + std::strerror(errno);
    return -1;
  }
  return fd;
}

void HandDownHold(int holdFd) {
  const int flags = fcntl(holdFd, F_GETFD);
  if (flags >= 0) fcntl(holdFd, F_SETFD, flags & ~FD_CLOEXEC);
  setenv(kMachineHoldVariable, std::to_string(holdFd).c_str(), 1);
}

}  // namespace pc98
