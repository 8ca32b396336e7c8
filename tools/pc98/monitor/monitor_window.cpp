// Live redraw by comparison: a 60 Hz tick compares the machine with what was last drawn and
// repaints only on a difference, so an idle machine costs one memcmp per frame.
#include "tools/pc98/monitor/monitor_window.h"

#include <QColor>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/machine/frame.h"

namespace {

constexpr int kFrameIntervalMs = 16;  // the display's frame rate, about 60 Hz
constexpr int kBeatIntervalMs = 250;
constexpr int kLabelWidth = 72;  // "page N" beside the swatches
const QColor kBackground(0x30, 0x30, 0x30);

// The machine file is shared with other processes; its small fields are read and written
// whole.
template <typename T>
T Load(T& field) {
  return std::atomic_ref<T>(field).load();
}
template <typename T>
void Store(T& field, T value) {
  std::atomic_ref<T>(field).store(value);
}

unsigned ButtonBit(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return 1;
    case Qt::RightButton:
      return 2;
    default:
      return 0;
  }
}

QColor ToQColor(pc98::Rgb8 colour) {
  return QColor(colour.red, colour.green, colour.blue);
}

// The pointer of the mouse driver: an arrow with its tip at the hot spot, in screen pixels.
const QPolygon& ArrowShape() {
  static const QPolygon arrow({{0, 0}, {0, 15}, {4, 11}, {7, 17}, {9, 16}, {6, 10}, {11, 10}});
  return arrow;
}

}  // namespace

MonitorWindow::MonitorWindow(pc98::MachineState& state, const std::string& machinePath)
    : state_(state),
      shown_(std::make_unique<Shown>()),
      picture_(pc98::kScreenWidth, pc98::kScreenHeight, QImage::Format_RGB32) {
  setWindowTitle(QString::fromUtf8("PC-9801 monitor — ") + QString::fromStdString(machinePath));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setMinimumSize(pc98::kScreenWidth, pc98::kScreenHeight + kStripHeight);
  resize(pc98::kScreenWidth, pc98::kScreenHeight + kStripHeight);

  frameTimer_.setTimerType(Qt::PreciseTimer);
  connect(&frameTimer_, &QTimer::timeout, this, [this] { Tick(); });
  frameTimer_.start(kFrameIntervalMs);
  connect(&beatTimer_, &QTimer::timeout, this,
          [this] { std::atomic_ref<std::uint32_t>(state_.monitorBeat).fetch_add(1); });
  beatTimer_.start(kBeatIntervalMs);
  Tick();
}

MonitorWindow::Layout MonitorWindow::ComputeLayout() const {
  Layout layout{};
  layout.devicePixelRatio = devicePixelRatioF();
  const int width = static_cast<int>(std::floor(this->width() * layout.devicePixelRatio));
  const int height =
      static_cast<int>(std::floor((this->height() - kStripHeight) * layout.devicePixelRatio));
  layout.factor = std::max(1, std::min(width / pc98::kScreenWidth, height / pc98::kScreenHeight));
  layout.left = std::max(0, (width - pc98::kScreenWidth * layout.factor) / 2);
  layout.top = std::max(0, (height - pc98::kScreenHeight * layout.factor) / 2);
  return layout;
}

