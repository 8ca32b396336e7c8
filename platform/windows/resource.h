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

// One key of an accelerator table: a virtual key with its modifiers, and the command it
// sends as WM_COMMAND, as a menu item would (but never for a grayed item).
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;
struct AcceleratorTemplate {
  BYTE flags;  // FVIRTKEY with FSHIFT, FCONTROL, FALT
  WORD key;    // a virtual key: 'A'..'Z', '0'..'9'
  UINT command;
};
struct AcceleratorTable {
  std::vector<AcceleratorTemplate> keys;
};

struct Module {
  std::map<std::string, MenuTemplate> menus;
  std::map<std::string, DialogTemplate> dialogs;  // numbered ones as "#301"
  std::map<std::string, IconTemplate> icons;
  std::map<std::string, AcceleratorTable> accelerators;
};

}  // namespace win
