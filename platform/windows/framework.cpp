// The framework over Qt Widgets: a window is a top-level widget holding its menu bar and
// its client area, and Qt's events are turned into the messages the handlers expect.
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
#include <QWheelEvent>
#include <algorithm>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include "platform/windows/resource.h"
#include "platform/windows/user.h"

namespace win {
namespace {

// A termination signal becomes a close of the main window, as the end of a session closed
// the windows of old, so that the window's destructor saves what it saves.
int gSignalPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
  const char byte = 0;
  [[maybe_unused]] const ssize_t ignored = write(gSignalPipe[1], &byte, 1);
}

}  // namespace

// The client area: paints through the window's Paint and passes the left button on.
class Window::ClientArea final : public QWidget {
 public:
  explicit ClientArea(Window& window) : QWidget(&window), window_(window) {
    setAutoFillBackground(true);  // the window colour behind the picture
    setBackgroundRole(QPalette::Base);
    setFocusPolicy(Qt::StrongFocus);
    // A window of its own on the display, as a client area is on Windows.
    setAttribute(Qt::WA_NativeWindow);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    window_.PaintClient(painter);
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    window_.SendMessage(WM_LBUTTONDOWN, 1, MakeLong(at.x(), at.y()));
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    window_.dragPointer_ = event->position().toPoint();
  }
  void keyPressEvent(QKeyEvent* event) override { window_.KeyDown(event); }
  void wheelEvent(QWheelEvent* event) override { window_.Wheel(event); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    window_.SendMessage(WM_LBUTTONUP, 0, MakeLong(at.x(), at.y()));
  }

 private:
  Window& window_;
};

Scroller::Scroller(Window& window, int xUnit, int yUnit, int xRange, int yRange)
    : XUnit(xUnit), YUnit(yUnit), XRange(xRange), YRange(yRange), window_(window) {}

void Scroller::SetRange(int xRange, int yRange) {
  XRange = xRange;
  YRange = yRange;
  ScrollTo(XPos, YPos);
}

void Scroller::ScrollTo(int x, int y) {
  const int newX = std::clamp(x, 0, std::max(XRange, 0));
  const int newY = std::clamp(y, 0, std::max(YRange, 0));
  const int dx = newX - XPos;
  const int dy = newY - YPos;
  if (dx == 0 && dy == 0) return;
  XPos = newX;
  YPos = newY;
  // The contents move the other way; only the uncovered strips are painted afresh.
  if (window_.client_ != nullptr) window_.client_->scroll(-dx * XUnit, -dy * YUnit);
}

void Scroller::SetPageSize() {
  if (window_.client_ == nullptr) return;
  XPage = std::max(1, window_.client_->width() / XUnit);
  YPage = std::max(1, window_.client_->height() / YUnit);
}

void Scroller::BeginView(HDC dc) {
  if (AutoOrg) SetViewportOrg(dc, -XPos * XUnit, -YPos * YUnit);
}

void Scroller::EndView(HDC dc) {
  SetViewportOrg(dc, 0, 0);
}

void Scroller::AutoScroll(QPoint pointer) {
  const auto step = [](int position, int size, int page) {
    int beyond = 0;
    if (position < 0) beyond = position;
    if (position > size) beyond = position - size;
    if (beyond == 0) return 0;
    const int magnitude = std::clamp(std::abs(beyond) / 10, 1, page);
    return beyond < 0 ? -magnitude : magnitude;
  };
  if (window_.client_ == nullptr) return;
  ScrollBy(step(pointer.x(), window_.client_->width(), XPage) / XUnit,
           step(pointer.y(), window_.client_->height(), YPage) / YUnit);
}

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

Window::Window(Window* parent, const char* title, HINSTANCE module)
    : QWidget(parent), Module(module) {
  Attr.title = title != nullptr ? title : "";
  // Only the client area is a window of the display; the menu rows beside it are not.
  QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
  client_ = new ClientArea(*this);
  dragTimer_.setInterval(20);
  QObject::connect(&dragTimer_, &QTimer::timeout, [this] {
    if (scroller != nullptr) scroller->AutoScroll(dragPointer_);
  });
}

