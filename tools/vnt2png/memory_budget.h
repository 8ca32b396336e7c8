// The memory that the pictures converted at once may take together: each conversion
// reserves what its decoded picture needs before decoding it, and waits while that does not
// fit beside the others. A picture larger than the whole budget still runs, alone.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "lib/imagefile/picture.h"

namespace vnt2png {

// The stack of each converting thread.
inline constexpr std::uint64_t kThreadStackBytes = 2 * 1024 * 1024;

// The bytes this process can still allocate: the smallest of its address-space and data
// limits (less what it maps already and `threads` stacks), its control group's limit and
// the memory the system has available. Ample when nothing says otherwise.
std::uint64_t AvailableMemoryBytes(unsigned threads);

// The bytes a conversion holds at its peak, judged from its picture's header as the decoder
// read it, before the planes are allocated (`picture`: the size and planes to come); 0 for
// nullptr, a picture that is not a regular file. What is drawn as shown is at most view16's
// 64,000 pixels, whatever the header says.
std::uint64_t ConversionBytes(const vanto::Picture* picture, bool asShown);

class MemoryBudget {
 public:
  explicit MemoryBudget(std::uint64_t totalBytes) : total_(totalBytes) {}

  // Waits until `bytes` fit beside what is reserved, or nothing is; reservations are
  // granted in the order they are asked for, so a large picture is not passed over for
  // ever by small ones.
  void Acquire(std::uint64_t bytes);
  // Waits until nothing else is reserved and keeps every other reservation out until
  // Release: for a conversion that ran out of memory beside others.
  void AcquireAlone(std::uint64_t bytes);
  void Release(std::uint64_t bytes);

 private:
  std::uint64_t Enter(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable changed_;
  const std::uint64_t total_;
  std::uint64_t reserved_ = 0;
  unsigned holders_ = 0;
  bool alone_ = false;
  std::uint64_t nextTicket_ = 0, serving_ = 0;
};

// A reservation held for one scope.
class Reservation {
 public:
  Reservation(MemoryBudget* budget, std::uint64_t bytes, bool alone = false);
  ~Reservation();
  Reservation(const Reservation&) = delete;
  Reservation& operator=(const Reservation&) = delete;

 private:
  MemoryBudget* budget_;
  std::uint64_t bytes_;
};

}  // namespace vnt2png
