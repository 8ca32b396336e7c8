// The framework over Qt Widgets: a window object holds a top-level widget with its menu
// bar and its client area, and Qt's events are turned into the messages the handlers
// expect.
#include "platform/windows/framework.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QSocketNotifier>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include "platform/windows/gdi.h"
#include "platform/windows/qt/objects.h"
#include "platform/windows/resource.h"
#include "platform/windows/user.h"

namespace win {
namespace {

// A termination signal becomes a close of the main window, as the end of a session closed
// the windows of old, so that the window's destructor saves what it saves.
int gSignalPipe[2] = {-1, -1};

// The write may change errno under the code the signal interrupted: it is put back.
void OnTerminationSignal(int) {
  const int savedErrno = errno;
  const char byte = 0;
  // The byte's value carries nothing: the notifier in Run only needs the pipe to become readable.
  // Both ends are non-blocking, so a full pipe makes the write fail instead of stalling the
  // interrupted code, and the bytes already waiting wake the loop anyway.
  [[maybe_unused]] const ssize_t ignored = write(gSignalPipe[1], &byte, 1);
  errno = savedErrno;
}

}  // namespace

namespace qt {

// QApplication keeps the reference to argc and the argv pointer, so both must stay valid as long
// as this object lives.
class Session {
 public:
  Session(int& argc, char** argv) : application(argc, argv) {}
  QApplication application;
};

// The top-level widget of a window object. Its events reach the object as messages until
// the object goes (detached), after which they are ignored.
class WindowWidget final : public QWidget {
 public:
  WindowWidget(Window& window, QWidget* parent);

  // The client area: paints through the window's Paint and passes the mouse, keys and
  // wheels on.
  class ClientArea final : public QWidget {
   public:
    explicit ClientArea(WindowWidget& owner) : QWidget(&owner), owner_(owner) {
      setAutoFillBackground(true);  // the window colour behind the picture
      setBackgroundRole(QPalette::Base);
      setFocusPolicy(Qt::StrongFocus);
      // A window of its own on the display, as a client area is on Windows.
      setAttribute(Qt::WA_NativeWindow);
    }

   protected:
    void paintEvent(QPaintEvent*) override {
      if (owner_.detached) return;
      QPainter painter(this);
      const HDC dc = CreatePaintDC(painter);
      owner_.window.PaintView(dc);
      DeleteDC(dc);
    }
    void mousePressEvent(QMouseEvent* event) override {
      if (owner_.detached || event->button() != Qt::LeftButton) return;
      const QPoint at = event->position().toPoint();
      owner_.window.SendMessage(WM_LBUTTONDOWN, 1, MakeLong(at.x(), at.y()));
    }
    void mouseMoveEvent(QMouseEvent* event) override {
      // Kept as a point instead of being packed into a message, so a position left of or above the
      // client area stays negative, which is how AutoScroll knows the direction.
      owner_.dragPointer = event->position().toPoint();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
      if (owner_.detached || event->button() != Qt::LeftButton) return;
      const QPoint at = event->position().toPoint();
      owner_.window.SendMessage(WM_LBUTTONUP, 0, MakeLong(at.x(), at.y()));
    }
    void keyPressEvent(QKeyEvent* event) override { owner_.KeyDown(event); }
    void wheelEvent(QWheelEvent* event) override { owner_.Wheel(event); }

   private:
    WindowWidget& owner_;
  };

  // Places the menu rows and the client area for an outer size.
  void LayOut(int width, int height);
  void PaintIcon();
  void KeyDown(QKeyEvent* event);
  void Wheel(QWheelEvent* event);

  Window& window;
  ClientArea* client = nullptr;
  // Runs from StartDragScroll until the button is released, the widget is asked to close or the
  // window object goes.
  QTimer dragTimer;
  // In client coordinates; set by the button press and then by each mouse move, read at each tick
  // of dragTimer.
  QPoint dragPointer;
  // Set by ~Window. The handlers test it before sending a message, so a late event does not reach
  // a window object that is being destroyed.
  bool detached = false;

