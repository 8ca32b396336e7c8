// Live redraw by comparison: a 60 Hz tick compares the machine with what was last drawn and
// repaints only on a difference, so an idle machine costs one memcmp per frame. Before each
// read the tick checks that the mapped file is still whole and still the one at the path.
#include "tools/pc98/monitor/monitor_window.h"

#include <qguiapplication_platform.h>
#include <QApplication>
#include <QColor>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScreen>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

#include "platform/machine/frame.h"
#include "platform/machine/monitor_launch.h"
#include "tools/pc98/monitor/screen_image.h"

namespace pc98tool {

namespace {

constexpr int kFrameIntervalMs = 16;  // the display's frame rate, about 60 Hz
// After this long without a change or an event, the machine is looked at less often; a
// change or an event brings the full rate back at once.
constexpr int kIdleAfterMs = 2000;
constexpr int kIdleIntervalMs = 50;
// After the pointer changed, the program that follows it redraws within a few
// milliseconds: the machine is looked at this often until the change shows, for at most
// kChaseMs, so that a rubber band follows the pointer without waiting for the next frame.
constexpr int kChaseIntervalMs = 2;
constexpr int kChaseMs = 24;
// Whether the path still names the mapped file is asked every this many ticks.
constexpr int kPathCheckTicks = 15;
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

// The key a DOS program gets for a key typed into the window; 0 for keys it has none for.
// The arrows up and down are the keypad's 8 and 2, as the programs' menus take them.
std::uint8_t DosKey(const QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Up:
      return '8';
    case Qt::Key_Down:
      return '2';
    default:
      break;
  }
  const QString text = event.text();
  if (text.size() != 1) return 0;
  const char16_t c = text[0].unicode();
  return c >= 0x20 && c < 0x7F ? static_cast<std::uint8_t>(c) : 0;
}

const char* WaitWords(pc98::WaitKind kind) {
  switch (kind) {
    case pc98::WaitKind::Key:
      return "waits for a key";
    case pc98::WaitKind::Line:
      return "waits for a line";
    case pc98::WaitKind::Mouse:
      return "waits for the mouse";
    default:
      return nullptr;
  }
}

}  // namespace

MonitorWindow::MonitorWindow(MachineLink& link)
    : link_(link),
      shown_(std::make_unique<Shown>()),
      picture_(pc98::kScreenWidth, pc98::kScreenHeight, QImage::Format_RGB32) {
  picture_.fill(Qt::black);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // Small enough for any desktop; the picture shrinks with the window.
  setMinimumSize(pc98::kScreenWidth / 4, pc98::kScreenHeight / 4 + kStripHeight);
  QSize size(pc98::kScreenWidth, pc98::kScreenHeight + kStripHeight);
  if (const QScreen* desktop = QApplication::primaryScreen(); desktop != nullptr) {
    // The window and its frame within the desktop's available area.
    const QSize room = desktop->availableGeometry().size() - QSize(16, 48);
    if (room.width() < size.width() || room.height() < size.height()) {
      const double shrink =
          std::min(static_cast<double>(room.width()) / pc98::kScreenWidth,
                   static_cast<double>(room.height() - kStripHeight) / pc98::kScreenHeight);
      size = QSize(
          std::max(minimumWidth(), static_cast<int>(pc98::kScreenWidth * shrink)),
          std::max(minimumHeight(), static_cast<int>(pc98::kScreenHeight * shrink) + kStripHeight));
    }
  }
  resize(size);
  UpdateTitle();

  chaseTimer_.setTimerType(Qt::PreciseTimer);
  chaseTimer_.setSingleShot(true);
  connect(&chaseTimer_, &QTimer::timeout, this, [this] {
    const std::uint32_t before = repaints_;
    Tick();
    if (repaints_ == before &&
        std::chrono::steady_clock::now() - chaseStart_ < std::chrono::milliseconds(kChaseMs)) {
      chaseTimer_.start(kChaseIntervalMs);
    }
  });
  frameTimer_.setTimerType(Qt::PreciseTimer);
  connect(&frameTimer_, &QTimer::timeout, this, [this] { Tick(); });
  frameTimer_.start(kFrameIntervalMs);
  connect(&beatTimer_, &QTimer::timeout, this, [this] {
    if (!link_.Beat()) {
      std::fprintf(stderr, "pc98-monitor: another monitor took the machine: %s\n",
                   link_.Path().c_str());
      QApplication::quit();
    }
  });
  beatTimer_.start(kBeatIntervalMs);
  if (link_.IsOpen()) mouseOpensSeen_ = Load(link_.State().mouseOpens);
  Tick();
}