Window::~Window() {
  if (Attr.menu != nullptr) DestroyMenu(Attr.menu);  // its bar goes with the widget
}

QMenuBar* Window::MenuBar() const {
  return Attr.menu != nullptr ? Attr.menu->bar : nullptr;
}

void Window::Create() {
  WindowClass windowClass;
  GetWindowClass(windowClass);
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
  if ((Attr.style & WS_CAPTION) == WS_CAPTION) flags |= Qt::WindowTitleHint;
  if ((Attr.style & WS_SYSMENU) != 0) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if ((Attr.style & WS_MINIMIZEBOX) != 0) flags |= Qt::WindowMinimizeButtonHint;
  if ((Attr.style & WS_MAXIMIZEBOX) != 0) flags |= Qt::WindowMaximizeButtonHint;
  setWindowFlags(flags);
  setWindowTitle(QString::fromStdString(Attr.title));
  hasIcon_ = windowClass.hasIcon;
  // Without a class icon the window shows the program's own, except while minimised.
  if (!hasIcon_) setWindowIcon(QApplication::windowIcon());
  if (Attr.menu != nullptr && Attr.menu->bar != nullptr) {
    Attr.menu->bar->setParent(this);
    Attr.menu->attached = true;
    for (const auto& [id, action] : Attr.menu->items) {
      const UINT command = id;
      QObject::connect(action.data(), &QAction::triggered,
                       [this, command] { SendMessage(WM_COMMAND, command, 0); });
    }
  }
  if (Attr.accelerators != nullptr) {
    for (const AcceleratorTemplate& key : Attr.accelerators->keys) {
      int sequence = static_cast<int>(key.key);  // 'A'..'Z' and '0'..'9' are Qt's keys too
      if ((key.flags & FCONTROL) != 0) sequence |= Qt::CTRL;
      if ((key.flags & FSHIFT) != 0) sequence |= Qt::SHIFT;
      if ((key.flags & FALT) != 0) sequence |= Qt::ALT;
      auto* shortcut = new QShortcut(QKeySequence(sequence), this);
      const UINT command = key.command;
      QObject::connect(shortcut, &QShortcut::activated, [this, command] {
        // As on Windows, no command comes from a key while its menu item is grayed.
        const UINT state = GetMenuState(Attr.menu, command, MF_BYCOMMAND);
        if (state == 0 || state == static_cast<UINT>(-1)) SendMessage(WM_COMMAND, command, 0);
      });
    }
  }
  setFocusProxy(client_);
  if (Attr.w != CW_USEDEFAULT) resize(Attr.w, Attr.h);
  if (Attr.x != CW_USEDEFAULT) move(Attr.x, Attr.y);
  LayOut(width(), height());
  HWindow = this;
  created_ = true;
  SetupWindow();
}

void Window::SendMessage(UINT message, UINT wParam, LONG lParam) {
  Message m{message, wParam, lParam, 0};
  Dispatch(m);
}

void Window::Dispatch(Message& message) {
  if (!Respond(message)) DefaultResponse(message);
}

