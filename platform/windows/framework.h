// The application framework of the Windows layer: an application object with its message
// loop, window objects whose handlers are found through a per-type table of message and
// command numbers, and the scroller a window scrolls its picture with. Qt events arrive
// here as the Windows messages they stand for.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/windows/gdi.h"
#include "platform/windows/win_types.h"

namespace win {
namespace qt {
class Host;
class Session;
class WindowWidget;
}  // namespace qt

// Window styles
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// The framework's own command: Exit closes the main window, which ends the program.
inline constexpr UINT CM_EXIT = 24340;

inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONUP = 0x0202;

// A message as its handler receives it.
struct Message {
  UINT message = 0;
  UINT wParam = 0;  // WM_SIZE: the size type; WM_COMMAND: the command number
  LONG lParam = 0;  // WM_SIZE: width in the low word, height in the high word
  LONG result = 0;
};

constexpr LONG MakeLong(int low, int high) {
  return static_cast<LONG>((static_cast<DWORD>(high) & 0xFFFF) << 16 |
                           (static_cast<DWORD>(low) & 0xFFFF));
}
constexpr int LoWord(LONG value) {
  return static_cast<int>(static_cast<DWORD>(value) & 0xFFFF);
}
constexpr int HiWord(LONG value) {
  return static_cast<int>(static_cast<DWORD>(value) >> 16 & 0xFFFF);
}

// One row of a type's response table: a window message or a menu (or button) command, and
// the method that handles it.
enum class ResponseKind { Message, Command };
template <class T>
struct Response {
  ResponseKind kind;
  UINT number;
  void (T::*handler)(Message&);
};

// Calls the handler that `table` names for `message`; false when it names none.
template <class T>
bool DispatchThrough(T& object, std::span<const Response<T>> table, Message& message) {
  const bool command = message.message == WM_COMMAND;
  for (const Response<T>& row : table) {
    const bool matches = command
                             ? row.kind == ResponseKind::Command && row.number == message.wParam
                             : row.kind == ResponseKind::Message && row.number == message.message;
    if (matches) {
      (object.*row.handler)(message);
      return true;
    }
  }
  return false;
}

class Window;

// Scrolls a window's client area in units; ranges, positions and pages are in units.
class Scroller {
 public:
  Scroller(Window& window, int xUnit, int yUnit, int xRange, int yRange);

  void SetRange(int xRange, int yRange);  // a negative range keeps the position at 0
  void ScrollTo(int x, int y);            // moves the window contents (ScrollWindow)
  void ScrollBy(int dx, int dy) { ScrollTo(XPos + dx, YPos + dy); }
  void SetPageSize();      // pages from the client area
  void BeginView(HDC dc);  // moves the viewport origin to minus the position
  void EndView(HDC dc);
  // One step of drag-scrolling with the pointer at (x, y) in client coordinates: d pixels
  // beyond an edge scroll by d div 10, at least 1 and at most a page, per axis.
  void AutoScroll(int x, int y);
  // The keys that scroll: arrows by kKeyStepPixels, Page Up and Page Down by a page, Home
  // to the top-left corner, End to the bottom-right one. False for any other key.
  bool KeyScroll(UINT virtualKey);
  // A wheel turned by `delta` (WHEEL_DELTA a notch, positive away from the user or to the
  // right): kWheelNotchPixels a notch, finer turns added up until they make a pixel.
  void WheelScroll(int delta, bool horizontal);

  int XUnit, YUnit;
  int XRange, YRange;
  int XPos = 0, YPos = 0;
  int XPage = 1, YPage = 1;
  int XLine = 1, YLine = 1;
  bool AutoMode = true;  // drag-scrolling with the left button
  bool AutoOrg = true;   // painting offset by the position

 private:
  Window& window_;
  int wheelRest_[2] = {0, 0};  // turns not scrolled yet, per axis
};

inline constexpr int kKeyStepPixels = 16;
inline constexpr int kWheelNotchPixels = 40;

// What a window's class provides: here only whether it has an icon.
struct WindowClass {
  bool hasIcon = true;
};

// What windows and dialogs share: the handle (HWND) the window functions take. The widget
// behind it is the layer's own business (qt/objects.h).
class WindowObject {
 public:
  virtual ~WindowObject();
  WindowObject(const WindowObject&) = delete;
  WindowObject& operator=(const WindowObject&) = delete;