MonitorWindow::Layout MonitorWindow::ComputeLayout() const {
  Layout layout{};
  layout.devicePixelRatio = devicePixelRatioF();
  const double width = std::floor(this->width() * layout.devicePixelRatio);
  const double height = std::floor((this->height() - kStripHeight) * layout.devicePixelRatio);
  const double fit = std::min(width / pc98::kScreenWidth, height / pc98::kScreenHeight);
  layout.factor = fit >= 1 ? std::floor(fit) : std::max(fit, 0.05);
  layout.left = std::max(0.0, std::floor((width - pc98::kScreenWidth * layout.factor) / 2));
  layout.top = std::max(0.0, std::floor((height - pc98::kScreenHeight * layout.factor) / 2));
  return layout;
}

void MonitorWindow::FollowFile(MachineLink::Health health) {
  switch (health) {
    case MachineLink::Health::Shrunk:
      fileProblem_ = QStringLiteral("the machine file shrank, it is no machine any more");
      break;
    case MachineLink::Health::Removed:
      fileProblem_ = QStringLiteral("the machine file was removed");
      break;
    case MachineLink::Health::Replaced:
      fileProblem_ = QStringLiteral("the machine file was replaced");
      break;
    case MachineLink::Health::Fine:
      break;
  }
  // The old file is let go, and a new file at the path followed as soon as it is a machine.
  if (link_.IsOpen()) link_.Close();
  std::string error;
  if (link_.Open(false, error)) {
    fileProblem_.clear();
    drawn_ = false;
    mouseOpensSeen_ = Load(link_.State().mouseOpens);
  }
  UpdateTitle();
}

void MonitorWindow::Wake() {
  lastActivity_ = std::chrono::steady_clock::now();
  if (frameTimer_.interval() != kFrameIntervalMs) frameTimer_.start(kFrameIntervalMs);
}

void MonitorWindow::Chase() {
  chaseStart_ = std::chrono::steady_clock::now();
  if (!chaseTimer_.isActive()) chaseTimer_.start(kChaseIntervalMs);
}

void MonitorWindow::Tick() {
  const auto now = std::chrono::steady_clock::now();
  if (frameTimer_.interval() == kFrameIntervalMs &&
      now - lastActivity_ > std::chrono::milliseconds(kIdleAfterMs)) {
    frameTimer_.start(kIdleIntervalMs);
  }
  const bool checkPath = ++ticks_ % kPathCheckTicks == 0;
  const MachineLink::Health health =
      link_.IsOpen() ? link_.Check(checkPath) : MachineLink::Health::Removed;
  if (health != MachineLink::Health::Fine) {
    FollowFile(health);
    if (!link_.IsOpen()) return;
  }
  if (!Follow()) FollowFile(MachineLink::Health::Shrunk);
}