 protected:
  void keyPressEvent(QKeyEvent* event) override { KeyDown(event); }
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
};

WindowWidget::WindowWidget(Window& owner, QWidget* parent) : QWidget(parent), window(owner) {
  // Only the client area is a window of the display; the menu rows beside it are not.
  QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
  client = new ClientArea(*this);
  // A tick each 20 ms, about 50 steps a second, keeps the picture moving even while the pointer
  // rests outside the client area.
  dragTimer.setInterval(20);
  QObject::connect(&dragTimer, &QTimer::timeout, [this] {
    if (!detached && window.scroller != nullptr) {
      window.scroller->AutoScroll(dragPointer.x(), dragPointer.y());
    }
  });
}

void WindowWidget::LayOut(int width, int height) {
  int menuHeight = 0;
  // The bar takes up room only once Create has made it a child of this widget; until then the
  // client area gets the full height.
  if (window.Attr.menu != nullptr && window.Attr.menu->bar != nullptr &&
      window.Attr.menu->bar->parent() == this) {
    menuHeight = LayOutMenuRows(window.Attr.menu, width);
  }
  // A window lower than its menu rows gives the client area height 0: height 20 with rows of 24
  // would otherwise come out as -4.
  client->setGeometry(0, menuHeight, width, std::max(0, height - menuHeight));
}

// A minimised window shows its client area as its icon.
void WindowWidget::PaintIcon() {
  QImage icon(kIconicClientSize, kIconicClientSize, QImage::Format_RGB32);
  icon.fill(client->palette().color(QPalette::Base));
  bool drawn = false;
  {
    // The inner scope ends the painter before the image is turned into a pixmap.
    QPainter painter(&icon);
    const HDC dc = CreatePaintDC(painter);
    // Calls Paint directly, not PaintView: the icon is drawn from the origin, whatever the scroll
    // position.
    window.Paint(dc);
    // Read before DeleteDC gives the context up. When Paint drew nothing, the icon in use stays.
    drawn = dc->drawn;
    DeleteDC(dc);
  }
  if (drawn) setWindowIcon(QIcon(QPixmap::fromImage(icon)));
}

// Only keys in the table become WM_KEYDOWN. A match is accepted, which stops Qt from offering the
// key to the frame after the client area and so sending it twice; other keys are ignored and
// travel on to the parent.
void WindowWidget::KeyDown(QKeyEvent* event) {
  static constexpr std::pair<int, UINT> kKeys[] = {
      {Qt::Key_Left, VK_LEFT}, {Qt::Key_Right, VK_RIGHT},  {Qt::Key_Up, VK_UP},
      {Qt::Key_Down, VK_DOWN}, {Qt::Key_PageUp, VK_PRIOR}, {Qt::Key_PageDown, VK_NEXT},
      {Qt::Key_Home, VK_HOME}, {Qt::Key_End, VK_END},
  };
  if (!detached) {
    for (const auto& [key, virtualKey] : kKeys) {
      if (event->key() == key) {
        window.SendMessage(WM_KEYDOWN, virtualKey, 0);
        event->accept();
        return;
      }
    }
  }
  event->ignore();
}

// Qt's turns are positive away from the user and to the left; Windows' sideways wheel is
// positive to the right. Shift turns the wheel sideways.
void WindowWidget::Wheel(QWheelEvent* event) {
  event->accept();
  if (detached) return;
  const QPoint turn = event->angleDelta();
  int vertical = turn.y();
  int sideways = -turn.x();
  // With Shift, a turn of 120 away from the user becomes 120 to the left (-120) and no vertical
  // turn. A turn that already has a sideways part is left as it is.
  if ((event->modifiers() & Qt::ShiftModifier) != 0 && sideways == 0) {
    sideways = -vertical;
    vertical = 0;
  }
  const QPoint at = event->position().toPoint();
  // A turn travels in 16 bits: a larger one goes as several messages.
  const auto send = [&](UINT message, int remaining) {
    while (remaining != 0) {
      // The limit stays inside the signed 16-bit range that DefaultResponse reads back: 70000 goes
      // as 30000, 30000 and 10000. A turn of 0 sends nothing.
      const int part = std::clamp(remaining, -30000, 30000);
      window.SendMessage(message, static_cast<UINT>(MakeLong(0, part)), MakeLong(at.x(), at.y()));
      remaining -= part;
    }
  };
  send(WM_MOUSEWHEEL, vertical);
  send(WM_MOUSEHWHEEL, sideways);
}

void WindowWidget::resizeEvent(QResizeEvent* event) {
  // Must come before the message, because WM_SIZE reports the size of the client area, which is
  // set here.
  LayOut(event->size().width(), event->size().height());
  if (detached || isMinimized()) return;
  window.SendMessage(WM_SIZE, isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED,
                     MakeLong(client->width(), client->height()));
}

void WindowWidget::moveEvent(QMoveEvent*) {
  // Moves made while minimised or maximised are left out, so that Attr keeps the place of the
  // normal window.
  if (detached || isMinimized() || isMaximized()) return;
  window.Attr.x = pos().x();
  window.Attr.y = pos().y();
}

void WindowWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (detached || event->type() != QEvent::WindowStateChange) return;
  const bool wasMinimized =
      (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized) != 0;
  // Only a step into or out of the minimised state counts. Maximising a normal window arrives here
  // too, but its WM_SIZE comes from resizeEvent.
  if (isMinimized() && !wasMinimized) {
    // Sent before painting, so that handlers know the 64 by 64 area before Paint runs. WMSize
    // passes over this size, so the scroller's pages and Attr keep the values of the normal
    // window.
    window.SendMessage(WM_SIZE, SIZE_MINIMIZED, MakeLong(kIconicClientSize, kIconicClientSize));
    PaintIcon();
  } else if (!isMinimized() && wasMinimized) {
    // Shown again: the icon is the program's own until the next minimise.
    if (!window.hasIcon_) setWindowIcon(QApplication::windowIcon());
    window.SendMessage(WM_SIZE, isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED,
                       MakeLong(client->width(), client->height()));
  }
}

// The desktop's close button, CM_EXIT and a termination signal all arrive here, the last two
// through CloseWindow, so CanClose can refuse each of them. After a refusal the window stays open,
// but a drag-scroll in progress has ended.
void WindowWidget::closeEvent(QCloseEvent* event) {
  dragTimer.stop();
  if (detached || window.CanClose()) {
    event->accept();
  } else {
    event->ignore();
  }
}

// Null for a null handle, so callers test the result and not the handle.
QWidget* Widget(HWND window) {
  return window != nullptr ? window->Host().widget.data() : nullptr;
}

// A framed window answers with its client area, without the menu rows; a widget of another kind
// counts as its own client area. Null passes through, as dynamic_cast of a null pointer is null.
QWidget* ClientWidget(HWND window) {
  QWidget* widget = Widget(window);
  if (auto* framed = dynamic_cast<WindowWidget*>(widget); framed != nullptr) return framed->client;
  return widget;
}

}  // namespace qt

