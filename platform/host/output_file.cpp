// Output files: unnamed or hidden temporaries, publishing, and the clean-up of leftovers.
#include "platform/host/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <utility>

#include "platform/host/shown_name.h"

namespace host {
namespace {

constexpr int kMaxLinks = 40;                // as the kernel follows at most
constexpr std::size_t kKeptNameBytes = 180;  // of the target's name in its temporary's

// The named temporaries that exist now, for the signal handler, which may only read atomics
// and call unlink. A path is marked live before its file is made and unmarked once the name
// is gone, so the handler may unlink a name that does not exist: harmless.
struct TemporarySlot {
  std::atomic<bool> taken{false};
  std::atomic<bool> live{false};
  char path[PATH_MAX];
};
constexpr int kTemporarySlots = 512;  // more than the most threads, each with one output
std::array<TemporarySlot, kTemporarySlots> temporarySlots;
std::atomic<bool> namedOnly{false};

int ClaimSlot() {
  for (int i = 0; i < kTemporarySlots; ++i) {
    bool expected = false;
    if (temporarySlots[i].taken.compare_exchange_strong(expected, true)) return i;
  }
  return -1;
}

void OnInterrupt(int signal) {
  for (TemporarySlot& slot : temporarySlots) {
    if (slot.live.load(std::memory_order_acquire)) unlink(slot.path);
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// This host's name as it may stand in a file name: letters, digits and '_'.
const std::string& HostTag() {
  static const std::string tag = [] {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return std::string("host");
    std::string text(name, strnlen(name, 32));
    for (char& c : text) {
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      if (!plain) c = '_';
    }
    return text;
  }();
  return tag;
}

bool AllDigits(std::string_view text) {
  if (text.empty() || text.size() > 10) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The process that made `fileName`, when it is a temporary of this host; else 0.
pid_t TemporaryOwner(std::string_view fileName) {
  constexpr std::string_view kEnd = ".tmp";
  if (fileName.size() < 2 + kEnd.size() || fileName[0] != '.' ||
      fileName.substr(fileName.size() - kEnd.size()) != kEnd) {
    return 0;
  }
  std::string_view tag = fileName.substr(0, fileName.size() - kEnd.size());
  const std::size_t dot = tag.rfind('.');
  if (dot == 0 || dot == std::string_view::npos) return 0;
  tag.remove_prefix(dot + 1);  // HOST-PID-NUMBER
  const std::size_t numberDash = tag.rfind('-');
  if (numberDash == std::string_view::npos || !AllDigits(tag.substr(numberDash + 1))) return 0;
  const std::size_t pidDash = tag.rfind('-', numberDash - 1);
  if (pidDash == std::string_view::npos || numberDash == 0) return 0;
  const std::string_view pidText = tag.substr(pidDash + 1, numberDash - pidDash - 1);
  if (tag.substr(0, pidDash) != HostTag() || !AllDigits(pidText)) return 0;
  const long long pid = std::stoll(std::string(pidText));
  return pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

// Removes the temporaries in `directory` that processes of this host left when they were
// killed: files of this user whose process no longer runs. Each directory once a process.
void RemoveDeadTemporaries(int directory) {
  struct stat info {};
  if (fstat(directory, &info) != 0) return;
  static std::mutex mutex;
  static std::set<std::pair<dev_t, ino_t>> cleaned;
  {
    const std::lock_guard<std::mutex> lock(mutex);
    if (!cleaned.insert({info.st_dev, info.st_ino}).second) return;
  }
  const int listing = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* entries = fdopendir(listing);
  if (entries == nullptr) {
    close(listing);
    return;
  }
  const pid_t self = getpid();
  while (const dirent* entry = readdir(entries)) {
    const pid_t owner = TemporaryOwner(entry->d_name);
    if (owner == 0 || owner == self || kill(owner, 0) == 0 || errno != ESRCH) continue;
    struct stat file {};
    if (fstatat(directory, entry->d_name, &file, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(file.st_mode) && file.st_uid == geteuid()) {
      unlinkat(directory, entry->d_name, 0);
    }
  }
  closedir(entries);
}

// The file that `path` finally names: symbolic links followed to their last target, which
// need not exist yet.
Result<std::string> FollowLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    struct stat info {};
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = readlink(current.c_str(), target.data(), target.size());
    if (length < 0) return Refuse(std::strerror(errno));
    target.resize(static_cast<std::size_t>(length));
    if (target.empty()) return Refuse(std::strerror(ENOENT));
    if (target[0] != '/') {
      const std::size_t slash = current.rfind('/');
      if (slash != std::string::npos) target = current.substr(0, slash + 1) + target;
    }
    current = target;
  }
  return Refuse(std::strerror(ELOOP));
}

bool IsUnsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == EPERM || error == ENOTSUP ||
         error == EOPNOTSUPP || error == EMLINK || error == EXDEV;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// The last way to publish without replacing, on file systems without hard links or
// no-replace renames: the target created exclusively and filled from the temporary.
Status CopyExclusive(int directory, const std::string& from, const std::string& to, bool& exists) {
  const int in = openat(directory, from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Refuse(std::strerror(errno));
  const int out = openat(directory, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0) {
    const int openError = errno;
    close(in);
    exists = openError == EEXIST;
    return Refuse(std::strerror(openError));
  }
  std::array<char, 64 * 1024> buffer;
  bool ok = true;
  for (;;) {
    const ssize_t count = read(in, buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      ok = count == 0;
      break;
    }
    if (!WriteAll(out, buffer.data(), static_cast<std::size_t>(count))) {
      ok = false;
      break;
    }
  }
  int error = errno;
  if (ok && fsync(out) != 0) ok = false, error = errno;
  close(in);
  if (close(out) != 0 && ok) ok = false, error = errno;
  if (ok) return {};
  unlinkat(directory, to.c_str(), 0);  // made by us just now
  return Refuse(std::strerror(error));
}

std::string RandomNumber() {
  thread_local std::mt19937 generator{std::random_device{}()};
  return std::to_string(generator() % 100000000u);
}

}  // namespace

std::string TemporaryName(std::string_view fileName, pid_t pid) {
  return "." + std::string(fileName.substr(0, kKeptNameBytes)) + "." + HostTag() + "-" +
         std::to_string(pid) + "-" + RandomNumber() + ".tmp";
}

OutputFile::~OutputFile() {
  Discard();
  if (slot_ >= 0) temporarySlots[slot_].taken.store(false);
}

int OutputFile::Descriptor() const {
  return stream_ != nullptr ? fileno(stream_) : -1;
}

Status OutputFile::Fail(const std::string& reason) {
  Discard();
  return Refuse("cannot write " + shown_ + ": " + reason);
}

Status OutputFile::Open(const std::string& target, Existing existing) {
  Discard();
  target_ = target;
  shown_ = ShownName(target);
  existing_ = existing;
  targetExists_ = false;
  if (target.empty()) return Refuse("an empty file name cannot be written");

  struct stat info {};
  if (existing == Existing::Keep && lstat(target.c_str(), &info) == 0) {
    targetExists_ = true;
    return Refuse(shown_ + " exists");
  }
  const Result<std::string> final = FollowLinks(target);
  if (!final) return Fail(final.Message());
  const std::string& path = *final;

  bool replacing = false;
  if (stat(path.c_str(), &info) == 0) {
    if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) {
      int fd = -1;
      do {
        fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      } while (fd < 0 && errno == EINTR);
      if (fd < 0) return Fail(std::strerror(errno));
      stream_ = fdopen(fd, "wb");
      if (stream_ == nullptr) {
        close(fd);
        return Fail(std::strerror(errno));
      }
      direct_ = true;
      return {};
    }
    if (S_ISDIR(info.st_mode)) return Refuse(shown_ + " is a directory");
    if (!S_ISREG(info.st_mode)) {
      return Refuse(shown_ + " is neither a regular file nor a FIFO or character device");
    }
    replacing = true;
  } else if (errno != ENOENT) {
    return Fail(std::strerror(errno));
  }

  const std::size_t slash = path.rfind('/');
  const std::string directory =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  name_ = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name_.empty() || name_ == "." || name_ == "..") return Refuse(shown_ + " is a directory");
  directoryPath_ = directory;
  directory_ = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory_ < 0) return Fail(std::strerror(errno));
  RemoveDeadTemporaries(directory_);

  // An unnamed file needs /proc to be given a name (linking it by descriptor otherwise
  // takes a privilege).
  int fd = -1;
  if (!namedOnly.load() && access("/proc/self/fd", X_OK) == 0) {
    fd = openat(directory_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == ENOSPC || errno == EDQUOT)) {
      return Fail(std::strerror(errno));
    }
  }
  unnamed_ = fd >= 0;
  if (!unnamed_) {
    if (slot_ < 0) slot_ = ClaimSlot();
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      temporary_ = TemporaryName(name_, getpid());
      MarkLive();
      fd = openat(directory_, temporary_.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd < 0) {
        const int openError = errno;
        if (slot_ >= 0) temporarySlots[slot_].live.store(false, std::memory_order_release);
        temporary_.clear();
        if (openError != EEXIST) return Fail(std::strerror(openError));
      }
    }
    if (fd < 0) return Fail("no free temporary name beside it");
  }
  if (replacing) {
    // The owner first: changing it clears the set-user-ID bits, which are not kept anyway.
    // Either may be refused to a user who is not the file's owner; the output is still
    // written, as the user's own.
    if (fchown(fd, info.st_uid, info.st_gid) != 0) {
      if (fchown(fd, static_cast<uid_t>(-1), info.st_gid) != 0) {
        // Not a member of the file's group: the output keeps the user's.
      }
    }
    if (fchmod(fd, info.st_mode & 0777) != 0) {
      // Mode bits of a file system that has none.
    }
  }
  stream_ = fdopen(fd, "wb");
  if (stream_ == nullptr) {
    const int error = errno;
    close(fd);
    return Fail(std::strerror(error));
  }
  return {};
}

