// The rubber-band loops against a pointer played one reading per driver query, with the
// screen looked at on every query: what the figure shows while the pointer moves or rests,
// that the first press must be released, and that the screen is left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include <unistd.h>

#include "lib/mouse/drag.h"
#include "lib/mouse/mouse.h"
#include "lib/planescreen/memory_machine.h"
#include "platform/dos/run_time.h"
#include "platform/machine/graphics_board.h"
#include "platform/machine/machine_state.h"
#include "platform/mouse/mouse_driver.h"

namespace {

// What the screen and the pointer were at one query.
struct Seen {
  std::size_t phase;
  int invertedPixels;
  bool shown;
};

// Holds each phase's position and buttons for a number of queries, and records what every
// query finds on the screen. Played out, it ends the program.
class PlayedPointer final : public pc98::PointerDevice {
 public:
  struct Phase {
    int x, y;
    std::uint16_t buttons;
    int reads;
  };

  PlayedPointer(const pc98::MachineState& state, const pc98::GraphicsPage& base,
                std::vector<Phase> phases, std::vector<Seen>& seen)
      : state_(state), base_(base), phases_(std::move(phases)), seen_(seen) {}

  bool Open() override { return true; }
  pc98::PointerReading Read() override {
    while (phase_ < phases_.size() && readsInPhase_ == phases_[phase_].reads) {
      ++phase_;
      readsInPhase_ = 0;
    }
    if (phase_ == phases_.size()) pc98::ExitProgram(99);
    ++readsInPhase_;
    seen_.push_back({phase_, InvertedPixels(), shown_});
    const Phase& now = phases_[phase_];
    return {now.x, now.y, now.buttons};
  }
  void ShowPointer(bool shown) override { shown_ = shown; }

 private:
  // Inverting figures change all four planes of a pixel; the blue plane counts them.
  int InvertedPixels() const {
    int count = 0;
    for (std::size_t i = 0; i < pc98::kPlaneBytes; ++i) {
      count += std::popcount(static_cast<unsigned>(state_.pages[0][0][i] ^ base_[0][i]));
    }
    return count;
  }

  const pc98::MachineState& state_;
  const pc98::GraphicsPage& base_;
  std::vector<Phase> phases_;
  std::vector<Seen>& seen_;
  std::size_t phase_ = 0;
  int readsInPhase_ = 0;
  bool shown_ = false;
};

struct DragBench : vanto::MemoryMachine {
  explicit DragBench(std::vector<PlayedPointer::Phase> phases) {
    for (int plane = 0; plane < 4; ++plane) {
      for (std::size_t i = 0; i < pc98::kPlaneBytes; ++i) {
        state->pages[0][plane][i] = static_cast<std::uint8_t>(i * 7 + plane * 61);
      }
    }
    base = state->pages[0];
    driver.emplace(std::make_unique<PlayedPointer>(*state, base, std::move(phases), seen));
    mouse.emplace(*driver);
    pc98::MouseRegisters reset;
    driver->Interrupt(reset);
    seen.clear();
  }

  // The queries made while `phase` was played, from the `skip`-th on.
  std::vector<Seen> During(std::size_t phase, std::size_t skip = 0) const {
    std::vector<Seen> during;
    for (const Seen& s : seen) {
      if (s.phase == phase) during.push_back(s);
    }
    during.erase(during.begin(), during.begin() + static_cast<long>(std::min(skip, during.size())));
    return during;
  }