namespace {
constexpr const char* kObjectProperty = "winObject";
}  // namespace

WindowObject* qt::ObjectOf(const QWidget* widget) {
  if (widget == nullptr) return nullptr;
  // A widget that never had the property yields an invalid QVariant, whose value is a null
  // pointer, so foreign widgets give null.
  return static_cast<WindowObject*>(widget->property(kObjectProperty).value<void*>());
}

WindowObject::WindowObject(std::unique_ptr<qt::Host> host) : host_(std::move(host)) {
  // The pointer is a WindowObject* when it becomes void*, the same type ObjectOf casts back to.
  // Storing a pointer to a derived type instead would make that cast invalid.
  host_->widget->setProperty(kObjectProperty, QVariant::fromValue(static_cast<void*>(this)));
}
// Defined here because qt::Host is only declared in the header, and unique_ptr needs the whole
// type to delete it.
WindowObject::~WindowObject() = default;

// The units are pixels per scroll step and serve as divisors throughout, so neither may be 0.
Scroller::Scroller(Window& window, int xUnit, int yUnit, int xRange, int yRange)
    : XUnit(xUnit), YUnit(yUnit), XRange(xRange), YRange(yRange), window_(window) {}

void Scroller::SetRange(int xRange, int yRange) {
  XRange = xRange;
  YRange = yRange;
  // Brings the position into the new range: at YPos 80, a new range of 50 scrolls back to 50.
  ScrollTo(XPos, YPos);
}