void MonitorWindow::Tick() {
  Shown& shown = *shown_;
  const std::uint8_t displayPage = Load(state_.displayPage) & 1;
  const pc98::GraphicsPage& page = state_.pages[displayPage];
  const bool changed = !drawn_ || Load(state_.generation) != shown.generation ||
                       Load(state_.graphicsOn) != shown.graphicsOn ||
                       displayPage != shown.displayPage ||
                       std::memcmp(&state_.palette, &shown.palette, sizeof shown.palette) != 0 ||
                       std::memcmp(&page, &shown.page, sizeof shown.page) != 0;
  if (changed) {
    // The picture is made from this copy, so that what is compared next time is exactly
    // what was drawn, even when a program wrote to the page meanwhile.
    shown.generation = Load(state_.generation);
    shown.graphicsOn = Load(state_.graphicsOn);
    shown.displayPage = displayPage;
    std::memcpy(&shown.palette, &state_.palette, sizeof shown.palette);
    std::memcpy(&shown.page, &page, sizeof shown.page);
    drawn_ = true;
    RebuildPicture();
  }

  const std::int16_t pointerX = Load(state_.pointerX);
  const std::int16_t pointerY = Load(state_.pointerY);
  const std::uint8_t pointerOn = Load(state_.pointerShown) == 1 ? 1 : 0;
  const bool pointerMoved = pointerX != shownPointerX_ || pointerY != shownPointerY_;
  const bool pointerToggled = pointerOn != shownPointerOn_;
  shownPointerX_ = pointerX;
  shownPointerY_ = pointerY;
  shownPointerOn_ = pointerOn;
  if (pointerToggled) UpdateCursor(mapFromGlobal(QCursor::pos()).toPointF());
  if (changed || pointerToggled || (pointerOn && pointerMoved)) update();
}

void MonitorWindow::RebuildPicture() {
  const Shown& shown = *shown_;
  if (shown.graphicsOn == 0) {
    picture_.fill(Qt::black);
  } else {
    pc98::IndexedFrame frame;
    pc98::ReadPage(shown.page, frame);
    const pc98::Rgb8Palette palette = pc98::PaletteToRgb8(shown.palette);
    std::array<QRgb, pc98::kPaletteEntries> colours{};
    for (int index = 0; index < pc98::kPaletteEntries; ++index) {
      colours[index] = qRgb(palette[index].red, palette[index].green, palette[index].blue);
    }
    for (int y = 0; y < pc98::kScreenHeight; ++y) {
      auto* line = reinterpret_cast<QRgb*>(picture_.scanLine(y));
      const std::uint8_t* indices = frame.Row(y);
      for (int x = 0; x < pc98::kScreenWidth; ++x)
        line[x] = colours[indices[x] & 0x0F];
    }
  }
  scaledFactor_ = 0;
}

bool MonitorWindow::ScreenPosition(QPointF windowPos, int& x, int& y) const {
  const Layout layout = ComputeLayout();
  const double deviceX = windowPos.x() * layout.devicePixelRatio - layout.left;
  const double deviceY = windowPos.y() * layout.devicePixelRatio - layout.top;
  const int screenX = static_cast<int>(std::floor(deviceX / layout.factor));
  const int screenY = static_cast<int>(std::floor(deviceY / layout.factor));
  x = std::clamp(screenX, 0, pc98::kScreenWidth - 1);
  y = std::clamp(screenY, 0, pc98::kScreenHeight - 1);
  return screenX == x && screenY == y;
}

void MonitorWindow::MovePointer(QPointF windowPos, bool dragging) {
  int x = 0, y = 0;
  if (!ScreenPosition(windowPos, x, y) && !dragging) return;
  Store(state_.pointerX, static_cast<std::int16_t>(x));
  Store(state_.pointerY, static_cast<std::int16_t>(y));
}

void MonitorWindow::UpdateCursor(QPointF windowPos) {
  int x = 0, y = 0;
  if (shownPointerOn_ && ScreenPosition(windowPos, x, y)) {
    setCursor(Qt::BlankCursor);
  } else {
    unsetCursor();
  }
}

void MonitorWindow::mouseMoveEvent(QMouseEvent* event) {
  MovePointer(event->position(), pressedInside_ != 0);
  UpdateCursor(event->position());
}

