// Holding, checking and following the machine file.
#include "tools/pc98/monitor/machine_link.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>

#include "platform/machine/monitor_launch.h"

namespace pc98tool {

namespace {

sigjmp_buf* gBusJump = nullptr;
// The mapping of the machine file now followed, for the bus-error handler.
char* volatile gMapped = nullptr;

void OnBusError(int signal, siginfo_t* info, void*) {
  if (gBusJump != nullptr) siglongjmp(*gBusJump, 1);
  // Anywhere else (an event handler storing the pointer, the beat) the part of the file that
  // was cut off is replaced by zero pages, so that the touch completes harmlessly; the next
  // check of the file finds it shrunk and lets it go.
  char* const mapped = gMapped;
  const char* address = static_cast<const char*>(info->si_addr);
  if (mapped != nullptr && address >= mapped && address < mapped + sizeof(pc98::MachineState) &&
      mmap(mapped, sizeof(pc98::MachineState), PROT_READ | PROT_WRITE,
           MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED) {
    return;
  }
  // A bus error anywhere else is a fault of the monitor itself.
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigaction(signal, &standard, nullptr);
  raise(signal);
}

void InstallBusErrorHandler() {
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigaction(SIGBUS, &action, nullptr);
}

}  // namespace

MachineLink::~MachineLink() {
  Close();
}

bool MachineLink::GuardedRead(const std::function<void()>& read) {
  static const bool installed = [] {
    InstallBusErrorHandler();
    return true;
  }();
  (void)installed;
  sigjmp_buf jump;
  if (sigsetjmp(jump, 1) != 0) {
    gBusJump = nullptr;
    return false;
  }
  gBusJump = &jump;
  read();
  gBusJump = nullptr;
  return true;
}

bool MachineLink::Open(bool create, std::string& error) {
  Close();
  struct stat named {};
  if (!create && stat(path_.c_str(), &named) != 0) {
    error = "no machine file: " + path_;
    return false;
  }
  auto file = std::make_unique<pc98::MachineFile>();
  if (const host::Status mapped = file->Open(path_); !mapped) {
    error = mapped.Message();
    return false;
  }
  // The file that was mapped: opened again by name, and taken only when it is the same.
  const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat opened {};
  if (fd < 0 || fstat(fd, &opened) != 0 ||
      opened.st_size != static_cast<off_t>(sizeof(pc98::MachineState))) {
    if (fd >= 0) close(fd);
    error = "the machine file changed while it was opened: " + path_;
    return false;
  }
  file_ = std::move(file);
  gMapped = reinterpret_cast<char*>(&file_->State());
  InstallBusErrorHandler();  // in place of the DOS programs' one that the file set
  fd_ = fd;
  device_ = opened.st_dev;
  inode_ = opened.st_ino;
  if (!Hold(error)) {
    Close();
    return false;
  }
  return true;
}

void MachineLink::Close() {
  if (file_ && held_ && Check() != Health::Shrunk) {
    GuardedRead([this] {
      std::int32_t mine = getpid();
      std::atomic_ref<std::int32_t>(State().monitorPid).compare_exchange_strong(mine, 0);
      PointerChanged();
    });
  }
  held_ = false;
  gMapped = nullptr;
  file_.reset();
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

MachineLink::Health MachineLink::Check(bool path) const {
  struct stat mapped {};
  if (fd_ < 0 || fstat(fd_, &mapped) != 0 ||
      mapped.st_size < static_cast<off_t>(sizeof(pc98::MachineState))) {
    return Health::Shrunk;
  }
  if (!path) return Health::Fine;
  struct stat named {};
  if (stat(path_.c_str(), &named) != 0) return Health::Removed;
  if (named.st_dev != device_ || named.st_ino != inode_) return Health::Replaced;
  return Health::Fine;
}

bool MachineLink::Hold(std::string& error) {
  pc98::MachineState& state = State();
  std::atomic_ref<std::int32_t> monitorPid(state.monitorPid);
  const std::int32_t mine = getpid();
  std::int32_t seen = monitorPid.load();
  if (seen != mine && pc98::MonitorRunning(state)) {
    error =
        "a monitor of this machine runs already (process " + std::to_string(seen) + "): " + path_;
    return false;
  }
  // The beat first, so that a program that finds this pid finds it alive.
  std::atomic_ref<std::uint64_t>(state.monitorBeatMs).store(pc98::MonotonicMs());
  // Exchanged only from the value judged dead or absent: of two monitors starting at once,
  // one wins.
  if (!monitorPid.compare_exchange_strong(seen, mine)) {
    error =
        "a monitor of this machine runs already (process " + std::to_string(seen) + "): " + path_;
    return false;
  }
  std::atomic_ref<std::uint32_t>(state.monitorBeat).fetch_add(1);
  held_ = true;
  PointerChanged();
  return true;
}

bool MachineLink::Beat() {
  if (!file_) return true;
  pc98::MachineState& state = State();
  if (std::atomic_ref<std::int32_t>(state.monitorPid).load() != getpid()) {
    held_ = false;
    return false;
  }
  std::atomic_ref<std::uint64_t>(state.monitorBeatMs).store(pc98::MonotonicMs());
  std::atomic_ref<std::uint32_t>(state.monitorBeat).fetch_add(1);
  return true;
}

void MachineLink::PointerChanged() {
  std::uint32_t& word = State().pointerGeneration;
  std::atomic_ref<std::uint32_t>(word).fetch_add(1, std::memory_order_release);
  syscall(SYS_futex, &word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace pc98tool
