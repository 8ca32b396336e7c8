// A program's resources as its resource script declares them: menus, dialogs and icons,
// found by name through the module handle (HINSTANCE) as Windows finds them in a program.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/windows/win_types.h"

namespace win {

// A menu item or pop-up. In texts the byte 1Eh stands before the mnemonic letter.
struct MenuItemTemplate {
  std::string text;
  UINT id = 0;
  UINT flags = 0;                       // MF_GRAYED, MF_SEPARATOR, MF_POPUP
  std::vector<MenuItemTemplate> items;  // of a pop-up
};

struct MenuTemplate {
  std::vector<MenuItemTemplate> popups;
};

enum class ControlKind {
  Static,
  Edit,
  RadioButton,
  CheckBox,
  PushButton,
  DefPushButton,
  GroupBox,
  Icon
};

// A control of a dialog; position and size in dialog units.
struct ControlTemplate {
  ControlKind kind;
  int id;            // -1 for none
  std::string text;  // for an icon: the icon's resource name
  int x, y, width, height;
  bool group = false;
  bool tabStop = false;
};

struct DialogTemplate {
  std::string caption;
  int x, y, width, height;  // dialog units
  std::vector<ControlTemplate> controls;
};

// A 16-colour icon: one string of palette letters per row ('0'..'9', 'A'..'F').
struct IconTemplate {
  std::vector<COLORREF> palette;
  std::vector<std::string> rows;
};

struct Module {
  std::map<std::string, MenuTemplate> menus;
  std::map<std::string, DialogTemplate> dialogs;  // numbered ones as "#301"
  std::map<std::string, IconTemplate> icons;
};

}  // namespace win