void MonitorWindow::mousePressEvent(QMouseEvent* event) {
  int x = 0, y = 0;
  const unsigned bit = ButtonBit(event->button());
  if (bit == 0 || !ScreenPosition(event->position(), x, y)) return;
  // The position first, so that a program that sees the press finds the pointer where it was.
  MovePointer(event->position(), true);
  pressedInside_ |= bit;
  Store(state_.pointerButtons, static_cast<std::uint16_t>(pressedInside_));
  // The button before the count, so that a program that sees the new count finds it.
  Store(state_.lastPressButton, static_cast<std::uint8_t>(bit));
  std::atomic_ref<std::uint32_t>(state_.pointerPresses).fetch_add(1);
}

void MonitorWindow::mouseReleaseEvent(QMouseEvent* event) {
  const unsigned bit = ButtonBit(event->button());
  if ((pressedInside_ & bit) == 0) return;
  MovePointer(event->position(), true);
  pressedInside_ &= ~bit;
  Store(state_.pointerButtons, static_cast<std::uint16_t>(pressedInside_));
  UpdateCursor(event->position());
}

void MonitorWindow::paintEvent(QPaintEvent*) {
  const Layout layout = ComputeLayout();
  if (scaledFactor_ != layout.factor || scaledRatio_ != layout.devicePixelRatio) {
    scaled_ = layout.factor == 1 ? picture_.copy()
                                 : picture_.scaled(pc98::kScreenWidth * layout.factor,
                                                   pc98::kScreenHeight * layout.factor,
                                                   Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // One image pixel to one device pixel: Qt then draws it without resampling.
    scaled_.setDevicePixelRatio(layout.devicePixelRatio);
    scaledFactor_ = layout.factor;
    scaledRatio_ = layout.devicePixelRatio;
  }

  QPainter painter(this);
  painter.fillRect(QRect(0, 0, width(), height() - kStripHeight), kBackground);
  painter.drawImage(
      QPointF(layout.left / layout.devicePixelRatio, layout.top / layout.devicePixelRatio),
      scaled_);
  if (shownPointerOn_) DrawPointer(painter, layout);
  DrawStrip(painter);
}

void MonitorWindow::DrawPointer(QPainter& painter, const Layout& layout) const {
  const double ratio = layout.devicePixelRatio;
  painter.save();
  painter.setClipRect(QRectF(layout.left / ratio, layout.top / ratio,
                             pc98::kScreenWidth * layout.factor / ratio,
                             pc98::kScreenHeight * layout.factor / ratio));
  painter.translate(layout.left / ratio, layout.top / ratio);
  painter.scale(layout.factor / ratio, layout.factor / ratio);
  painter.translate(shownPointerX_, shownPointerY_);
  painter.setPen(QPen(Qt::black, 0));
  painter.setBrush(Qt::white);
  painter.drawPolygon(ArrowShape());
  painter.restore();
}

void MonitorWindow::DrawStrip(QPainter& painter) const {
  const int top = height() - kStripHeight;
  painter.fillRect(QRect(0, top, width(), kStripHeight), kBackground);
  const pc98::Rgb8Palette palette = pc98::PaletteToRgb8(shown_->palette);
  const int swatchWidth = std::max(16, (width() - kLabelWidth) / pc98::kPaletteEntries);
  for (int index = 0; index < pc98::kPaletteEntries; ++index) {
    const QRect swatch(index * swatchWidth + 2, top + 2, swatchWidth - 2, kStripHeight - 4);
    const pc98::Rgb8 colour = palette[index];
    painter.fillRect(swatch, ToQColor(colour));
    // Rec. 601 luma: dark text on light swatches, light text on dark ones.
    const int luma = (299 * colour.red + 587 * colour.green + 114 * colour.blue) / 1000;
    painter.setPen(luma >= 128 ? Qt::black : Qt::white);
    painter.drawText(swatch, Qt::AlignCenter, QString::number(index));
  }
  painter.setPen(Qt::white);
  const QRect label(pc98::kPaletteEntries * swatchWidth + 8, top,
                    std::max(0, width() - pc98::kPaletteEntries * swatchWidth - 8), kStripHeight);
  painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("page %1").arg(shown_->displayPage));
}
