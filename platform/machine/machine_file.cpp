// Creating, checking, holding and mapping the machine file.
#include "platform/machine/machine_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/host/output_file.h"
#include "platform/host/shown_name.h"
#include "platform/machine/machine_hold.h"
#include "platform/machine/machine_upgrade.h"

namespace pc98 {
namespace {

constexpr const char* kPrivateFileName = "pc98.machine";
constexpr int kOpenAttempts = 5;

// `shown` is a path as host::ShownName shows it, as in every message here.
std::string SystemError(const std::string& shown, int number = errno) {
  return shown + ": " + std::strerror(number);
}

// Past a file-size limit (RLIMIT_FSIZE) writes fail with EFBIG while this lives, instead of
// ending the program with SIGXFSZ.
class IgnoredFileSizeSignal {
 public:
  IgnoredFileSizeSignal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &previous_);
  }
  ~IgnoredFileSizeSignal() { sigaction(SIGXFSZ, &previous_, nullptr); }
  IgnoredFileSizeSignal(const IgnoredFileSizeSignal&) = delete;
  IgnoredFileSizeSignal& operator=(const IgnoredFileSizeSignal&) = delete;

 private:
  struct sigaction previous_ {};
};

// Writes a fresh power-on machine beside `path` and links it into place, so that a
// program never maps a half-written file and two programs starting at once agree on one.
// Its blocks are reserved first: a full disk is a message here, never a bus error later.
bool CreateMachineFile(const std::string& path, const std::string& shown, std::string& error) {
  const IgnoredFileSizeSignal ignored;
  host::OutputFile out;
  if (const host::Status opened = out.Open(path, host::Existing::Keep); !opened) {
    if (out.TargetExists()) return true;  // another program was first, or a name to refuse
    error = "cannot create machine file: " + opened.Message();
    return false;
  }
  auto state = std::make_unique<MachineState>();
  PowerOn(*state);
  // The machine shows the user's pictures: no one else reads it.
  fchmod(out.Descriptor(), 0600);
  if (const int reserved = posix_fallocate(out.Descriptor(), 0, sizeof(MachineState));
      reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
    error = "no room for the machine file " + SystemError(shown, reserved);
    return false;
  }
  if (std::fwrite(state.get(), sizeof(MachineState), 1, out.Stream()) != 1) {
    error = "cannot write machine file " + SystemError(shown);
    return false;
  }
  if (const host::Status committed = out.Commit(); !committed && !out.TargetExists()) {
    error = "cannot create machine file: " + committed.Message();
    return false;
  }
  return true;
}

std::string OctalMode(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Makes the private directory and its missing parents (mode 0700) and checks that it is a
// directory of this user's that no one else may enter.
bool EnsurePrivateDirectory(const std::string& dir, std::string& error) {
  const std::string shown = host::ShownName(dir);
  for (std::size_t slash = dir.find('/', 1); slash != std::string::npos;
       slash = dir.find('/', slash + 1)) {
    mkdir(dir.substr(0, slash).c_str(), 0700);
  }
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    error = "cannot create the machine's directory " + SystemError(shown);
    return false;
  }
  struct stat info {};
  if (lstat(dir.c_str(), &info) != 0) {
    error = "cannot create the machine's directory " + SystemError(shown);
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    error = "the machine's directory " + shown + " is not a directory";
    return false;
  }
  if (info.st_uid != geteuid()) {
    error = "the machine's directory " + shown + " belongs to another user (uid " +
            std::to_string(info.st_uid) + ")";
    return false;
  }
  if ((info.st_mode & 077) != 0) {
    error = "the machine's directory " + shown + " is open to other users (mode " +
            OctalMode(info.st_mode) + "; it must be 0700)";
    return false;
  }
  return true;
}

// What a name that is no regular file names, as a refusal.
std::string NotARegularFile(const std::string& shown, mode_t mode) {
  const char* kind = S_ISFIFO(mode)   ? "a FIFO"
                     : S_ISCHR(mode)  ? "a character device"
                     : S_ISBLK(mode)  ? "a block device"
                     : S_ISSOCK(mode) ? "a socket"
                     : S_ISDIR(mode)  ? "a directory"
                     : S_ISLNK(mode)  ? "a symbolic link (links are not followed)"
                                      : "not a regular file";
  return shown + " is " + kind + ", not a machine file";
}

