// Reading the monitor's pointer from the shared machine file. The monitor advances
// pointerGeneration on every change and wakes the futex on it, so an idle program sleeps
// in the kernel instead of polling.
#include "platform/mouse/live_mouse.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/console/console.h"
#include "platform/dos/run_time.h"
#include "platform/machine/monitor_launch.h"

namespace pc98 {
namespace {

// The monitor writes these fields from another process while the program reads them.
template <typename T>
T Load(T& field) {
  return std::atomic_ref<T>(field).load(std::memory_order_acquire);
}

// Sleeps while `word` holds `expected`, at most `timeout`. The word lies in a shared
// mapping, so the futex is not private: the monitor's wake reaches every program.
void FutexWait(std::uint32_t& word, std::uint32_t expected, std::chrono::milliseconds timeout) {
  timespec wait{};
  wait.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  wait.tv_nsec = static_cast<long>(timeout.count() % 1000) * 1000000L;
  syscall(SYS_futex, &word, FUTEX_WAIT, expected, &wait, nullptr, 0);
}

}  // namespace

bool LiveMouse::Open() {
  const bool running = StartMonitorIfWanted(state_, machinePath_);
  // Presses made before the reset are not the program's.
  pressesSeen_ = Load(state_.pointerPresses);
  heldButtons_ = 0;
  generationSeen_ = Load(state_.pointerGeneration);
  lastChange_ = std::chrono::steady_clock::now();
  monitorChecked_ = lastChange_;
  if (running) std::atomic_ref<std::uint32_t>(state_.mouseOpens).fetch_add(1);
  return running;
}

void LiveMouse::CheckMonitor(std::chrono::steady_clock::time_point now) {
  if (now - monitorChecked_ < kMonitorCheck && Load(state_.monitorPid) != 0) return;
  monitorChecked_ = now;
  if (MonitorRunning(state_)) return;
  console_.EnsureLineStart();
  console_.WriteLine("the monitor window was closed");
  ExitProgram(1);
}

void LiveMouse::WaitForChange() {
  const auto now = std::chrono::steady_clock::now();
  const std::uint32_t generation = Load(state_.pointerGeneration);
  if (generation != generationSeen_) {
    generationSeen_ = generation;
    lastChange_ = now;
  }
  if (now - lastChange_ < kActiveSpell) {
    std::this_thread::sleep_for(kReadInterval);
  } else {
    FutexWait(state_.pointerGeneration, generation, kIdleWait);
  }
  const std::uint32_t after = Load(state_.pointerGeneration);
  if (after != generationSeen_) {
    generationSeen_ = after;
    lastChange_ = std::chrono::steady_clock::now();
  }
}

PointerReading LiveMouse::Read() {
  WaitForChange();
  const auto now = std::chrono::steady_clock::now();
  CheckMonitor(now);
  PointerReading reading{Load(state_.pointerX), Load(state_.pointerY), Load(state_.pointerButtons)};
  const std::uint32_t presses = Load(state_.pointerPresses);
  if (presses != pressesSeen_) {
    pressesSeen_ = presses;
    // A press already released again leaves no bit in the buttons: the monitor's note of
    // the newest press tells which it was (a monitor that notes none: the left button).
    const std::uint8_t pressed = Load(state_.lastPressButton);
    heldButtons_ =
        reading.buttons != 0 ? reading.buttons : (pressed != 0 ? pressed : MouseButtonBit::Left);
    heldUntil_ = now + kShortestPress;
  }
  if (now < heldUntil_) reading.buttons |= heldButtons_;
  return reading;
}

void LiveMouse::ShowPointer(bool shown) {
  std::atomic_ref<std::uint8_t>(state_.pointerShown)
      .store(shown ? 1 : 0, std::memory_order_release);
}

}  // namespace pc98
