// The monitor's window: the display page of a machine with the text screen over it, scaled
// by whole factors (shrunk only when the desktop is smaller than the screen), the palette
// strip below it, and the pointer; mouse and keys over the window go to the machine.
#pragma once

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/machine/machine_state.h"
#include "tools/pc98/monitor/machine_link.h"

class QPainter;

namespace pc98tool {

class MonitorWindow final : public QWidget {
 public:
  static constexpr int kStripHeight = 24;  // below the picture, in window units

  explicit MonitorWindow(MachineLink& link);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Where the picture lies, in device pixels. Whole factors keep each screen pixel a
  // square of device pixels also on a display with a fractional scale; a factor below 1
  // appears only when the window is smaller than the screen.
  struct Layout {
    double devicePixelRatio;
    double factor;
    double left;
    double top;
  };

  // What the picture on the window was last made from.
  struct Shown {
    std::uint32_t generation = 0;
    std::array<pc98::PaletteLevels, pc98::kPaletteEntries> palette{};
    std::uint8_t displayPage = 0;
    std::uint8_t graphicsOn = 0;
    pc98::GraphicsPage page{};
    pc98::TextScreen text{};
  };

  Layout ComputeLayout() const;
  // The pointer's position in device pixels of the window, exact at any scale.
  QPointF DevicePosition(QPointF windowPos) const;
  // The screen pixel under a window position, clamped to the screen: every position of the
  // window, margins and strip included, is the nearest screen pixel.
  void ScreenPosition(QPointF windowPos, int& x, int& y) const;
  void Tick();
  // Back to the full frame rate after an event or a change.
  void Wake();
  // Looks at the machine every few milliseconds until the program's answer to a pointer
  // change shows.
  void Chase();
  // Reads the machine; false when the file shrank under the read.
  bool Follow();
  void FollowFile(MachineLink::Health health);
  void RebuildPicture();
  void UpdateTitle();
  void MovePointer(QPointF windowPos);
  void UpdateCursor(QPointF windowPos);
  void DrawPointer(QPainter& painter, const Layout& layout) const;
  void DrawStrip(QPainter& painter) const;
  void PushKey(std::uint8_t key);

  MachineLink& link_;
  std::unique_ptr<Shown> shown_;
  bool drawn_ = false;
  bool textVisible_ = true;
  std::int16_t shownPointerX_ = -1;
  std::int16_t shownPointerY_ = -1;
  std::uint8_t shownPointerOn_ = 0;
  std::uint32_t mouseOpensSeen_ = 0;
  QString fileProblem_;  // why the machine is not shown, empty while it is
  QString waitText_;     // which program waits for what
  QImage picture_;       // 640x400, one pixel per screen pixel, text over the page
  QImage scaled_;        // picture_ at scaledFactor_, for the device pixel ratio scaledRatio_
  double scaledFactor_ = 0;
  double scaledRatio_ = 0;
  unsigned pressedButtons_ = 0;  // buttons pressed in the window and not yet released
  std::chrono::steady_clock::time_point lastActivity_ = std::chrono::steady_clock::now();
  unsigned ticks_ = 0;
  std::uint32_t repaints_ = 0;
  std::chrono::steady_clock::time_point chaseStart_{};
  QTimer chaseTimer_;
  QTimer frameTimer_;
  QTimer beatTimer_;
};

}  // namespace pc98tool