void Window::CloseWindow() {
  close();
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
      StartDragScroll(QPoint(LoWord(message.lParam), HiWord(message.lParam)));
      break;
    case WM_LBUTTONUP:
      dragTimer_.stop();
      break;
    case WM_KEYDOWN:
      if (scroller != nullptr) scroller->KeyScroll(message.wParam);
      break;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      if (scroller != nullptr) {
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
  if (message.wParam == SIZE_RESTORED) {
    Attr.w = width();
    Attr.h = height();
  }
}

void Window::StartDragScroll(QPoint pointer) {
  if (scroller == nullptr || !scroller->AutoMode) return;
  // While the button is held Qt keeps sending the pointer's moves to the client area,
  // inside it or not: the capture of the old system.
  dragPointer_ = pointer;
  dragTimer_.start();
}

void Window::KeyDown(QKeyEvent* event) {
  static constexpr std::pair<int, UINT> kKeys[] = {
      {Qt::Key_Left, VK_LEFT}, {Qt::Key_Right, VK_RIGHT},  {Qt::Key_Up, VK_UP},
      {Qt::Key_Down, VK_DOWN}, {Qt::Key_PageUp, VK_PRIOR}, {Qt::Key_PageDown, VK_NEXT},
      {Qt::Key_Home, VK_HOME}, {Qt::Key_End, VK_END},
  };
  for (const auto& [key, virtualKey] : kKeys) {
    if (event->key() == key) {
      SendMessage(WM_KEYDOWN, virtualKey, 0);
      event->accept();
      return;
    }
  }
  event->ignore();
}

void Window::keyPressEvent(QKeyEvent* event) {
  KeyDown(event);
}

// Qt's turns are positive away from the user and to the left; Windows' sideways wheel is
// positive to the right. Shift turns the wheel sideways.
void Window::Wheel(QWheelEvent* event) {
  const QPoint turn = event->angleDelta();
  int vertical = turn.y();
  int sideways = -turn.x();
  if ((event->modifiers() & Qt::ShiftModifier) != 0 && sideways == 0) {
    sideways = -vertical;
    vertical = 0;
  }
  const QPoint at = event->position().toPoint();
  // A turn travels in 16 bits: a larger one goes as several messages.
  const auto send = [&](UINT message, int turn) {
    while (turn != 0) {
      const int part = std::clamp(turn, -30000, 30000);
      SendMessage(message, static_cast<UINT>(MakeLong(0, part)), MakeLong(at.x(), at.y()));
      turn -= part;
    }
  };
  send(WM_MOUSEWHEEL, vertical);
  send(WM_MOUSEHWHEEL, sideways);
  event->accept();
}

void Window::LayOut(int width, int height) {
  int menuHeight = 0;
  if (QMenuBar* bar = MenuBar(); bar != nullptr && bar->parent() == this) {
    menuHeight = LayOutMenuRows(Attr.menu, width);
  }
  client_->setGeometry(0, menuHeight, width, std::max(0, height - menuHeight));
}

void Window::PaintClient(QPainter& painter) {
  const HDC dc = CreatePaintDC(painter);
  if (scroller != nullptr && !isMinimized()) scroller->BeginView(dc);
  Paint(dc);
  if (scroller != nullptr && !isMinimized()) scroller->EndView(dc);
  DeleteDC(dc);
}

void Window::RefreshIcon() {
  if (!isMinimized()) return;
  SendMessage(WM_SIZE, SIZE_MINIMIZED, MakeLong(kIconicClientSize, kIconicClientSize));
  PaintIcon();
}

// A minimised window shows its client area as its icon.
void Window::PaintIcon() {
  QImage icon(kIconicClientSize, kIconicClientSize, QImage::Format_RGB32);
  icon.fill(client_->palette().color(QPalette::Base));
  bool drawn = false;
  {
    QPainter painter(&icon);
    const HDC dc = CreatePaintDC(painter);
    Paint(dc);
    drawn = dc->drawn;
    DeleteDC(dc);
  }
  if (drawn) setWindowIcon(QIcon(QPixmap::fromImage(icon)));
}

void Window::resizeEvent(QResizeEvent* event) {
  LayOut(event->size().width(), event->size().height());
  if (isMinimized()) return;
  SendMessage(WM_SIZE, isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED,
              MakeLong(client_->width(), client_->height()));
}

void Window::moveEvent(QMoveEvent*) {
  if (isMinimized() || isMaximized()) return;
  Attr.x = pos().x();
  Attr.y = pos().y();
}

void Window::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  const bool wasMinimized =
      (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized) != 0;
  if (isMinimized() && !wasMinimized) {
    SendMessage(WM_SIZE, SIZE_MINIMIZED, MakeLong(kIconicClientSize, kIconicClientSize));
    PaintIcon();
  } else if (!isMinimized() && wasMinimized) {
    // Shown again: the icon is the program's own until the next minimise.
    // Without a class icon the window shows the program's own, except while minimised.
    if (!hasIcon_) setWindowIcon(QApplication::windowIcon());
    SendMessage(WM_SIZE, isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED,
                MakeLong(client_->width(), client_->height()));
  }
}