Status OutputFile::Commit() {
  if (stream_ == nullptr) return Refuse("cannot write " + shown_ + ": not open");
  if (std::fflush(stream_) != 0) return Fail(std::strerror(errno));
  if (fsync(fileno(stream_)) != 0 && !(direct_ && (errno == EINVAL || errno == EROFS))) {
    return Fail(std::strerror(errno));
  }
  Status published = direct_ ? Status() : Publish();
  if (!published) return published;
  const bool closed = std::fclose(stream_) == 0;
  const int closeError = errno;
  stream_ = nullptr;
  if (!closed && direct_) return Fail(std::strerror(closeError));
  if (directory_ >= 0) {
    fsync(directory_);  // best effort: the rename is done, and some file systems refuse it
  }
  Discard();
  return {};
}

Status OutputFile::Publish() {
  if (unnamed_) {
    const std::string self = "/proc/self/fd/" + std::to_string(fileno(stream_));
    if (existing_ == Existing::Keep) {
      if (linkat(AT_FDCWD, self.c_str(), directory_, name_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return {};
      }
      if (errno == EEXIST) {
        targetExists_ = true;
        Discard();
        return Refuse(shown_ + " exists");
      }
      return Fail(std::strerror(errno));
    }
    // A name that is free takes the file at once; a link cannot replace a name, so over a
    // file that is there the file is linked under a temporary name first.
    if (linkat(AT_FDCWD, self.c_str(), directory_, name_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return {};
    }
    if (errno != EEXIST) return Fail(std::strerror(errno));
    if (slot_ < 0) slot_ = ClaimSlot();
    for (int attempt = 0; attempt < 100 && temporary_.empty(); ++attempt) {
      temporary_ = TemporaryName(name_, getpid());
      MarkLive();
      if (linkat(AT_FDCWD, self.c_str(), directory_, temporary_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        const int error = errno;
        temporary_.clear();
        if (error != EEXIST) return Fail(std::strerror(error));
      }
    }
    if (temporary_.empty()) return Fail("no free temporary name beside it");
    return RenameOverTarget();
  }
  if (existing_ == Existing::Replace) return RenameOverTarget();

  bool exists = false;
  Status status;
  if (renameat2(directory_, temporary_.c_str(), directory_, name_.c_str(), RENAME_NOREPLACE) == 0) {
    temporary_.clear();
  } else if (errno == EEXIST) {
    exists = true;
  } else if (!IsUnsupported(errno)) {
    status = Refuse(std::strerror(errno));
  } else if (linkat(directory_, temporary_.c_str(), directory_, name_.c_str(), 0) != 0) {
    if (errno == EEXIST) {
      exists = true;
    } else if (IsUnsupported(errno)) {
      status = CopyExclusive(directory_, temporary_, name_, exists);
    } else {
      status = Refuse(std::strerror(errno));
    }
  }
  if (exists) {
    targetExists_ = true;
    Discard();
    return Refuse(shown_ + " exists");
  }
  if (!status) return Fail(status.Message());
  return {};
}

Status OutputFile::RenameOverTarget() {
  // What took the name while the output was written is replaced only if it is a file.
  struct stat info {};
  if (fstatat(directory_, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISREG(info.st_mode)) {
    return Fail("it is no longer a regular file");
  }
  if (renameat(directory_, temporary_.c_str(), directory_, name_.c_str()) != 0) {
    return Fail(std::strerror(errno));
  }
  temporary_.clear();
  if (slot_ >= 0) temporarySlots[slot_].live.store(false, std::memory_order_release);
  return {};
}

void OutputFile::MarkLive() {
  const std::string full = directoryPath_ + "/" + temporary_;
  if (slot_ >= 0 && full.size() < PATH_MAX) {
    std::memcpy(temporarySlots[slot_].path, full.c_str(), full.size() + 1);
    temporarySlots[slot_].live.store(true, std::memory_order_release);
  }
}

void OutputFile::Discard() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!temporary_.empty()) {
    unlinkat(directory_, temporary_.c_str(), 0);
    temporary_.clear();
  }
  if (slot_ >= 0) temporarySlots[slot_].live.store(false, std::memory_order_release);
  if (directory_ >= 0) {
    close(directory_);
    directory_ = -1;
  }
  unnamed_ = false;
  direct_ = false;
}

Status WriteFile(const std::string& target, Existing existing, std::string_view contents) {
  OutputFile out;
  if (Status opened = out.Open(target, existing); !opened) return opened;
  if (!contents.empty() &&
      std::fwrite(contents.data(), 1, contents.size(), out.Stream()) != contents.size()) {
    return Refuse("cannot write " + ShownName(target) + ": " + std::strerror(errno));
  }
  return out.Commit();
}

Status RewriteInPlace(const std::string& target, std::string_view contents, char filler) {
  const std::string shown = ShownName(target);
  const auto refuse = [&](int error) {
    return Refuse("cannot write " + shown + ": " + std::strerror(error));
  };
  int fd = -1;
  do {
    fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return refuse(errno);
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    const int error = errno;
    close(fd);
    return refuse(error);
  }
  if (!S_ISREG(info.st_mode)) {
    close(fd);
    return Refuse(shown + " is not a regular file");
  }
  const off_t oldSize = info.st_size;
  const off_t newSize = static_cast<off_t>(contents.size());
  if (newSize > oldSize) {
    const int error = posix_fallocate(fd, 0, newSize);
    // A file system that cannot reserve says so; it is then written as on any other.
    if (error != 0 && error != EOPNOTSUPP && error != EINVAL) {
      close(fd);
      return refuse(error);
    }
  }
  std::string bytes(contents);
  if (oldSize > newSize) bytes.append(static_cast<std::size_t>(oldSize - newSize), filler);

  sigset_t ending, previous;
  sigemptyset(&ending);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    sigaddset(&ending, signal);
  pthread_sigmask(SIG_BLOCK, &ending, &previous);
  int error = 0;
  std::size_t done = 0;
  while (done < bytes.size() && error == 0) {
    const ssize_t written =
        pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error = written < 0 ? errno : ENOSPC;
    } else {
      done += static_cast<std::size_t>(written);
    }
  }
  if (error == 0 && ftruncate(fd, newSize) != 0) error = errno;
  if (error == 0 && fsync(fd) != 0) error = errno;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (close(fd) != 0 && error == 0) error = errno;
  return error == 0 ? Status() : refuse(error);
}

void UseNamedTemporariesOnly(bool only) {
  namedOnly.store(only);
}

void FailWritesPastTheSizeLimit() {
  struct sigaction current {};
  if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
    std::signal(SIGXFSZ, SIG_IGN);
  }
}

void RemoveTemporariesOnSignal() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    std::signal(signal, OnInterrupt);
  }
}

}  // namespace host