void Scroller::ScrollTo(int x, int y) {
  // std::clamp needs its low bound not above its high one; raising a negative range to 0 ensures
  // that and pins the position at 0.
  const int newX = std::clamp(x, 0, std::max(XRange, 0));
  const int newY = std::clamp(y, 0, std::max(YRange, 0));
  const int dx = newX - XPos;
  const int dy = newY - YPos;
  if (dx == 0 && dy == 0) return;
  // Stored before the scroll, since the uncovered strips are painted with BeginView's offset from
  // these values. Going from YPos 10 to 13 with a YUnit of 8 shifts the contents up by 24 pixels.
  XPos = newX;
  YPos = newY;
  // The contents move the other way; only the uncovered strips are painted afresh.
  if (QWidget* client = qt::ClientWidget(&window_)) client->scroll(-dx * XUnit, -dy * YUnit);
}

void Scroller::SetPageSize() {
  const QWidget* client = qt::ClientWidget(&window_);
  if (client == nullptr) return;
  // Whole units only: 300 pixels at 16 a unit make a page of 18. The minimum of 1 keeps the page
  // keys moving and gives AutoScroll's clamp a valid upper bound.
  XPage = std::max(1, client->width() / XUnit);
  YPage = std::max(1, client->height() / YUnit);
}

void Scroller::BeginView(HDC dc) {
  // With AutoOrg off the origin stays at 0 and Paint has to allow for the position itself. At YPos
  // 13 and YUnit 8 the origin is -104, so the picture's row 104 lands on the top edge.
  if (AutoOrg) SetViewportOrg(dc, -XPos * XUnit, -YPos * YUnit);
}

void Scroller::EndView(HDC dc) {
  SetViewportOrg(dc, 0, 0);
}

void Scroller::AutoScroll(int x, int y) {
  const auto step = [](int position, int size, int page) {
    int beyond = 0;
    if (position < 0) beyond = position;
    if (position > size) beyond = position - size;
    if (beyond == 0) return 0;
    // 45 pixels beyond the edge give 4, and 3 pixels give 1 through the lower bound. The sign is
    // put back afterwards, so both directions round alike.
    const int magnitude = std::clamp(std::abs(beyond) / 10, 1, page);
    return beyond < 0 ? -magnitude : magnitude;
  };
  const QWidget* client = qt::ClientWidget(&window_);
  if (client == nullptr) return;
  ScrollBy(step(x, client->width(), XPage) / XUnit, step(y, client->height(), YPage) / YUnit);
}