  qt::Host& Host() const { return *host_; }

 protected:
  explicit WindowObject(std::unique_ptr<qt::Host> host);

 private:
  std::unique_ptr<qt::Host> host_;
};

// The creation attributes and, once created, the window of a window object: a top-level
// window holding its menu bar and, below it, its client area, whose size WM_SIZE reports.
class Window : public WindowObject {
 public:
  struct Attributes {
    std::string title;
    DWORD style = WS_OVERLAPPEDWINDOW;
    int x = CW_USEDEFAULT;
    int y = 0;
    int w = CW_USEDEFAULT;
    int h = 0;
    HMENU menu = nullptr;
    HACCEL accelerators = nullptr;  // keys that send commands beside the menu
  };

  Window(Window* parent, const char* title, HINSTANCE module);
  ~Window() override;

  // Creates the window from the attributes: style, size, menu, class.
  void Create();
  // Shows it as the show state says (SW_SHOWNORMAL, SW_SHOWMINIMIZED).
  void Show(int show);
  // Sends a message through the window's handlers, then the framework's own.
  void SendMessage(UINT message, UINT wParam, LONG lParam);
  void CloseWindow();  // as CM_EXIT does

  // While minimised: the icon painted afresh from the window's current state.
  void RefreshIcon();

  Attributes Attr;
  HWND HWindow = nullptr;  // 0 until Create
  std::unique_ptr<Scroller> scroller;
  HINSTANCE Module;

 protected:
  virtual void GetWindowClass(WindowClass& windowClass);
  // Runs once the window exists (HWindow set), before it is shown.
  virtual void SetupWindow() {}
  // Called with the paint context between the scroller's BeginView and EndView.
  virtual void Paint(HDC dc);
  // The type's own handlers; false sends the message on to the framework's.
  virtual bool Respond(Message& message);
  virtual bool CanClose() { return true; }

  // The framework's handling, which a type's handler may call first.
  void DefaultResponse(Message& message);
  void WMSize(Message& message);

 private:
  friend class qt::WindowWidget;
  friend class Scroller;

  void Dispatch(Message& message);
  // Paint between the scroller's BeginView and EndView (not while minimised).
  void PaintView(HDC dc);
  void StartDragScroll(int x, int y);
  qt::WindowWidget& Widget() const;

  bool created_ = false;
  bool hasIcon_ = true;  // of the window class: without one the minimised window paints it
};

// The size of a minimised window's client area: that of the icon it shows.
inline constexpr int kIconicClientSize = 64;

// The window operations the viewer uses.
BOOL SetWindowText(HWND window, const char* text);
// Queues the message for the window's handlers; it is handled once the message loop runs.
BOOL PostMessage(HWND window, UINT message, UINT wParam, LONG lParam);
BOOL IsIconic(HWND window);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL GetClientRect(HWND window, RECT* rect);
// The position and outer size, as MoveWindow takes them (the desktop's frame not counted).
BOOL GetWindowRect(HWND window, RECT* rect);
// The largest outer size MoveWindow may give the window: the available area of the screen
// it is on (without panels and docks) less the desktop's frame around the window.
BOOL GetMaxWindowSize(HWND window, int* width, int* height);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
HDC GetDC(HWND window);  // a display context; paint contexts come from the framework
int ReleaseDC(HWND window, HDC dc);

// The application object: its one override makes the main window, which Run creates,
// shows and serves until it is closed; the window object is then deleted.
class Application {
 public:
  Application(const char* name, int& argc, char** argv);
  virtual ~Application();
  int Run();

  std::string Name;
  std::vector<std::string> Arguments;  // after the program's own name
  std::unique_ptr<Window> MainWindow;

 protected:
  virtual void InitMainWindow() = 0;

  // The program's identity on the desktop: its name, the desktop entry that names the
  // window's icon to Wayland compositors, and its own icon from the module's resources.
  void SetIdentity(const char* programName, HINSTANCE module, const char* iconName);

 private:
  std::unique_ptr<qt::Session> session_;  // the Qt application, when none exists yet
};

}  // namespace win
