// The three selection loops. Each figure is erased by drawing it again, so nothing under it
// needs saving; Present tells a watching monitor after every change. However a loop is
// left — its end, a mouse script that ran out, the monitor closed, a signal to end — the
// screen keeps nothing of the figure and the pointer is hidden.
#include "lib/mouse/drag.h"

#include <signal.h>

#include <array>
#include <csignal>

#include "platform/console/machine_keyboard.h"
#include "platform/dos/run_time.h"

namespace vanto {
namespace {

constexpr std::array<int, 3> kEndingSignals = {SIGINT, SIGTERM, SIGHUP};
volatile std::sig_atomic_t gEndingSignal = 0;

void NoteEndingSignal(int signal) {
  gEndingSignal = signal;
}

enum class Figure : std::uint8_t { RectA, RectB, Line };

// The loop's hold on the screen: the figure it has drawn and the signals that would end the
// program with it still there. A signal is noticed at the next reading of the mouse, which
// the loops do every few milliseconds, so the figure is never erased half-drawn.
class Selecting {
 public:
  Selecting(Mouse& mouse, PlaneScreen& screen, Figure figure)
      : mouse_(mouse), screen_(screen), figure_(figure), note_(pc98::WaitKind::Mouse) {
    gEndingSignal = 0;
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
      struct sigaction action {};
      action.sa_handler = NoteEndingSignal;
      sigemptyset(&action.sa_mask);
      sigaction(kEndingSignals[i], nullptr, &saved_[i]);
      // A signal the program was told to ignore stays ignored.
      if (saved_[i].sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &action, nullptr);
    }
  }
  ~Selecting() {
    if (drawn_) Toggle(x1_, y1_, x2_, y2_);
    if (!finished_) mouse_.MouseHide();
    RestoreSignals();
    // A signal that came after the last reading looked for one, or while the loop was being
    // left, ends the program now, with the figure erased.
    if (const int signal = gEndingSignal; signal != 0) {
      gEndingSignal = 0;
      raise(signal);
    }
  }
  Selecting(const Selecting&) = delete;
  Selecting& operator=(const Selecting&) = delete;

  // Draws the figure, or erases it when it is drawn (the same corners).
  void Toggle(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    switch (figure_) {
      case Figure::RectA:
        screen_.XorRectA(x1, y1, x2, y2);
        break;
      case Figure::RectB:
        screen_.XorRectB(x1, y1, x2, y2);
        break;
      case Figure::Line:
        screen_.XorLine(x1, y1, x2, y2);
        break;
    }
    screen_.Present();
    drawn_ = !drawn_;
    x1_ = x1, y1_ = y1, x2_ = x2, y2_ = y2;
  }

  std::int32_t X() { return Checked(mouse_.MouseX()); }
  std::int32_t Y() { return Checked(mouse_.MouseY()); }
  bool Button(ButtonTest test) { return Checked(mouse_.MouseButton(test)); }
  // The loop has ended as it should: the pointer is hidden as the loop left it.
  void Finish() { finished_ = true; }

 private:
  template <typename T>
  T Checked(T value) {
    if (gEndingSignal != 0) EndBySignal(gEndingSignal);
    return value;
  }

  void RestoreSignals() {
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
      sigaction(kEndingSignals[i], &saved_[i], nullptr);
  }

  [[noreturn]] void EndBySignal(int signal) {
    gEndingSignal = 0;
    if (drawn_) Toggle(x1_, y1_, x2_, y2_);
    mouse_.MouseHide();
    finished_ = true;
    RestoreSignals();
    // The program ends as the signal ends it, through whatever it had installed for it.
    raise(signal);
    pc98::ExitProgram(128 + signal);
  }