// An arrow moves at least one unit: a unit of 4 pixels gives 16 / 4 = 4 units, while a unit of 32
// gives 0, raised to 1. True means that the key is a scroll key, even if the position was already
// at its limit.
bool Scroller::KeyScroll(UINT virtualKey) {
  const int line = kKeyStepPixels;
  switch (virtualKey) {
    case VK_LEFT:
      ScrollBy(-std::max(1, line / XUnit), 0);
      return true;
    case VK_RIGHT:
      ScrollBy(std::max(1, line / XUnit), 0);
      return true;
    case VK_UP:
      ScrollBy(0, -std::max(1, line / YUnit));
      return true;
    case VK_DOWN:
      ScrollBy(0, std::max(1, line / YUnit));
      return true;
    case VK_PRIOR:
      ScrollBy(0, -YPage);
      return true;
    case VK_NEXT:
      ScrollBy(0, YPage);
      return true;
    case VK_HOME:
      ScrollTo(0, 0);
      return true;
    case VK_END:
      ScrollTo(XRange, YRange);
      return true;
    default:
      return false;
  }
}

void Scroller::WheelScroll(int delta, bool horizontal) {
  // Three turn units make a pixel (WHEEL_DELTA / kWheelNotchPixels).
  static_assert(WHEEL_DELTA % kWheelNotchPixels == 0);
  constexpr int kUnitsPerPixel = WHEEL_DELTA / kWheelNotchPixels;
  int& rest = wheelRest_[horizontal ? 0 : 1];
  // At 3 turn units a pixel, a turn of 8 gives 2 pixels and leaves 2; a further turn of 1 then
  // completes another pixel. Division truncates towards zero, so the rest keeps its sign for turns
  // the other way. Each axis has its own rest.
  rest += delta;
  const int pixels = rest / kUnitsPerPixel;
  rest -= pixels * kUnitsPerPixel;
  if (pixels == 0) return;
  // Away from the user is up; to the right is right.
  if (horizontal) {
    ScrollBy(pixels / XUnit, 0);
  } else {
    ScrollBy(0, -pixels / YUnit);
  }
}

// The widget is built before the base class and the members of this object, so its constructor may
// store the reference to the window but must not use it.
Window::Window(Window* parent, const char* title, HINSTANCE module)
    : WindowObject(std::make_unique<qt::Host>(new qt::WindowWidget(*this, qt::Widget(parent)))),
      Module(module) {
  Attr.title = title != nullptr ? title : "";
}

Window::~Window() {
  // The host belongs to the base class and goes only after this body, so its widget is detached
  // first. By now the derived part is gone, and a message sent from here on would miss the type's
  // own handlers.
  if (QWidget* widget = qt::Widget(this); widget != nullptr) {
    Widget().detached = true;
    Widget().dragTimer.stop();
  }
  if (Attr.menu != nullptr) DestroyMenu(Attr.menu);  // its bar goes with the widget
}

qt::WindowWidget& Window::Widget() const {
  // The cast holds because the constructor gives the host a WindowWidget. There is no null test:
  // call this only while the widget exists.
  return static_cast<qt::WindowWidget&>(*Host().widget);
}