bool MonitorWindow::Follow() {
  bool changed = false, textChanged = false, pointerToggled = false, pointerMoved = false;
  bool raise = false;
  QString waitText;
  const bool read = MachineLink::GuardedRead([&] {
    pc98::MachineState& state = link_.State();
    Shown& shown = *shown_;
    const std::uint8_t displayPage = Load(state.displayPage) & 1;
    const pc98::GraphicsPage& page = state.pages[displayPage];
    changed = !drawn_ || Load(state.generation) != shown.generation ||
              Load(state.graphicsOn) != shown.graphicsOn || displayPage != shown.displayPage ||
              std::memcmp(&state.palette, &shown.palette, sizeof shown.palette) != 0 ||
              std::memcmp(&page, &shown.page, sizeof shown.page) != 0;
    textChanged = std::memcmp(&state.text, &shown.text, sizeof shown.text) != 0;
    if (changed) {
      // The picture is made from this copy, so that what is compared next time is exactly
      // what was drawn, even when a program wrote to the page meanwhile.
      shown.generation = Load(state.generation);
      shown.graphicsOn = Load(state.graphicsOn);
      shown.displayPage = displayPage;
      std::memcpy(&shown.palette, &state.palette, sizeof shown.palette);
      std::memcpy(&shown.page, &page, sizeof shown.page);
    }
    if (textChanged) std::memcpy(&shown.text, &state.text, sizeof shown.text);

    const std::int16_t pointerX = Load(state.pointerX);
    const std::int16_t pointerY = Load(state.pointerY);
    const std::uint8_t pointerOn = Load(state.pointerShown) == 1 ? 1 : 0;
    pointerMoved = pointerX != shownPointerX_ || pointerY != shownPointerY_;
    pointerToggled = pointerOn != shownPointerOn_;
    shownPointerX_ = pointerX;
    shownPointerY_ = pointerY;
    shownPointerOn_ = pointerOn;

    const std::uint32_t opens = Load(state.mouseOpens);
    raise = opens != mouseOpensSeen_;
    mouseOpensSeen_ = opens;

    const std::int32_t waiter = Load(state.wait.pid);
    const char* words = WaitWords(Load(state.wait.kind));
    if (words != nullptr && pc98::ProcessAlive(waiter)) {
      std::array<char, 16> program = state.wait.program;
      program.back() = '\0';
      waitText = QString::fromUtf8(program.data()) + QLatin1Char(' ') + QLatin1String(words);
    }
  });
  if (!read) return false;
  if (changed || textChanged) {
    drawn_ = true;
    RebuildPicture();
  }
  if (changed || textChanged || pointerMoved || pointerToggled || raise) Wake();
  if (waitText != waitText_) {
    waitText_ = waitText;
    UpdateTitle();
  }
  if (raise && isMinimized()) {
    // A program opened the mouse: the window it needs comes up.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    showNormal();
    this->raise();
    activateWindow();
  }
  if (pointerToggled) UpdateCursor(mapFromGlobal(QCursor::pos()).toPointF());
  if (changed || textChanged || pointerToggled || (shownPointerOn_ && pointerMoved)) {
    ++repaints_;
    update();
  }
  return true;
}

void MonitorWindow::UpdateTitle() {
  QString title = QString::fromUtf8("PC-9801 monitor — ");
  if (!fileProblem_.isEmpty()) {
    title += fileProblem_ + QString::fromUtf8(" — ");
  } else if (!waitText_.isEmpty()) {
    title += waitText_ + QString::fromUtf8(" — ");
  }
  setWindowTitle(title + QString::fromStdString(link_.Path()));
}

void MonitorWindow::RebuildPicture() {
  const Shown& shown = *shown_;
  PaintPage(shown.page, shown.palette, shown.graphicsOn != 0, picture_);
  if (textVisible_) PaintText(shown.text, picture_);
  scaledFactor_ = 0;
}

QPointF MonitorWindow::DevicePosition(QPointF windowPos) const {
  // Under X11, Qt hands mouse positions to widgets in whole window units, which at a scale
  // of 1.25 or 1.5 skip device pixels: the pointer's device pixel is asked from the X
  // server instead. Other platforms (Wayland) deliver fractional positions.
  if (const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
      x11 != nullptr && x11->connection() != nullptr && windowHandle() != nullptr) {
    xcb_connection_t* connection = x11->connection();
    const xcb_query_pointer_cookie_t cookie =
        xcb_query_pointer(connection, static_cast<xcb_window_t>(winId()));
    if (xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(connection, cookie, nullptr)) {
      const QPointF device(reply->win_x, reply->win_y);
      std::free(reply);
      return device;
    }
  }
  const double ratio = devicePixelRatioF();
  return QPointF(windowPos.x() * ratio, windowPos.y() * ratio);
}

void MonitorWindow::ScreenPosition(QPointF windowPos, int& x, int& y) const {
  const Layout layout = ComputeLayout();
  const QPointF device = DevicePosition(windowPos);
  // The screen pixel under the centre of the device pixel the pointer is on: with a whole
  // factor that is the square the device pixel belongs to, and in a shrunk picture the
  // window's last device pixels are the screen's last pixels.
  const double deviceX = std::floor(device.x()) + 0.5 - layout.left;
  const double deviceY = std::floor(device.y()) + 0.5 - layout.top;
  const int screenX = static_cast<int>(std::floor(deviceX / layout.factor));
  const int screenY = static_cast<int>(std::floor(deviceY / layout.factor));
  x = std::clamp(screenX, 0, pc98::kScreenWidth - 1);
  y = std::clamp(screenY, 0, pc98::kScreenHeight - 1);
}

void MonitorWindow::MovePointer(QPointF windowPos) {
  if (!link_.IsOpen()) return;
  int x = 0, y = 0;
  ScreenPosition(windowPos, x, y);
  pc98::MachineState& state = link_.State();
  if (Load(state.pointerX) == x && Load(state.pointerY) == y) return;
  Store(state.pointerX, static_cast<std::int16_t>(x));
  Store(state.pointerY, static_cast<std::int16_t>(y));
  link_.PointerChanged();
  Chase();
}