void Window::closeEvent(QCloseEvent* event) {
  dragTimer_.stop();
  if (CanClose()) {
    event->accept();
  } else {
    event->ignore();
  }
}

BOOL SetWindowText(HWND window, const char* text) {
  if (window == nullptr || text == nullptr) return FALSE;
  window->setWindowTitle(QString::fromUtf8(text));
  return TRUE;
}

BOOL PostMessage(HWND window, UINT message, UINT wParam, LONG lParam) {
  auto* framed = dynamic_cast<Window*>(window);
  if (framed == nullptr) return FALSE;
  QPointer<Window> target(framed);
  QMetaObject::invokeMethod(
      framed,
      [target, message, wParam, lParam] {
        if (target != nullptr) target->SendMessage(message, wParam, lParam);
      },
      Qt::QueuedConnection);
  return TRUE;
}

BOOL IsIconic(HWND window) {
  return window != nullptr && window->isMinimized() ? TRUE : FALSE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  if (window == nullptr) return FALSE;
  if (x != CW_USEDEFAULT) window->move(x, y);
  window->resize(width, height);
  if (auto* framed = dynamic_cast<Window*>(window); framed != nullptr) {
    // The client area follows at once, so that GetClientRect tells the new size.
    framed->LayOut(width, height);
    if (repaint) framed->Client()->update();
  }
  return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  if (window == nullptr || rect == nullptr) return FALSE;
  const auto* framed = dynamic_cast<Window*>(window);
  const QWidget* client = framed != nullptr ? framed->Client() : window;
  *rect = RECT{0, 0, client->width(), client->height()};
  return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  if (window == nullptr || rect == nullptr) return FALSE;
  *rect =
      RECT{window->x(), window->y(), window->x() + window->width(), window->y() + window->height()};
  return TRUE;
}

BOOL GetMaxWindowSize(HWND window, int* width, int* height) {
  if (window == nullptr || width == nullptr || height == nullptr) return FALSE;
  const QScreen* screen = window->screen();
  if (screen == nullptr) return FALSE;
  const QRect available = screen->availableGeometry();
  const QSize frame = window->frameGeometry().size() - window->size();
  *width = std::max(1, available.width() - std::max(0, frame.width()));
  *height = std::max(1, available.height() - std::max(0, frame.height()));
  return TRUE;
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL) {
  if (window == nullptr) return FALSE;
  auto* framed = dynamic_cast<Window*>(window);
  if (framed != nullptr && framed->isMinimized()) framed->RefreshIcon();
  QWidget* client = framed != nullptr ? framed->Client() : window;
  if (rect == nullptr) {
    client->update();
  } else {
    client->update(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
  }
  return TRUE;
}

HDC GetDC(HWND) {
  return CreateDC("DISPLAY", nullptr, nullptr, nullptr);
}
int ReleaseDC(HWND, HDC dc) {
  return DeleteDC(dc);
}

Application::Application(const char* name, int& argc, char** argv) : Name(name) {
  if (QCoreApplication::instance() == nullptr) qt_ = std::make_unique<QApplication>(argc, argv);
  for (int i = 1; i < argc; ++i)
    Arguments.emplace_back(argv[i]);
}

Application::~Application() {
  MainWindow.reset();
}

int Application::Run() {
  InitMainWindow();
  if (MainWindow == nullptr) return 1;
  MainWindow->Create();
  std::unique_ptr<QSocketNotifier> signalNotifier;
  if (gSignalPipe[0] >= 0 || pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    signalNotifier = std::make_unique<QSocketNotifier>(gSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(signalNotifier.get(), &QSocketNotifier::activated, [this] {
      char byte;
      while (read(gSignalPipe[0], &byte, 1) > 0) {
      }
      if (MainWindow != nullptr) MainWindow->CloseWindow();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
      sigaction(signal, &action, nullptr);
  }
  MainWindow->show();
  const int code = QApplication::exec();
  MainWindow.reset();
  return code;
}

}  // namespace win