// Reads Attr once, so it must be filled in before the call. The menu bar joins before LayOut so
// that the first client size allows for it, and SetupWindow comes last, when size, menu and
// HWindow are in place. The window stays hidden until Show.
void Window::Create() {
  WindowClass windowClass;
  GetWindowClass(windowClass);
  qt::WindowWidget& widget = Widget();
  // CustomizeWindowHint switches off Qt's default decorations, leaving those that the style bits
  // below ask for.
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
  // WS_CAPTION is two bits, so it is compared whole: 0x00800000 alone gives no title bar.
  if ((Attr.style & WS_CAPTION) == WS_CAPTION) flags |= Qt::WindowTitleHint;
  if ((Attr.style & WS_SYSMENU) != 0) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if ((Attr.style & WS_MINIMIZEBOX) != 0) flags |= Qt::WindowMinimizeButtonHint;
  if ((Attr.style & WS_MAXIMIZEBOX) != 0) flags |= Qt::WindowMaximizeButtonHint;
  widget.setWindowFlags(flags);
  widget.setWindowTitle(QString::fromStdString(Attr.title));
  hasIcon_ = windowClass.hasIcon;
  // Without a class icon the window shows the program's own, except while minimised.
  if (!hasIcon_) widget.setWindowIcon(QApplication::windowIcon());
  if (Attr.menu != nullptr && Attr.menu->bar != nullptr) {
    // The new parent makes LayOut reserve room for the bar and lets Qt delete it with the widget.
    Attr.menu->bar->setParent(&widget);
    Attr.menu->attached = true;
    for (const auto& [id, action] : Attr.menu->items) {
      const UINT command = id;
      QObject::connect(action.data(), &QAction::triggered, &widget, [this, command] {
        if (!Widget().detached) SendMessage(WM_COMMAND, command, 0);
      });
    }
  }
  if (Attr.accelerators != nullptr) {
    for (const AcceleratorTemplate& key : Attr.accelerators->keys) {
      int sequence = static_cast<int>(key.key);  // 'A'..'Z' and '0'..'9' are Qt's keys too
      if ((key.flags & FCONTROL) != 0) sequence |= Qt::CTRL;
      if ((key.flags & FSHIFT) != 0) sequence |= Qt::SHIFT;
      if ((key.flags & FALT) != 0) sequence |= Qt::ALT;
      auto* shortcut = new QShortcut(QKeySequence(sequence), &widget);
      const UINT command = key.command;
      QObject::connect(shortcut, &QShortcut::activated, &widget, [this, command] {
        if (Widget().detached) return;
        // As on Windows, no command comes from a key while its menu item is grayed.
        const UINT state = GetMenuState(Attr.menu, command, MF_BYCOMMAND);
        if (state == 0 || state == static_cast<UINT>(-1)) SendMessage(WM_COMMAND, command, 0);
      });
    }
  }
  // Focus given to the frame passes to the client area, so that is where key events arrive first.
  widget.setFocusProxy(widget.client);
  // Only w and x are tested for the default value; h and y count only when their partner is set.
  if (Attr.w != CW_USEDEFAULT) widget.resize(Attr.w, Attr.h);
  if (Attr.x != CW_USEDEFAULT) widget.move(Attr.x, Attr.y);
  // Called directly because Qt holds back the resize event of a widget that is not shown yet, and
  // SetupWindow may already ask for the client size.
  widget.LayOut(widget.width(), widget.height());
  HWindow = this;
  created_ = true;
  SetupWindow();
}

void Window::Show(int show) {
  if (show == SW_SHOWMINIMIZED) {
    Widget().showMinimized();
  } else {
    Widget().show();
  }
}

// The handlers run before this returns, unlike with PostMessage. A result that a handler sets
// stays in the local message and does not reach the caller.
void Window::SendMessage(UINT message, UINT wParam, LONG lParam) {
  Message m{message, wParam, lParam, 0};
  Dispatch(m);
}

void Window::Dispatch(Message& message) {
  if (!Respond(message)) DefaultResponse(message);
}

void Window::CloseWindow() {
  Widget().close();
}

void Window::GetWindowClass(WindowClass&) {}
void Window::Paint(HDC) {}
bool Window::Respond(Message&) {
  return false;
}

void Window::DefaultResponse(Message& message) {
  switch (message.message) {
    case WM_SIZE:
      WMSize(message);
      break;
    case WM_COMMAND:
      if (message.wParam == CM_EXIT) CloseWindow();
      break;
    case WM_LBUTTONDOWN:
      StartDragScroll(LoWord(message.lParam), HiWord(message.lParam));
      break;
    case WM_LBUTTONUP:
      Widget().dragTimer.stop();
      break;
    case WM_KEYDOWN:
      if (scroller != nullptr) scroller->KeyScroll(message.wParam);
      break;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      if (scroller != nullptr) {
        // HiWord gives 0 to 65535, and the 16-bit cast restores the sign: a turn of -120 travels
        // as 65416.
        scroller->WheelScroll(static_cast<std::int16_t>(HiWord(static_cast<LONG>(message.wParam))),
                              message.message == WM_MOUSEHWHEEL);
      }
      break;
    default:
      break;
  }
}