void MonitorWindow::UpdateCursor(QPointF windowPos) {
  const Layout layout = ComputeLayout();
  const double deviceX = windowPos.x() * layout.devicePixelRatio - layout.left;
  const double deviceY = windowPos.y() * layout.devicePixelRatio - layout.top;
  const bool overPicture = deviceX >= 0 && deviceY >= 0 &&
                           deviceX < pc98::kScreenWidth * layout.factor &&
                           deviceY < pc98::kScreenHeight * layout.factor;
  if (shownPointerOn_ && overPicture) {
    setCursor(Qt::BlankCursor);
  } else {
    unsetCursor();
  }
}

void MonitorWindow::mouseMoveEvent(QMouseEvent* event) {
  Wake();
  // Outside the window (a button held) the position is clamped too: the pointer stays at
  // the edge where it left.
  MovePointer(event->position());
  UpdateCursor(event->position());
}

void MonitorWindow::mousePressEvent(QMouseEvent* event) {
  Wake();
  const unsigned bit = ButtonBit(event->button());
  if (bit == 0 || !link_.IsOpen()) return;
  pc98::MachineState& state = link_.State();
  // The position first, so that a program that sees the press finds the pointer where it was.
  MovePointer(event->position());
  pressedButtons_ |= bit;
  Store(state.pointerButtons, static_cast<std::uint16_t>(pressedButtons_));
  // The button before the count, so that a program that sees the new count finds it.
  Store(state.lastPressButton, static_cast<std::uint8_t>(bit));
  std::atomic_ref<std::uint32_t>(state.pointerPresses).fetch_add(1);
  link_.PointerChanged();
  Chase();
}

void MonitorWindow::mouseReleaseEvent(QMouseEvent* event) {
  const unsigned bit = ButtonBit(event->button());
  if ((pressedButtons_ & bit) == 0 || !link_.IsOpen()) return;
  MovePointer(event->position());
  pressedButtons_ &= ~bit;
  Store(link_.State().pointerButtons, static_cast<std::uint16_t>(pressedButtons_));
  link_.PointerChanged();
  UpdateCursor(event->position());
}

void MonitorWindow::PushKey(std::uint8_t key) {
  if (!link_.IsOpen()) return;
  pc98::MachineState& state = link_.State();
  const pc98::WaitKind kind = Load(state.wait.kind);
  // Keys go only to a program that waits for them at a terminal, so none is left for the
  // next program.
  if ((kind != pc98::WaitKind::Key && kind != pc98::WaitKind::Line) ||
      Load(state.wait.takesKeys) != 1 || !pc98::ProcessAlive(Load(state.wait.pid))) {
    return;
  }
  pc98::KeyBuffer& buffer = state.keyBuffer;
  const std::uint32_t written = Load(buffer.written);
  if (written - Load(buffer.taken) >= pc98::kKeyBufferSize) return;  // full, as a keyboard beeps
  buffer.keys[written % pc98::kKeyBufferSize] = key;
  std::atomic_ref<std::uint32_t>(buffer.written).store(written + 1, std::memory_order_release);
}

void MonitorWindow::keyPressEvent(QKeyEvent* event) {
  Wake();
  if (event->key() == Qt::Key_T && (event->modifiers() & Qt::ControlModifier)) {
    textVisible_ = !textVisible_;
    RebuildPicture();
    update();
    return;
  }
  const std::uint8_t key = DosKey(*event);
  if (key == 0) {
    QWidget::keyPressEvent(event);
    return;
  }
  PushKey(key);
}

void MonitorWindow::paintEvent(QPaintEvent*) {
  const Layout layout = ComputeLayout();
  if (scaledFactor_ != layout.factor || scaledRatio_ != layout.devicePixelRatio) {
    const int width = static_cast<int>(std::lround(pc98::kScreenWidth * layout.factor));
    const int height = static_cast<int>(std::lround(pc98::kScreenHeight * layout.factor));
    scaled_ = layout.factor == 1 ? picture_.copy()
                                 : picture_.scaled(width, height, Qt::IgnoreAspectRatio,
                                                   layout.factor >= 1 ? Qt::FastTransformation
                                                                      : Qt::SmoothTransformation);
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
  const int swatchWidth = std::max(4, (width() - kLabelWidth) / pc98::kPaletteEntries);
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

}  // namespace pc98tool
