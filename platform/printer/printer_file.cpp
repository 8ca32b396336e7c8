// The printer sink on the host: non-blocking writes, so that a full FIFO or a busy device
// shows as the busy bit instead of stopping the program in a system call.
#include "platform/printer/printer_file.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/dos/run_time.h"
#include "platform/host/shown_name.h"

namespace pc98 {

std::string PrinterSinkPath() {
  const char* path = std::getenv("VANTO_PRINTER");
  return path != nullptr && *path != '\0' ? path : kDefaultPrinterPath;
}

PrinterFile::~PrinterFile() {
  try {
    Drain();
  } catch (const ProgramExit&) {
    // Already reported on standard error; the program is ending anyway.
  }
  if (fd_ >= 0) close(fd_);
}

host::Result<bool> PrinterFile::OpenSink() {
  for (;;) {
    fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    if (errno == ENXIO) return false;  // a FIFO that nobody reads yet: the printer is off line
    if (errno != EINTR) return Refusal("cannot open", errno);
  }
  struct stat info {};
  regular_ = fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
  // A reader that goes away is reported as a failed write, not by a signal.
  if (!regular_) signal(SIGPIPE, SIG_IGN);
  return true;
}

host::Status PrinterFile::WritePending(bool wait) {
  std::size_t written = 0;
  host::Status status;
  while (written < pending_) {
    if (fd_ < 0) {
      const host::Result<bool> opened = OpenSink();
      if (!opened) {
        status = opened.AsStatus();
        break;
      }
      if (!*opened) {
        if (!wait) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(kBusyWaitMs));
        continue;
      }
    }
    const ssize_t put = write(fd_, buffer_.data() + written, pending_ - written);
    if (put > 0) {
      written += static_cast<std::size_t>(put);
    } else if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait) break;
      pollfd writable{fd_, POLLOUT, 0};
      poll(&writable, 1, -1);
    } else if (put < 0 && errno != EINTR) {
      status = Refusal("cannot write", errno);
      break;
    }
  }
  std::memmove(buffer_.data(), buffer_.data() + written, pending_ - written);
  pending_ -= written;
  return status;
}

bool PrinterFile::Ready() {
  if (failed_ || pending_ < buffer_.size()) return true;
  Check(WritePending(false));
  if (pending_ < buffer_.size()) return true;
  if (fd_ >= 0) {
    pollfd writable{fd_, POLLOUT, 0};
    poll(&writable, 1, kBusyWaitMs);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(kBusyWaitMs));
  }
  Check(WritePending(false));
  return pending_ < buffer_.size();
}

void PrinterFile::Take(std::uint8_t byte) {
  if (failed_) return;
  if (!started_) {
    started_ = true;
    Check(OpenSink().AsStatus());  // the file is created or truncated by the first byte
  }
  if (pending_ == buffer_.size()) Check(WritePending(true));  // strobed while busy: wait
  buffer_[pending_++] = byte;
  if (!regular_ || pending_ == buffer_.size()) Check(WritePending(false));
}

void PrinterFile::TakeBytes(const std::uint8_t* bytes, std::size_t count) {
  if (!started_ || !regular_) {
    PrinterSink::TakeBytes(bytes, count);
    return;
  }
  // A regular file is always ready once what is held has been written, as Ready says.
  while (count > 0 && !failed_) {
    if (pending_ == buffer_.size()) Check(WritePending(true));
    const std::size_t part = std::min(count, buffer_.size() - pending_);
    std::memcpy(buffer_.data() + pending_, bytes, part);
    pending_ += part;
    bytes += part;
    count -= part;
    if (pending_ == buffer_.size()) Check(WritePending(false));
  }
}

void PrinterFile::Drain() {
  if (!failed_ && pending_ > 0) Check(WritePending(true));
}

host::Refusal PrinterFile::Refusal(const char* what, int error) const {
  return host::Refuse(std::string(what) + " " + host::ShownName(path_) + ": " +
                      std::strerror(error));
}

void PrinterFile::Check(const host::Status& status) {
  if (status) return;
  failed_ = true;
  pending_ = 0;
  std::fprintf(stderr, "printer: %s\n", status.Message().c_str());
  ExitProgram(1);
}

}  // namespace pc98
