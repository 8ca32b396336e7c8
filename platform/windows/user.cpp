// USER over Qt Widgets.
#include "platform/windows/user.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

#include "platform/windows/resource.h"

namespace win {

class CursorObject {
 public:
  Qt::CursorShape shape;
};

namespace {

MessageBoxSeam& Seam() {
  static MessageBoxSeam seam;
  return seam;
}

const CursorObject kArrow{Qt::ArrowCursor};
const CursorObject kWait{Qt::WaitCursor};
HCURSOR gCurrentCursor = &kArrow;
bool gOverriding = false;

bool HaveGui() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

void EndOverride() {
  if (!gOverriding) return;
  gOverriding = false;
  gCurrentCursor = &kArrow;
  if (HaveGui()) QGuiApplication::restoreOverrideCursor();
}

}  // namespace

MenuObject::~MenuObject() {
  if (!attached && bar != nullptr) delete bar.data();
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  const std::string message = text != nullptr ? text : "";
  const std::string title = caption != nullptr ? caption : "Error";
  if (Seam()) return Seam()(owner, message, title, type);
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
    return IDOK;
  }
  QString shown = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title), shown, QMessageBox::Ok,
                  owner);
  box.setTextFormat(Qt::PlainText);
  box.exec();
  return IDOK;
}

void SetMessageBoxSeam(MessageBoxSeam seam) {
  Seam() = std::move(seam);
}

HCURSOR LoadCursor(HINSTANCE, int id) {
  switch (id) {
    case IDC_ARROW:
      return &kArrow;
    case IDC_WAIT:
      return &kWait;
    default:
      return nullptr;
  }
}

HCURSOR SetCursor(HCURSOR cursor) {
  const HCURSOR previous = gCurrentCursor;
  if (cursor == nullptr || cursor == &kArrow) {
    EndOverride();
    return previous;
  }
  gCurrentCursor = cursor;
  if (!HaveGui()) return previous;
  if (gOverriding) {
    QGuiApplication::changeOverrideCursor(QCursor(cursor->shape));
  } else {
    QGuiApplication::setOverrideCursor(QCursor(cursor->shape));
    gOverriding = true;
    QTimer::singleShot(0, QCoreApplication::instance(), EndOverride);
  }
  return previous;
}

QString MnemonicText(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    if (c == '\x1E') {
      shown += '&';
    } else if (c == '&') {
      shown += "&&";
    } else {
      shown += c;
    }
  }
  return QString::fromStdString(shown);
}

HMENU LoadMenu(HINSTANCE instance, const char* name) {
  if (instance == nullptr || name == nullptr) return nullptr;
  const auto found = instance->menus.find(name);
  if (found == instance->menus.end()) return nullptr;
  auto* menu = new MenuObject;
  menu->bar = new QMenuBar;
  for (const MenuItemTemplate& popup : found->second.popups) {
    QMenu* pulldown = menu->bar->addMenu(MnemonicText(popup.text));
    for (const MenuItemTemplate& item : popup.items) {
      if ((item.flags & MF_SEPARATOR) != 0) {
        pulldown->addSeparator();
        continue;
      }
      QAction* action = pulldown->addAction(MnemonicText(item.text));
      const UINT state = item.flags & (MF_GRAYED | MF_DISABLED);
      action->setEnabled(state == 0);
      menu->items[item.id] = action;
      menu->states[item.id] = state;
    }
  }
  return menu;
}

BOOL DestroyMenu(HMENU menu) {
  if (menu == nullptr) return FALSE;
  delete menu;
  return TRUE;
}

int EnableMenuItem(HMENU menu, UINT id, UINT flags) {
  if (menu == nullptr) return -1;
  const auto found = menu->states.find(id);
  if (found == menu->states.end()) return -1;
  const int previous = static_cast<int>(found->second);
  found->second = flags & (MF_GRAYED | MF_DISABLED);
  if (QAction* action = menu->items[id]; action != nullptr) action->setEnabled(found->second == 0);
  return previous;
}

UINT GetMenuState(HMENU menu, UINT id, UINT) {
  if (menu == nullptr) return static_cast<UINT>(-1);
  const auto found = menu->states.find(id);
  return found == menu->states.end() ? static_cast<UINT>(-1) : found->second;
}

std::string AnsiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace win
