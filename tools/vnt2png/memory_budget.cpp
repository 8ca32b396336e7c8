// Limits from getrlimit, /proc and the control group; reservations under one lock.
#include "tools/vnt2png/memory_budget.h"

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>

namespace vnt2png {
namespace {

constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kMiB = 1024 * 1024;
// What a conversion holds besides its sample planes: the read buffer, the PNG encoder's
// compression state, row buffers, and the program itself.
constexpr std::uint64_t kConversionOverhead = 4 * kMiB;
// Kept free for the libraries, the allocator's own lists and what the estimates miss.
constexpr std::uint64_t kReserve = 32 * kMiB;

// A "Name: N kB" line of a /proc file, in bytes; kUnlimited when missing.
std::uint64_t ProcKilobytes(const char* file, const std::string& name) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name + ":", 0) != 0) continue;
    std::istringstream fields(line.substr(name.size() + 1));
    std::uint64_t kilobytes = 0;
    if (fields >> kilobytes) return kilobytes * 1024;
  }
  return kUnlimited;
}

// A number alone in a file ("max" or a missing file: kUnlimited).
std::uint64_t FileNumber(const std::string& path) {
  std::ifstream in(path);
  std::uint64_t value = 0;
  if (in >> value) return value;
  return kUnlimited;
}

std::uint64_t Less(std::uint64_t limit, std::uint64_t used) {
  if (limit == kUnlimited) return kUnlimited;
  return limit > used ? limit - used : 0;
}

std::uint64_t Limit(int resource) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnlimited;
  return limit.rlim_cur;
}

// The control group (version 2) this process is in: "/sys/fs/cgroup" + its path.
std::string ControlGroupDir() {
  std::ifstream in("/proc/self/cgroup");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("0::", 0) == 0) return "/sys/fs/cgroup" + line.substr(3);
  }
  return {};
}

}  // namespace

std::uint64_t AvailableMemoryBytes(unsigned threads) {
  const std::uint64_t stacks = std::uint64_t{threads} * kThreadStackBytes;
  std::uint64_t available =
      Less(Limit(RLIMIT_AS), ProcKilobytes("/proc/self/status", "VmSize") + stacks);
  available =
      std::min(available, Less(Limit(RLIMIT_DATA), ProcKilobytes("/proc/self/status", "VmData")));
  if (const std::string group = ControlGroupDir(); !group.empty()) {
    available = std::min(
        available, Less(FileNumber(group + "/memory.max"), FileNumber(group + "/memory.current")));
  }
  available = std::min(available, ProcKilobytes("/proc/meminfo", "MemAvailable"));
  if (available == kUnlimited) return kUnlimited;
  return available > kReserve ? available - kReserve : 0;
}

std::uint64_t ConversionBytes(const vanto::Picture* picture, bool asShown) {
  if (asShown) return kConversionOverhead;  // view16's pictures are at most 64,000 pixels
  if (picture == nullptr) return 0;
  const std::uint64_t planes = picture->grey ? 1 : 3;
  return planes * picture->PixelCount() + 64ull * picture->width + kConversionOverhead;
}

std::uint64_t MemoryBudget::Enter(std::unique_lock<std::mutex>& lock) {
  const std::uint64_t ticket = nextTicket_++;
  changed_.wait(lock, [&] { return serving_ == ticket; });
  return ticket;
}

void MemoryBudget::Acquire(std::uint64_t bytes) {
  std::unique_lock<std::mutex> lock(mutex_);
  Enter(lock);
  changed_.wait(lock, [&] { return !alone_ && (holders_ == 0 || reserved_ + bytes <= total_); });
  reserved_ += bytes;
  ++holders_;
  ++serving_;
  changed_.notify_all();
}

void MemoryBudget::AcquireAlone(std::uint64_t bytes) {
  std::unique_lock<std::mutex> lock(mutex_);
  Enter(lock);
  changed_.wait(lock, [&] { return !alone_ && holders_ == 0; });
  alone_ = true;
  reserved_ += bytes;
  ++holders_;
  ++serving_;
  changed_.notify_all();
}

void MemoryBudget::Release(std::uint64_t bytes) {
  const std::lock_guard<std::mutex> lock(mutex_);
  reserved_ -= bytes;
  --holders_;
  if (holders_ == 0) alone_ = false;
  changed_.notify_all();
}

Reservation::Reservation(MemoryBudget* budget, std::uint64_t bytes, bool alone)
    : budget_(budget), bytes_(bytes) {
  if (budget_ == nullptr) return;
  if (alone) {
    budget_->AcquireAlone(bytes_);
  } else {
    budget_->Acquire(bytes_);
  }
}

Reservation::~Reservation() {
  if (budget_ != nullptr) budget_->Release(bytes_);
}

}  // namespace vnt2png