void Window::WMSize(Message& message) {
  if (message.wParam == SIZE_MINIMIZED) return;
  if (scroller != nullptr) scroller->SetPageSize();
  // A maximised window updates the pages above but not Attr, which keeps the outer size of the
  // normal window.
  if (message.wParam == SIZE_RESTORED) {
    Attr.w = Widget().width();
    Attr.h = Widget().height();
  }
}

// The press position replaces whatever the last mouse move left, so the first tick starts from
// where the button went down.
void Window::StartDragScroll(int x, int y) {
  if (scroller == nullptr || !scroller->AutoMode) return;
  // While the button is held Qt keeps sending the pointer's moves to the client area,
  // inside it or not: the capture of the old system.
  Widget().dragPointer = QPoint(x, y);
  Widget().dragTimer.start();
}

void Window::PaintView(HDC dc) {
  // Decided once, before Paint runs, so that EndView is called exactly when BeginView was.
  const bool offset = scroller != nullptr && !Widget().isMinimized();
  if (offset) scroller->BeginView(dc);
  Paint(dc);
  if (offset) scroller->EndView(dc);
}

void Window::RefreshIcon() {
  if (!Widget().isMinimized()) return;
  SendMessage(WM_SIZE, SIZE_MINIMIZED, MakeLong(kIconicClientSize, kIconicClientSize));
  Widget().PaintIcon();
}

BOOL SetWindowText(HWND window, const char* text) {
  QWidget* widget = qt::Widget(window);
  if (widget == nullptr || text == nullptr) return FALSE;
  // Attr.title is not changed: it keeps the title given for creation.
  widget->setWindowTitle(QString::fromUtf8(text));
  return TRUE;
}

BOOL PostMessage(HWND window, UINT message, UINT wParam, LONG lParam) {
  auto* framed = dynamic_cast<qt::WindowWidget*>(qt::Widget(window));
  if (framed == nullptr) return FALSE;
  // The window may go before the loop delivers the message, so the queued call tests both the
  // widget and its flag again. TRUE means that the message was queued, not that it was handled.
  QPointer<qt::WindowWidget> target(framed);
  QMetaObject::invokeMethod(
      framed,
      [target, message, wParam, lParam] {
        if (target != nullptr && !target->detached) {
          target->window.SendMessage(message, wParam, lParam);
        }
      },
      Qt::QueuedConnection);
  return TRUE;
}

BOOL IsIconic(HWND window) {
  const QWidget* widget = qt::Widget(window);
  return widget != nullptr && widget->isMinimized() ? TRUE : FALSE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  QWidget* widget = qt::Widget(window);
  if (widget == nullptr) return FALSE;
  // With CW_USEDEFAULT for x the window stays where it is and y is not used.
  if (x != CW_USEDEFAULT) widget->move(x, y);
  widget->resize(width, height);
  if (auto* framed = dynamic_cast<qt::WindowWidget*>(widget); framed != nullptr) {
    // The client area follows at once, so that GetClientRect tells the new size.
    framed->LayOut(width, height);
    if (repaint) framed->client->update();
  }
  return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  const QWidget* client = qt::ClientWidget(window);
  if (client == nullptr || rect == nullptr) return FALSE;
  *rect = RECT{0, 0, client->width(), client->height()};
  return TRUE;
}

// The corner includes the desktop's frame but the size does not, as QWidget::move and resize take
// them, so the values can go back into MoveWindow. A window at x 100 and 640 wide has its right
// edge at 740.
BOOL GetWindowRect(HWND window, RECT* rect) {
  const QWidget* widget = qt::Widget(window);
  if (widget == nullptr || rect == nullptr) return FALSE;
  *rect =
      RECT{widget->x(), widget->y(), widget->x() + widget->width(), widget->y() + widget->height()};
  return TRUE;
}

