// Output names, temporary files and putting them in place.
#include "tools/vnt2png/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

namespace vnt2png {
namespace {

// The temporary files that exist now, for the signal handler, which may only read atomics
// and call unlink. A path is marked live before its file is created and unmarked once the
// temporary name is gone, so the handler may unlink a name that does not exist: harmless.
struct TemporarySlot {
  std::atomic<bool> taken{false};
  std::atomic<bool> live{false};
  char path[PATH_MAX];
};
constexpr int kTemporarySlots = 512;  // more than the most jobs, each with one file at a time
std::array<TemporarySlot, kTemporarySlots> temporarySlots;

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

std::string RandomSuffix() {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
  return text;
}

bool IsUnsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == EPERM || error == ENOTSUP ||
         error == EOPNOTSUPP || error == EMLINK || error == EXDEV;
}

// The last way to publish without replacing, for file systems without hard links or
// no-replace renames: the target created exclusively and filled from the temporary file.
PublishResult CopyExclusive(const std::string& from, const std::string& to, std::string& error) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = "cannot reopen " + from + ": " + std::strerror(errno);
    return PublishResult::Failed;
  }
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0) {
    const int openError = errno;
    close(in);
    if (openError == EEXIST) return PublishResult::TargetExists;
    error = "cannot create " + to + ": " + std::strerror(openError);
    return PublishResult::Failed;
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
    for (ssize_t done = 0; ok && done < count;) {
      const ssize_t written =
          write(out, buffer.data() + done, static_cast<std::size_t>(count - done));
      if (written < 0 && errno == EINTR) continue;
      ok = written > 0;
      done += written;
    }
    if (!ok) break;
  }
  if (!ok) error = "cannot write " + to + ": " + std::strerror(errno);
  close(in);
  if (close(out) != 0 && ok) {
    ok = false;
    error = "cannot write " + to + ": " + std::strerror(errno);
  }
  if (!ok) {
    unlink(to.c_str());  // made by us just now
    return PublishResult::Failed;
  }
  return PublishResult::Done;
}

}  // namespace

std::string OutputPathFor(const std::string& input, const std::string& outputDir) {
  std::filesystem::path path(input);
  std::filesystem::path name = path.filename();
  name.replace_extension(".png");
  return ((outputDir.empty() ? path.parent_path() : std::filesystem::path(outputDir)) / name)
      .string();
}

void RemoveTemporaryFilesOnSignal() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal that the caller has us ignore (nohup, a background job) stays ignored.
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    std::signal(signal, OnInterrupt);
  }
}

TemporaryPng::~TemporaryPng() {
  Discard();
  if (slot_ >= 0) temporarySlots[slot_].taken.store(false);
}

bool TemporaryPng::Create(const std::string& target, std::string& error) {
  target_ = target;
  const std::filesystem::path targetPath(target);
  // Short enough that the suffix still fits a file name of 255 bytes.
  const std::string name = targetPath.filename().string().substr(0, 200);
  if (slot_ < 0) slot_ = ClaimSlot();
  for (int attempt = 0; attempt < 100; ++attempt) {
    path_ = (targetPath.parent_path() / ("." + name + "." + RandomSuffix() + ".tmp")).string();
    TemporarySlot* slot = nullptr;
    if (slot_ >= 0 && path_.size() < PATH_MAX) {
      slot = &temporarySlots[slot_];
      std::memcpy(slot->path, path_.c_str(), path_.size() + 1);
      slot->live.store(true, std::memory_order_release);
    }
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      file_ = fdopen(fd, "wb");
      if (file_ != nullptr) return true;
      error = std::string("cannot write beside ") + target + ": " + std::strerror(errno);
      close(fd);
      Discard();
      return false;
    }
    const int openError = errno;
    if (slot != nullptr) slot->live.store(false, std::memory_order_release);
    if (openError != EEXIST) {
      path_.clear();
      error = std::string("cannot write beside ") + target + ": " + std::strerror(openError);
      return false;
    }
  }
  path_.clear();
  error = "cannot find a free temporary name beside " + target;
  return false;
}

PublishResult TemporaryPng::Publish(bool replace, std::string& error) {
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!closed) {
    error = "cannot write " + target_ + ": " + std::strerror(errno);
    Discard();
    return PublishResult::Failed;
  }

  PublishResult result = PublishResult::Done;
  if (replace) {
    if (std::rename(path_.c_str(), target_.c_str()) == 0) {
      path_.clear();
    } else {
      error = "cannot write " + target_ + ": " + std::strerror(errno);
      result = PublishResult::Failed;
    }
  } else if (renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0) {
    path_.clear();
  } else {
    if (errno == EEXIST) {
      result = PublishResult::TargetExists;
    } else if (!IsUnsupported(errno)) {
      error = "cannot write " + target_ + ": " + std::strerror(errno);
      result = PublishResult::Failed;
    } else if (link(path_.c_str(), target_.c_str()) != 0) {
      if (errno == EEXIST) {
        result = PublishResult::TargetExists;
      } else if (IsUnsupported(errno)) {
        result = CopyExclusive(path_, target_, error);
      } else {
        error = "cannot write " + target_ + ": " + std::strerror(errno);
        result = PublishResult::Failed;
      }
    }
  }
  Discard();  // the temporary name, when it is still there
  return result;
}

void TemporaryPng::Discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!path_.empty()) {
    unlink(path_.c_str());
    path_.clear();
  }
  if (slot_ >= 0) temporarySlots[slot_].live.store(false, std::memory_order_release);
}

}  // namespace vnt2png
