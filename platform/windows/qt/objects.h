// The Qt insides of the Windows layer's objects, private to the layer (and to its tests):
// what a handle points to, the widget behind a window or dialog, and the edge to Qt that
// painting and the menus need.
#pragma once

#include <QAction>
#include <QImage>
#include <QMenuBar>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "platform/windows/win_types.h"

class QPainter;

namespace win {

class BitmapObject {
 public:
  QImage image;        // Format_RGB32
  int selections = 0;  // device contexts that hold it
};

// A memory context draws into its selected bitmap; a paint context into a QPainter, offset
// by its viewport origin.
class DeviceContext {
 public:
  HBITMAP selected = nullptr;
  QPainter* painter = nullptr;
  POINT viewportOrigin;
  COLORREF backgroundColour = RGB(255, 255, 255);
  COLORREF textColour = RGB(0, 0, 0);
  bool drawn = false;  // a paint context that a block copy has drawn on
};

// A paint context over a painter, and a bitmap's pixels.
HDC CreatePaintDC(QPainter& painter);
const QImage& BitmapImage(HBITMAP bitmap);

// A menu bar made from the module's menu resource, with its items found by command. The
// bar belongs to the menu until a window takes it, then to the window.
class MenuObject {
 public:
  ~MenuObject();
  QPointer<QMenuBar> bar;  // the first row
  // Further rows: as on Windows, a menu bar too wide for its window wraps its pop-ups
  // onto more rows instead of hiding some.
  std::vector<QPointer<QMenuBar>> moreRows;
  std::vector<QAction*> popups;
  bool attached = false;
  std::map<UINT, QPointer<QAction>> items;
  std::map<UINT, UINT> states;  // MF_GRAYED or MF_DISABLED of each item, 0 when enabled
};

// Lays the menu's rows out across `width` from the top of its window: as many pop-ups on a
// row as fit, each row at least one; returns the height of all rows.
int LayOutMenuRows(HMENU menu, int width);
// A resource text with the mnemonic byte 1Eh turned into Qt's "&".
QString MnemonicText(const std::string& text);

// The module's icon as an image.
QImage LoadIconImage(HINSTANCE module, const char* name);

namespace qt {

// The widget behind a window or dialog object. The widget may go first (a dialog whose
// owner's widget is deleted takes it along); then the holder has nothing left to delete.
class Host {
 public:
  explicit Host(QWidget* widget) : widget(widget) {}
  ~Host() { delete widget.data(); }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  QPointer<QWidget> widget;
};

// The widget of a window or dialog; 0 for none.
QWidget* Widget(HWND window);
// A window's client area below its menu; a dialog's widget itself.
QWidget* ClientWidget(HWND window);
// A dialog's control by its id.
QWidget* DialogControl(HWND dialog, int id);
// The window or dialog object of a widget; 0 for a widget that is none's.
WindowObject* ObjectOf(const QWidget* widget);

}  // namespace qt
}  // namespace win