std::string OpenError(const std::string& path, const std::string& shown, int number) {
  struct stat info {};
  if ((number == ELOOP || number == EISDIR || number == ENXIO || number == EOPNOTSUPP) &&
      lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    return NotARegularFile(shown, info.st_mode);
  }
  return "cannot open machine file " + SystemError(shown, number);
}

// Why a mapped state is no machine of this suite, or "" when it is one.
std::string HeaderFault(const MachineState& state, const std::string& shown) {
  if (state.signature != kMachineSignature) {
    return "not a machine file (wrong signature): " + shown;
  }
  if (state.version != kMachineVersion || state.sizeBytes != sizeof(MachineState)) {
    return "machine file of another version (" + std::to_string(state.version) +
           ", this suite uses " + std::to_string(kMachineVersion) + "): " + shown;
  }
  return {};
}

// A mapped machine file that is cut short, or whose pages find no room on a full disk,
// raises SIGBUS at the next touch of the missing part. The program that holds the machine
// ends then with one line, never with a signal.
struct BusErrorGuard {
  const char* start = nullptr;
  std::size_t length = 0;
  char message[1024] = {};
  std::size_t messageLength = 0;
};
BusErrorGuard gGuard;

void OnBusError(int, siginfo_t* info, void*) {
  const char* address = static_cast<const char*>(info->si_addr);
  if (gGuard.start != nullptr && address >= gGuard.start &&
      address < gGuard.start + gGuard.length) {
    [[maybe_unused]] const ssize_t written =
        write(STDERR_FILENO, gGuard.message, gGuard.messageLength);
    _exit(1);
  }
  // Not the machine: the fault happens again on return and ends the program as it would have.
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  sigaction(SIGBUS, &defaults, nullptr);
}

void GuardMapping(const void* start, const std::string& shown) {
  const std::string message = std::string(program_invocation_short_name) + ": the machine file " +
                              shown + " was cut short or its disk is full\n";
  gGuard.start = nullptr;
  gGuard.messageLength = std::min(message.size(), sizeof gGuard.message);
  std::memcpy(gGuard.message, message.data(), gGuard.messageLength);
  gGuard.length = sizeof(MachineState);
  gGuard.start = static_cast<const char*>(start);
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, nullptr);
}

}  // namespace

std::string PrivateMachineDirectory() {
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
    return std::string(state) + "/vanto";
  }
  std::string home;
  if (const char* named = std::getenv("HOME"); named != nullptr && named[0] == '/') {
    home = named;
  } else if (const passwd* entry = getpwuid(getuid());
             entry != nullptr && entry->pw_dir[0] == '/') {
    home = entry->pw_dir;
  } else {
    return {};
  }
  while (home.size() > 1 && home.back() == '/')
    home.pop_back();
  return home + "/.local/state/vanto";
}

std::string MachineFilePath() {
  if (const char* named = std::getenv("VANTO_MACHINE"); named != nullptr && *named != '\0') {
    return named;
  }
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime) {
    return std::string(runtime) + "/vanto-pc98.machine";
  }
  const std::string dir = PrivateMachineDirectory();
  return dir.empty() ? std::string() : dir + "/" + kPrivateFileName;
}

host::Status MachineFile::Open(const std::string& path, MachineUse use) {
  Close();
  path_ = path;
  if (path.empty())
    return host::Refuse("no machine file: set VANTO_MACHINE, XDG_RUNTIME_DIR or HOME");
  std::string error;
  if (const std::string dir = PrivateMachineDirectory();
      !dir.empty() && path == dir + "/" + kPrivateFileName && !EnsurePrivateDirectory(dir, error)) {
    return host::Refuse(error);
  }
  const std::string shown = host::ShownName(path);
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    bool retry = false;
    if (OpenOnce(path, shown, error, use, retry)) return {};
    if (!retry) return host::Refuse(error);
  }
  return host::Refuse("the machine file " + shown + " is replaced again and again");
}