BOOL GetMaxWindowSize(HWND window, int* width, int* height) {
  const QWidget* widget = qt::Widget(window);
  if (widget == nullptr || width == nullptr || height == nullptr) return FALSE;
  const QScreen* screen = widget->screen();
  if (screen == nullptr) return FALSE;
  const QRect available = screen->availableGeometry();
  // With 1920 by 1040 available and a frame adding 8 and 32, the result is 1912 by 1008. Before
  // the desktop has framed the window the two sizes are equal and nothing is taken off.
  const QSize frame = widget->frameGeometry().size() - widget->size();
  *width = std::max(1, available.width() - std::max(0, frame.width()));
  *height = std::max(1, available.height() - std::max(0, frame.height()));
  return TRUE;
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL) {
  QWidget* client = qt::ClientWidget(window);
  if (client == nullptr) return FALSE;
  // The icon is painted within this call, whereas update() below only queues a repaint of the
  // client area.
  if (auto* framed = dynamic_cast<Window*>(window); framed != nullptr) framed->RefreshIcon();
  if (rect == nullptr) {
    client->update();
  } else {
    // The right and bottom edges lie outside the rectangle: left 10 and right 30 make a width of
    // 20. The coordinates are those of the client area, without the scroll position.
    client->update(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  }
  return TRUE;
}

// The handle is not used. Each call makes a new context, which the caller hands to ReleaseDC to be
// deleted.
HDC GetDC(HWND) {
  return CreateDC("DISPLAY", nullptr, nullptr, nullptr);
}
int ReleaseDC(HWND, HDC dc) {
  return DeleteDC(dc);
}

Application::Application(const char* name, int& argc, char** argv) : Name(name) {
  // Comes before the arguments are copied, because QApplication takes the options it knows out of
  // argc and argv. An application object that already exists is used and stays its owner's.
  if (QCoreApplication::instance() == nullptr) session_ = std::make_unique<qt::Session>(argc, argv);
  for (int i = 1; i < argc; ++i)
    Arguments.emplace_back(argv[i]);
}

Application::~Application() {
  // Members are destroyed in reverse order, which would end session_ before MainWindow; widgets
  // have to go while the QApplication still exists.
  MainWindow.reset();
}

void Application::SetIdentity(const char* programName, HINSTANCE module, const char* iconName) {
  QApplication::setApplicationName(QString::fromUtf8(programName));
  QGuiApplication::setDesktopFileName(QString::fromUtf8(programName));
  // Create copies this icon into windows without a class icon, so the identity has to be set
  // before the main window is created.
  QApplication::setWindowIcon(QIcon(QPixmap::fromImage(LoadIconImage(module, iconName))));
}

int Application::Run() {
  InitMainWindow();
  if (MainWindow == nullptr) return 1;
  MainWindow->Create();
  std::unique_ptr<QSocketNotifier> signalNotifier;
  // The pipe outlives Run, and a second Run uses it again. If it cannot be made, the signals keep
  // the handling they had.
  if (gSignalPipe[0] >= 0 || pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    signalNotifier = std::make_unique<QSocketNotifier>(gSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(signalNotifier.get(), &QSocketNotifier::activated, [this] {
      char byte;
      // Empties the pipe, so several signals that arrive together cause one close. The
      // non-blocking read ends the loop when nothing is left.
      while (read(gSignalPipe[0], &byte, 1) > 0) {
      }
      // Runs in the event loop, not in the signal handler, where Qt calls are not allowed.
      // CanClose may still refuse.
      if (MainWindow != nullptr) MainWindow->CloseWindow();
    });
    struct sigaction action {};
    // Installed only once the pipe is open, since the handler writes to it unconditionally.
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
      sigaction(signal, &action, nullptr);
  }
  MainWindow->Show(SW_SHOWNORMAL);
  const int code = QApplication::exec();
  // Deletes the window after the loop has ended but while the QApplication is alive, so its
  // destructor has finished before Run returns.
  MainWindow.reset();
  return code;
}

}  // namespace win
