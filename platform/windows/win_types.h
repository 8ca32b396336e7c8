// The Windows 3.0 types, handles and constants that the Windows viewer uses, by their
// Windows names. Handles are pointers to the layer's own objects, opaque here (their Qt
// insides are in qt/, private to the layer); 0 (nullptr) is none.
#pragma once

#include <cstdint>

namespace win {

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using UINT = unsigned int;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using COLORREF = DWORD;  // 0x00BBGGRR

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | static_cast<COLORREF>(g) << 8 | static_cast<COLORREF>(b) << 16;
}
constexpr BYTE GetRValue(COLORREF c) {
  return static_cast<BYTE>(c);
}
constexpr BYTE GetGValue(COLORREF c) {
  return static_cast<BYTE>(c >> 8);
}
constexpr BYTE GetBValue(COLORREF c) {
  return static_cast<BYTE>(c >> 16);
}

struct POINT {
  int x = 0;
  int y = 0;
};

struct RECT {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

class WindowObject;  // a window or a dialog (framework.h)
class BitmapObject;
class DeviceContext;
class MenuObject;
class GlobalBlock;
class CursorObject;
struct Module;
struct AcceleratorTable;

using HWND = WindowObject*;
using HBITMAP = BitmapObject*;
using HDC = DeviceContext*;
using HMENU = MenuObject*;
using HGLOBAL = GlobalBlock*;
using HCURSOR = const CursorObject*;
using HINSTANCE = const Module*;  // whose resources LoadMenu and the dialogs search
using HACCEL = const AcceleratorTable*;
using HFILE = int;

inline constexpr HFILE HFILE_ERROR = -1;
inline constexpr int OF_READ = 0;

// The 40-byte header of a device-independent bitmap.
struct BITMAPINFOHEADER {
  DWORD biSize = 0;
  LONG biWidth = 0;
  LONG biHeight = 0;  // positive: rows stored bottom-up
  WORD biPlanes = 0;
  WORD biBitCount = 0;
  DWORD biCompression = 0;
  DWORD biSizeImage = 0;
  LONG biXPelsPerMeter = 0;
  LONG biYPelsPerMeter = 0;
  DWORD biClrUsed = 0;
  DWORD biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// Without a colour table, as a 24-bit DIB has none.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
};

inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD CBM_INIT = 4;
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr DWORD SRCCOPY = 0x00CC0020;

inline constexpr UINT GMEM_MOVEABLE = 0x0002;

// MessageBox
inline constexpr UINT MB_OK = 0x0000;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Menus
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_SEPARATOR = 0x0800;
inline constexpr UINT MF_POPUP = 0x0010;

// Cursors, by their resource numbers
inline constexpr int IDC_ARROW = 32512;
inline constexpr int IDC_WAIT = 32514;

// Messages and their parameters
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;   // wParam's high word: the turn, 120 a notch
inline constexpr UINT WM_MOUSEHWHEEL = 0x020E;  // the same sideways, positive to the right
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT SIZE_RESTORED = 0;
inline constexpr UINT SIZE_MINIMIZED = 1;
inline constexpr UINT SIZE_MAXIMIZED = 2;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;

// Virtual keys that scroll
inline constexpr UINT VK_PRIOR = 0x21;  // Page Up
inline constexpr UINT VK_NEXT = 0x22;   // Page Down
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr int WHEEL_DELTA = 120;

// Button messages and states
inline constexpr UINT BM_GETCHECK = WM_USER + 0;
inline constexpr UINT BM_SETCHECK = WM_USER + 1;

}  // namespace win