  pc98::GraphicsPage base;
  std::vector<Seen> seen;
  std::optional<pc98::MouseDriver> driver;
  std::optional<vanto::Mouse> mouse;
};

// Rest at (10, 10) for the reset and two passes of a wait for the press (position and
// button), press at (12, 14) and hold it for a while, release, move to (30, 40) and rest
// there, press.
std::vector<PlayedPointer::Phase> Drag() {
  return {{10, 10, 0, 7}, {12, 14, 1, 30}, {12, 14, 0, 3}, {30, 40, 0, 60}, {30, 40, 1, 4}};
}
constexpr std::size_t kHeldPress = 1, kResting = 3;
// The first queries after the move may read the old column with the new row, as two driver
// calls can; by this many queries the figure has caught up.
constexpr std::size_t kSettled = 8;
constexpr int kOutline = 2 * 19 + 2 * 25;  // (12, 14)-(30, 40): two rows of 19, two columns of 25
constexpr int kLine = 27;                  // (12, 14)-(30, 40) is steep: 40 - 14 + 1 pixels

TEST(DragRectangleA, OutlineRestsWithThePointerAndIsErased) {
  DragBench bench(Drag());
  const vanto::Selection result = vanto::DragRectangleA(*bench.mouse, bench.screen);
  EXPECT_EQ(result, (vanto::Selection{12, 14, 30, 40}));
  for (const Seen& s : bench.During(0))
    EXPECT_TRUE(s.shown) << "shown while waiting";
  // Once redrawn for the move, the outline stays on the screen at every query.
  for (const Seen& s : bench.During(kResting, kSettled)) {
    EXPECT_EQ(s.invertedPixels, kOutline);
    EXPECT_FALSE(s.shown);
  }
  EXPECT_EQ(bench.state->pages[0], bench.base) << "the outline is erased";
}

TEST(DragRectangleB, OutlineShowsOnlyWhileThePointerIsRead) {
  DragBench bench(Drag());
  const vanto::Selection result = vanto::DragRectangleB(*bench.mouse, bench.screen);
  EXPECT_EQ(result, (vanto::Selection{12, 14, 30, 40}));
  // Every pass draws, reads the position twice, erases and tests the button: of each three
  // queries two see the outline and one does not.
  const std::vector<Seen> resting = bench.During(kResting, kSettled);
  ASSERT_GE(resting.size(), 6u);
  int drawn = 0, erased = 0;
  for (std::size_t i = 0; i < resting.size(); ++i) {
    if (i < 3) {
      drawn += resting[i].invertedPixels == kOutline;
      erased += resting[i].invertedPixels == 0;
    } else {
      EXPECT_EQ(resting[i].invertedPixels, resting[i - 3].invertedPixels) << i;
    }
  }
  EXPECT_EQ(drawn, 2);
  EXPECT_EQ(erased, 1);
  EXPECT_EQ(bench.state->pages[0], bench.base);
}

TEST(DragDirection, LineFollowsFromTheAnchorAndIsErased) {
  DragBench bench(Drag());
  const vanto::Selection result = vanto::DragDirection(*bench.mouse, bench.screen);
  EXPECT_EQ(result, (vanto::Selection{12, 14, 30, 40}));
  EXPECT_FALSE(bench.During(kHeldPress, 3).front().shown) << "hidden at the first press";
  for (const Seen& s : bench.During(kResting, kSettled))
    EXPECT_EQ(s.invertedPixels, kLine);
  EXPECT_EQ(bench.state->pages[0], bench.base);
}

// A click that does not move: the same point twice, and nothing left on the screen.
TEST(DragLoops, AClickWithoutMovingDrawsNothing) {
  const std::vector<PlayedPointer::Phase> click = {
      {50, 60, 0, 5}, {50, 60, 1, 5}, {50, 60, 0, 20}, {50, 60, 1, 5}};
  using Loop = vanto::Selection (*)(vanto::Mouse&, vanto::PlaneScreen&);
  for (Loop loop :
       {Loop{vanto::DragRectangleA}, Loop{vanto::DragRectangleB}, Loop{vanto::DragDirection}}) {
    DragBench bench(click);
    EXPECT_EQ(loop(*bench.mouse, bench.screen), (vanto::Selection{50, 60, 50, 60}));
    for (const Seen& s : bench.seen)
      EXPECT_EQ(s.invertedPixels, 0);
  }
}

// The drag of Drag() without its last press: the pointer rests with the figure drawn until
// the mouse script runs out, and a SIGTERM arrives on that last reading, after which no
// reading of the loop looks for it any more.
class EndingPointer final : public pc98::PointerDevice {
 public:
  bool Open() override { return true; }
  pc98::PointerReading Read() override {
    const int read = reads_++;
    if (read < 7) return {10, 10, 0};
    if (read < 37) return {12, 14, 1};
    if (read < 40) return {12, 14, 0};
    if (read < 100) return {30, 40, 0};
    raise(SIGTERM);
    pc98::ExitProgram(99);
  }
  void ShowPointer(bool) override {}

 private:
  int reads_ = 0;
};

struct EndingBench : vanto::MemoryMachine {
  EndingBench() : driver(std::make_unique<EndingPointer>()), mouse(driver) {
    base = state->pages[0];
    pc98::MouseRegisters reset;
    driver.Interrupt(reset);
  }
  pc98::GraphicsPage base;
  pc98::MouseDriver driver;
  vanto::Mouse mouse;
};

const EndingBench* gEndingBench = nullptr;

// What the program had installed for SIGTERM: says whether the screen was left as it was,
// then ends the program by the signal.
void ReportScreenAndEnd(int signal) {
  static constexpr char kErased[] = "the figure was erased\n";
  static constexpr char kLeft[] = "a figure was left on the screen\n";
  const bool erased = gEndingBench->state->pages[0] == gEndingBench->base;
  if (write(STDERR_FILENO, erased ? kErased : kLeft,
            erased ? sizeof kErased - 1 : sizeof kLeft - 1) < 0) {
    std::_Exit(98);
  }
  std::signal(signal, SIG_DFL);
  raise(signal);
}

// A signal that lands after the loop's last look at it still ends the program, by the
// signal and through the program's own handler, once the figure is erased.
TEST(DragLoopsDeathTest, ASignalOnTheLastReadingEndsTheProgramAfterTheErase) {
  using Loop = vanto::Selection (*)(vanto::Mouse&, vanto::PlaneScreen&);
  const std::pair<const char*, Loop> loops[] = {{"DragRectangleA", vanto::DragRectangleA},
                                                {"DragRectangleB", vanto::DragRectangleB},
                                                {"DragDirection", vanto::DragDirection}};
  for (const auto& [name, loop] : loops) {
    SCOPED_TRACE(name);
    EXPECT_EXIT(
        {
          EndingBench bench;
          gEndingBench = &bench;
          std::signal(SIGTERM, ReportScreenAndEnd);
          try {
            loop(bench.mouse, bench.screen);
          } catch (const pc98::ProgramExit& exit) {
            std::_Exit(exit.Code());
          }
          std::_Exit(0);
        },
        testing::KilledBySignal(SIGTERM), "the figure was erased");
  }
}

}  // namespace