bool MachineFile::OpenOnce(const std::string& path, const std::string& shown, std::string& error,
                           MachineUse use, bool& retry) {
  bool readOnly = use == MachineUse::Look;
  // Not following links, and without waiting for a FIFO's other end or taking a terminal.
  const auto flags = [&readOnly] {
    return (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
  };
  int fd = open(path.c_str(), flags());
  if (fd < 0 && errno == ENOENT) {
    if (!CreateMachineFile(path, shown, error)) return false;
    fd = open(path.c_str(), flags());
  }
  if (fd < 0) {
    error = OpenError(path, shown, errno);
    return false;
  }
  const auto fail = [&](const std::string& message) {
    close(fd);  // and with it the hold when it is this file's own
    holdFd_ = -1;
    ownsHold_ = false;
    error = message;
    return false;
  };
  struct stat info {};
  if (fstat(fd, &info) != 0) return fail("cannot open machine file " + SystemError(shown));
  if (!S_ISREG(info.st_mode)) return fail(NotARegularFile(shown, info.st_mode));
  if (info.st_uid != geteuid()) {
    return fail(shown + " belongs to another user (uid " + std::to_string(info.st_uid) +
                "), not used as this user's machine file");
  }
  const auto wrongSize = [&] { return info.st_size != static_cast<off_t>(sizeof(MachineState)); };
  const bool earlierLayout = info.st_size == static_cast<off_t>(kMachineVersion1Bytes);
  if (wrongSize() && !earlierLayout) return fail("not a machine file (wrong size): " + shown);
  if (earlierLayout && readOnly) {
    // Even a reader grows a file of the earlier layout, as every program does.
    readOnly = false;
    const int writable = open(path.c_str(), flags());
    struct stat same {};
    if (writable < 0 || fstat(writable, &same) != 0 || same.st_ino != info.st_ino ||
        same.st_dev != info.st_dev) {
      const int number = writable < 0 ? errno : ESTALE;
      if (writable >= 0) close(writable);
      return fail("machine file of an earlier layout, which cannot be grown here: " +
                  SystemError(shown, number));
    }
    close(fd);
    fd = writable;
  }

  if (use != MachineUse::Watch) {
    const HoldKind kind = readOnly ? HoldKind::Shared : HoldKind::Exclusive;
    holdFd_ = HoldMachine(fd, kind, shown, error);
    if (holdFd_ < 0) return fail(error);
    ownsHold_ = holdFd_ == fd;
    // The wait may have been long: the file may have been replaced or cut meanwhile.
    struct stat named {};
    if (lstat(path.c_str(), &named) != 0 || named.st_dev != info.st_dev ||
        named.st_ino != info.st_ino) {
      retry = true;
      return fail("the machine file " + shown + " was replaced");
    }
    if (fstat(fd, &info) != 0) return fail("cannot open machine file " + SystemError(shown));
  }
  if (!readOnly && !GrowEarlierLayout(fd, info.st_size, shown, error)) return fail(error);
  if (wrongSize()) return fail("not a machine file (wrong size): " + shown);
  // A sparse file (cut and regrown, or copied sparsely) gets its blocks now, while a full
  // disk can still be said in words.
  if (!readOnly && info.st_blocks * 512 < info.st_size) {
    const int reserved = posix_fallocate(fd, 0, sizeof(MachineState));
    if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
      return fail("no room for the machine file " + SystemError(shown, reserved));
    }
  }
  void* mapped = mmap(nullptr, sizeof(MachineState), readOnly ? PROT_READ : PROT_READ | PROT_WRITE,
                      MAP_SHARED, fd, 0);
  if (mapped == MAP_FAILED) return fail("cannot map machine file " + SystemError(shown));
  auto* state = static_cast<MachineState*>(mapped);
  if (use != MachineUse::Watch) GuardMapping(mapped, shown);
  if (!readOnly && IsGrownEarlierLayout(*state)) StampCurrentLayout(*state);
  if (const std::string fault = HeaderFault(*state, shown); !fault.empty()) {
    if (use != MachineUse::Repair) {
      munmap(mapped, sizeof(MachineState));
      gGuard.start = nullptr;
      return fail(fault);
    }
    PowerOn(*state);
  }
  if (holdFd_ != fd) close(fd);
  if (use == MachineUse::Draw || use == MachineUse::Repair) HandDownHold(holdFd_);
  state_ = state;
  return true;
}

void MachineFile::Close() {
  if (state_ != nullptr) {
    if (gGuard.start == reinterpret_cast<const char*>(state_)) gGuard.start = nullptr;
    munmap(state_, sizeof(MachineState));
    state_ = nullptr;
  }
  // Closing the parent's descriptor would not free its hold, but the programs this one
  // starts later still need it.
  if (holdFd_ >= 0 && ownsHold_) close(holdFd_);
  holdFd_ = -1;
  ownsHold_ = false;
}

MachineFile::~MachineFile() {
  Close();
}

}  // namespace pc98