  Mouse& mouse_;
  PlaneScreen& screen_;
  Figure figure_;
  pc98::WaitNote note_;
  std::array<struct sigaction, kEndingSignals.size()> saved_{};
  bool drawn_ = false;
  bool finished_ = false;
  std::int16_t x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
};

// dithramp and fillramp keep positions in 32 bits and pass the low 16 to the screen.
std::int16_t Low16(std::int32_t value) {
  return static_cast<std::int16_t>(value);
}

// Reads the pointer until a button is down: the position read just before the press was
// seen is the anchor.
void ReadUntilPress(Selecting& loop, ButtonTest test, std::int32_t& x, std::int32_t& y) {
  do {
    x = loop.X();
    y = loop.Y();
  } while (!loop.Button(test));
}

// Every loop waits for the first press to be released before it follows the pointer.
void WaitForRelease(Selecting& loop, ButtonTest test) {
  while (loop.Button(test)) {
  }
}

}  // namespace

Selection DragRectangleA(Mouse& mouse, PlaneScreen& screen) {
  constexpr ButtonTest kTest = ButtonTest::PositionStatus;
  Selecting loop(mouse, screen, Figure::RectA);
  std::int16_t x1, y1;
  do {
    mouse.MouseShow();
    x1 = static_cast<std::int16_t>(loop.X());
    y1 = static_cast<std::int16_t>(loop.Y());
  } while (!loop.Button(kTest));
  WaitForRelease(loop, kTest);
  std::int16_t x2 = x1, y2 = y1;
  do {
    mouse.MouseHide();
    loop.Toggle(x1, y1, x2, y2);
    const std::int16_t px = x2, py = y2;
    // The button is tested only while the pointer stays on the drawn corner.
    while (x2 == px && y2 == py && !loop.Button(kTest)) {
      x2 = static_cast<std::int16_t>(loop.X());
      y2 = static_cast<std::int16_t>(loop.Y());
    }
    loop.Toggle(x1, y1, px, py);
  } while (!loop.Button(kTest));
  loop.Finish();
  return {x1, y1, x2, y2};
}

Selection DragRectangleB(Mouse& mouse, PlaneScreen& screen) {
  constexpr ButtonTest kTest = ButtonTest::PressInfo;
  Selecting loop(mouse, screen, Figure::RectB);
  std::int32_t x1, y1;
  ReadUntilPress(loop, kTest, x1, y1);
  WaitForRelease(loop, kTest);
  std::int32_t x2 = loop.X();
  std::int32_t y2 = loop.Y();
  mouse.MouseHide();
  do {
    // Drawn and erased on every pass: the outline shows only while the pointer is read.
    loop.Toggle(Low16(x1), Low16(y1), Low16(x2), Low16(y2));
    const std::int32_t nx = loop.X();
    const std::int32_t ny = loop.Y();
    loop.Toggle(Low16(x1), Low16(y1), Low16(x2), Low16(y2));
    x2 = nx;
    y2 = ny;
  } while (!loop.Button(kTest));
  loop.Finish();
  return {x1, y1, x2, y2};
}

Selection DragDirection(Mouse& mouse, PlaneScreen& screen) {
  constexpr ButtonTest kTest = ButtonTest::PressInfo;
  Selecting loop(mouse, screen, Figure::Line);
  std::int32_t x1, y1;
  ReadUntilPress(loop, kTest, x1, y1);
  mouse.MouseHide();
  WaitForRelease(loop, kTest);
  std::int32_t x2, y2;
  do {
    x2 = loop.X();
    y2 = loop.Y();
    loop.Toggle(Low16(x1), Low16(y1), Low16(x2), Low16(y2));
    const std::int32_t px = x2, py = y2;
    // The button is tested only when the pointer is on the drawn end.
    do {
      x2 = loop.X();
      y2 = loop.Y();
    } while (x2 == px && y2 == py && !loop.Button(kTest));
    loop.Toggle(Low16(x1), Low16(y1), Low16(px), Low16(py));
  } while (!loop.Button(kTest));
  loop.Finish();
  return {x1, y1, x2, y2};
}

}  // namespace vanto
