// The three selection loops. Each figure is erased by drawing it again, so nothing under it
// needs saving; Present tells a watching monitor after every change.
#include "lib/mouse/drag.h"

namespace vanto {
namespace {

// dithramp and fillramp keep positions in 32 bits and pass the low 16 to the screen.
std::int16_t Low16(std::int32_t value) {
  return static_cast<std::int16_t>(value);
}

// Reads the pointer until a button is down: the position read just before the press was
// seen is the anchor.
void ReadUntilPress(Mouse& mouse, ButtonTest test, std::int32_t& x, std::int32_t& y) {
  do {
    x = mouse.MouseX();
    y = mouse.MouseY();
  } while (!mouse.MouseButton(test));
}

// Every loop waits for the first press to be released before it follows the pointer.
void WaitForRelease(Mouse& mouse, ButtonTest test) {
  while (mouse.MouseButton(test)) {
  }
}

}  // namespace

Selection DragRectangleA(Mouse& mouse, PlaneScreen& screen) {
  constexpr ButtonTest kTest = ButtonTest::PositionStatus;
  std::int16_t x1, y1;
  do {
    mouse.MouseShow();
    x1 = static_cast<std::int16_t>(mouse.MouseX());
    y1 = static_cast<std::int16_t>(mouse.MouseY());
  } while (!mouse.MouseButton(kTest));
  WaitForRelease(mouse, kTest);
  std::int16_t x2 = x1, y2 = y1;
  do {
    mouse.MouseHide();
    screen.XorRectA(x1, y1, x2, y2);
    screen.Present();
    const std::int16_t px = x2, py = y2;
    // The button is tested only while the pointer stays on the drawn corner.
    while (x2 == px && y2 == py && !mouse.MouseButton(kTest)) {
      x2 = static_cast<std::int16_t>(mouse.MouseX());
      y2 = static_cast<std::int16_t>(mouse.MouseY());
    }
    screen.XorRectA(x1, y1, px, py);
    screen.Present();
  } while (!mouse.MouseButton(kTest));
  return {x1, y1, x2, y2};
}

Selection DragRectangleB(Mouse& mouse, PlaneScreen& screen) {
  constexpr ButtonTest kTest = ButtonTest::PressInfo;
  std::int32_t x1, y1;
  ReadUntilPress(mouse, kTest, x1, y1);
  WaitForRelease(mouse, kTest);
  std::int32_t x2 = mouse.MouseX();
  std::int32_t y2 = mouse.MouseY();
  mouse.MouseHide();
  do {
    // Drawn and erased on every pass: the outline shows only while the pointer is read.
    screen.XorRectB(Low16(x1), Low16(y1), Low16(x2), Low16(y2));
    screen.Present();
    const std::int32_t nx = mouse.MouseX();
    const std::int32_t ny = mouse.MouseY();
    screen.XorRectB(Low16(x1), Low16(y1), Low16(x2), Low16(y2));
    screen.Present();
    x2 = nx;
    y2 = ny;
  } while (!mouse.MouseButton(kTest));
  return {x1, y1, x2, y2};
}

Selection DragDirection(Mouse& mouse, PlaneScreen& screen) {
  constexpr ButtonTest kTest = ButtonTest::PressInfo;
  std::int32_t x1, y1;
  ReadUntilPress(mouse, kTest, x1, y1);
  mouse.MouseHide();
  WaitForRelease(mouse, kTest);
  std::int32_t x2, y2;
  do {
    x2 = mouse.MouseX();
    y2 = mouse.MouseY();
    screen.XorLine(Low16(x1), Low16(y1), Low16(x2), Low16(y2));
    screen.Present();
    const std::int32_t px = x2, py = y2;
    // The button is tested only when the pointer is on the drawn end.
    do {
      x2 = mouse.MouseX();
      y2 = mouse.MouseY();
    } while (x2 == px && y2 == py && !mouse.MouseButton(kTest));
    screen.XorLine(Low16(x1), Low16(y1), Low16(px), Low16(py));
    screen.Present();
  } while (!mouse.MouseButton(kTest));
  return {x1, y1, x2, y2};
}

}  // namespace vanto
