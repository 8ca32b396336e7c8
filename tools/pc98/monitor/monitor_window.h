// The monitor's window: the display page of a machine, scaled by whole factors, the
// palette strip below it, and the pointer; mouse input over the picture goes to the machine.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/machine/machine_state.h"

class QPainter;

class MonitorWindow final : public QWidget {
 public:
  static constexpr int kStripHeight = 24;  // below the picture, in window units

  MonitorWindow(pc98::MachineState& state, const std::string& machinePath);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // Where the picture lies, in device pixels, so that each screen pixel is a whole square
  // of them also on a display with a fractional scale.
  struct Layout {
    double devicePixelRatio;
    int factor;
    int left;
    int top;
  };

  // What the picture on the window was last made from.
  struct Shown {
    std::uint32_t generation = 0;
    std::array<pc98::PaletteLevels, pc98::kPaletteEntries> palette{};
    std::uint8_t displayPage = 0;
    std::uint8_t graphicsOn = 0;
    pc98::GraphicsPage page{};
  };

  Layout ComputeLayout() const;
  void Tick();
  void RebuildPicture();
  // The screen pixel under a window position; false when it is outside the picture.
  bool ScreenPosition(QPointF windowPos, int& x, int& y) const;
  void MovePointer(QPointF windowPos, bool dragging);
  void UpdateCursor(QPointF windowPos);
  void DrawPointer(QPainter& painter, const Layout& layout) const;
  void DrawStrip(QPainter& painter) const;

  pc98::MachineState& state_;
  std::unique_ptr<Shown> shown_;
  bool drawn_ = false;
  std::int16_t shownPointerX_ = -1;
  std::int16_t shownPointerY_ = -1;
  std::uint8_t shownPointerOn_ = 0;
  QImage picture_;  // 640x400, one pixel per screen pixel
  QImage scaled_;   // picture_ at scaledFactor_, for the device pixel ratio scaledRatio_
  int scaledFactor_ = 0;
  double scaledRatio_ = 0;
  unsigned pressedInside_ = 0;  // buttons pressed over the picture and not yet released
  QTimer frameTimer_;
  QTimer beatTimer_;
};
