// The ramp tools on the live mouse: this test process stands in for the monitor, writing
// the pointer into the shared machine file while the real program runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include "platform/machine/machine_file.h"
#include "platform/machine/monitor_launch.h"
#include "platform/mouse/live_mouse.h"
#include "tests/support/host_status.h"
#include "tests/support/memory_console.h"
#include "tests/support/process.h"
#include "tests/support/screen_files.h"

namespace {

using vantotest::ProcessResult;
using vantotest::Sandbox;
using Clock = std::chrono::steady_clock;

// The monitor's side of the machine file: pointer moves, taps and what the driver shows.
class FakeMonitor {
 public:
  explicit FakeMonitor(const Sandbox& sandbox) {
    EXPECT_TRUE(vantotest::Succeeded(machine_.Open(sandbox.MachinePath())));
    Store(machine_.State().monitorBeatMs, pc98::MonotonicMs());
    Store(machine_.State().monitorPid, static_cast<std::int32_t>(getpid()));
    beat_ = std::thread([this] {
      while (!stop_) {
        Store(machine_.State().monitorBeatMs, pc98::MonotonicMs());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  }
  ~FakeMonitor() {
    stop_ = true;
    beat_.join();
    Store(machine_.State().monitorPid, 0);
  }

  bool WaitForPointerShown(bool shown) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while ((std::atomic_ref<std::uint8_t>(machine_.State().pointerShown).load() == 1) != shown) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // Moves the pointer, lets the program see it there, and taps the left button: pressed and
  // released at once, as a touchpad does.
  void MoveAndTap(int x, int y) {
    Store(machine_.State().pointerX, static_cast<std::int16_t>(x));
    Store(machine_.State().pointerY, static_cast<std::int16_t>(y));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    std::atomic_ref<std::uint32_t>(machine_.State().pointerPresses).fetch_add(1);
  }
  std::uint8_t PointerShown() { return machine_.State().pointerShown; }

 private:
  template <typename T>
  static void Store(T& field, T value) {
    std::atomic_ref<T>(field).store(value);
  }
  pc98::MachineFile machine_;
  std::atomic<bool> stop_{false};
  std::thread beat_;
};

// Runs `program` while `hand` works the mouse on another thread.
ProcessResult RunWithHand(const Sandbox& sandbox, const std::string& program,
                          const std::vector<std::string>& args, const std::string& input,
                          const std::function<void()>& hand) {
  std::thread handThread(hand);
  const ProcessResult run = sandbox.Run(program, args, input, 15000);
  handThread.join();
  return run;
}

std::set<int> RowIndices(const vantotest::ScreenPicture& picture, int y, int x1, int x2) {
  std::set<int> indices;
  for (int x = x1; x <= x2; ++x)
    indices.insert(picture.frame.At(x, y));
  return indices;
}

TEST(LiveMouseRun, ProgramsFollowTheMonitorsPointer) {
  Sandbox sandbox;
  sandbox.UnsetEnv("VANTO_MOUSE");
  std::string grey;
  for (int i = 0; i < 16; ++i)
    grey += std::string(3, static_cast<char>(i));
  sandbox.Write("grey.rgb", grey);
  vantotest::LoadScreen(sandbox, vantotest::PlainPicture(5));
  FakeMonitor monitor(sandbox);

  // somba shows the pointer while it waits for the first press and hides it once it
  // follows the pointer with the rectangle.
  const ProcessResult somba = RunWithHand(sandbox, "somba", {"grey"}, "0\n15\n", [&] {
    ASSERT_TRUE(monitor.WaitForPointerShown(true));
    monitor.MoveAndTap(100, 50);
    ASSERT_TRUE(monitor.WaitForPointerShown(false));
    monitor.MoveAndTap(299, 150);
  });
  EXPECT_EQ(somba.exitCode, 0) << somba.out << somba.err;
  EXPECT_EQ(monitor.PointerShown(), 0);
  const vantotest::ScreenPicture ramp = vantotest::ShotScreen(sandbox);
  EXPECT_EQ(RowIndices(ramp, 50, 100, 299), std::set<int>{0});
  EXPECT_EQ(RowIndices(ramp, 100, 100, 299), std::set<int>{10});
  EXPECT_EQ(RowIndices(ramp, 49, 0, 639), std::set<int>{5});
  EXPECT_EQ(RowIndices(ramp, 100, 300, 639), std::set<int>{5});

  // dithramp shows it from the start and hides it after the first click.
  const ProcessResult dithramp = RunWithHand(sandbox, "dithramp", {}, "0\n1\n", [&] {
    ASSERT_TRUE(monitor.WaitForPointerShown(true));
    monitor.MoveAndTap(10, 200);
    ASSERT_TRUE(monitor.WaitForPointerShown(false));
    monitor.MoveAndTap(40, 216);
  });
  EXPECT_EQ(dithramp.exitCode, 0) << dithramp.out << dithramp.err;
  const vantotest::ScreenPicture checks = vantotest::ShotScreen(sandbox);
  for (int x = 10; x <= 40; ++x) {
    EXPECT_EQ(checks.frame.At(x, 200), 0);
    EXPECT_EQ(checks.frame.At(x, 208), x % 2);
    EXPECT_EQ(checks.frame.At(x, 216), 1);
  }
}

}  // namespace

namespace {

// A tap released before the program looked is still seen, as the button it was.
TEST(LiveMouse, ATapAlreadyReleasedReadsAsItsOwnButton) {
  auto state = std::make_unique<pc98::MachineState>();
  pc98::PowerOn(*state);
  state->monitorPid = static_cast<std::int32_t>(getpid());  // this process stands in
  state->monitorBeatMs = pc98::MonotonicMs();
  vantotest::MemoryConsole console;
  pc98::LiveMouse mouse(*state, "unused", console.Get());
  ASSERT_TRUE(mouse.Open());
  struct Case {
    std::uint8_t lastPressButton;
    std::uint16_t expected;
  };
  // 0: a monitor that notes no button; the press is taken as the left button's.
  for (const Case c : {Case{2, 2}, Case{1, 1}, Case{0, 1}}) {
    state->pointerButtons = 0;
    state->lastPressButton = c.lastPressButton;
    ++state->pointerPresses;
    EXPECT_EQ(mouse.Read().buttons, c.expected) << int{c.lastPressButton};
    std::this_thread::sleep_for(pc98::LiveMouse::kShortestPress + std::chrono::milliseconds(5));
    EXPECT_EQ(mouse.Read().buttons, 0) << "held no longer than the shortest press";
  }
}

}  // namespace
