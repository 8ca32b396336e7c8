// USER over Qt Widgets.
#include "platform/windows/user.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "platform/windows/qt/objects.h"
#include "platform/windows/resource.h"

namespace win {

// Carries the Windows user-interface calls on Qt widgets, with handles as plain pointers to the
// objects behind them. A loaded menu keeps its pop-ups in order for the row layout, and its items
// and their states by command id, which the enable and query calls then look up. The cursor calls
// share one current cursor and one override flag, and a zero timer ends the override. Message
// boxes go to the installed hook first, then to standard error or a modal box.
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

// Reached from both SetCursor and its timer; the flag makes the later call do nothing, so each
// override is restored once.
void EndOverride() {
  if (!gOverriding) return;
  gOverriding = false;
  gCurrentCursor = &kArrow;
  if (HaveGui()) QGuiApplication::restoreOverrideCursor();
}

}  // namespace

// An attached menu leaves its bar alone. Otherwise deleting the bar also deletes the pull-down
// menus it owns.
MenuObject::~MenuObject() {
  if (!attached && bar != nullptr) delete bar.data();
}

namespace {

// The width a row of these pop-ups needs.
int RowWidth(QMenuBar& probe, const std::vector<QAction*>& row) {
  for (QAction* action : probe.actions())
    probe.removeAction(action);
  probe.addActions(QList<QAction*>(row.begin(), row.end()));
  return probe.sizeHint().width();
}

void SetRow(QMenuBar& bar, const std::vector<QAction*>& row) {
  const QList<QAction*> wanted(row.begin(), row.end());
  if (bar.actions() == wanted) return;
  for (QAction* action : bar.actions())
    bar.removeAction(action);
  bar.addActions(wanted);
}

}  // namespace

// Fills rows greedily in pop-up order and returns their total height, or 0 without a menu or bar.
int LayOutMenuRows(HMENU menu, int width) {
  if (menu == nullptr || menu->bar == nullptr) return 0;
  QWidget* window = menu->bar->parentWidget();
  std::vector<std::vector<QAction*>> rows(1);
  {
    // Measuring on a separate bar with the same font leaves the visible rows untouched.
    QMenuBar probe;
    probe.setFont(menu->bar->font());
    if (RowWidth(probe, menu->popups) <= width) {
      rows.front() = menu->popups;
    } else {
      for (QAction* popup : menu->popups) {
        std::vector<QAction*> longer = rows.back();
        longer.push_back(popup);
        // If pop-ups needed 40, 50 and 30 of a width of 100, the first two would share a row (90)
        // and the third, making 120, would start another. The empty test keeps a first pop-up that
        // is too wide from leaving a blank row above it.
        if (!rows.back().empty() && RowWidth(probe, longer) > width) {
          rows.push_back({popup});
        } else {
          rows.back() = std::move(longer);
        }
      }
    }
  }
  // The main bar is the first row, so three rows need two extra bars.
  while (menu->moreRows.size() + 1 < rows.size()) {
    menu->moreRows.emplace_back(new QMenuBar(window));
  }
  int top = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    QMenuBar* bar = i == 0 ? menu->bar.data() : menu->moreRows[i - 1].data();
    if (bar == nullptr) continue;
    SetRow(*bar, rows[i]);
    // A row is never narrower than its pop-ups, so none is folded away: the window's edge
    // cuts off what does not fit, as on Windows.
    const int height = bar->sizeHint().height();
    bar->setGeometry(0, top, std::max(width, bar->sizeHint().width()), height);
    bar->show();
    top += height;
  }
  // Surplus bars are emptied and hidden but kept for a narrower width. With one row and two extra
  // bars, i runs 1 to 2 and clears entries 0 and 1.
  for (std::size_t i = rows.size(); i <= menu->moreRows.size(); ++i) {
    if (QMenuBar* bar = menu->moreRows[i - 1].data(); bar != nullptr) {
      SetRow(*bar, {});
      bar->hide();
    }
  }
  return top;
}

HACCEL LoadAccelerators(HINSTANCE instance, const char* name) {
  if (instance == nullptr || name == nullptr) return nullptr;
  const auto found = instance->accelerators.find(name);
  // Points into the module's own map, so the caller must not free it or use it after the module is
  // gone.
  return found == instance->accelerators.end() ? nullptr : &found->second;
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  const std::string message = text != nullptr ? text : "";
  const std::string title = caption != nullptr ? caption : "Error";
  if (Seam()) return Seam()(owner, message, title, type);
  // QMessageBox is a widget, so a QGuiApplication alone is not enough.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
    return IDOK;
  }
  QString shown = QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title), shown, QMessageBox::Ok,
                  qt::Widget(owner));
  // Keeps text that resembles markup from being rendered as rich text.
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
  // Qt stacks override cursors; changing the top one keeps a single restore sufficient.
  if (gOverriding) {
    QGuiApplication::changeOverrideCursor(QCursor(cursor->shape));
  } else {
    QGuiApplication::setOverrideCursor(QCursor(cursor->shape));
    gOverriding = true;
    // Fires once control returns to the event loop, so a wait cursor ends even if the caller never
    // resets it.
    QTimer::singleShot(0, QCoreApplication::instance(), EndOverride);
  }
  return previous;
}

// Qt marks mnemonics with an ampersand, so a literal one is doubled: "A&B" becomes "A&&B".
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
    menu->popups.push_back(pulldown->menuAction());
    for (const MenuItemTemplate& item : popup.items) {
      if ((item.flags & MF_SEPARATOR) != 0) {
        pulldown->addSeparator();
        continue;
      }
      QAction* action = pulldown->addAction(MnemonicText(item.text));
      const UINT state = item.flags & (MF_GRAYED | MF_DISABLED);
      action->setEnabled(state == 0);
      // If an id repeats, the later item replaces the earlier one in both maps.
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

// Enabling a grayed item returns 1 and stores 0.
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
    // Compares plain byte ranges, so the locale has no influence: 'Q' gives 81 - 65 + 97 = 113,
    // 'q'.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace win
