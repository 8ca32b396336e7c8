// The resource script of the viewer, as data.
#include "voxiw/resources.h"

namespace voxiw {
namespace {

using win::ControlKind;
using win::MF_GRAYED;
using win::MF_POPUP;
using win::MF_SEPARATOR;

// 1Eh marks the mnemonic letter of a text.
win::MenuTemplate TestMenu() {
  // A popup has the id 0 and carries its items in its last braces; a separator has an empty text.
  // The texts are split after the mnemonic mark because a hex escape takes in every hex digit that
  // follows it: in one piece, the mark and the F of "File" would be read as the single number
  // 1EFh, too large for a char.
  return {{
      {"\x1E"
       "File",
       0,
       MF_POPUP,
       {{"\x1E"
         "Open...",
         Command::Open,
         0,
         {}},
        {"", 0, MF_SEPARATOR, {}},
        {"\x1E"
         "Preferences...",
         Command::Preferences,
         0,
         {}},
        {"", 0, MF_SEPARATOR, {}},
        {"E\x1E"
         "xit",
         Command::Exit,
         0,
         {}}}},
      {"\x1E"
       "Info",
       0,
       MF_POPUP,
       {{"\x1E"
         "Picture",
         Command::Picture,
         MF_GRAYED,
         {}},
        {"\x1E"
         "Doc...",
         Command::Doc,
         MF_GRAYED,
         {}}}},
      {"\x1E"
       "Help",
       0,
       MF_POPUP,
       // A mnemonic the text keeps: its letters are as they were, A underlined.
       {{"\x1E"
         "About...",
         Command::About,
         0,
         {}}}},
  }};
}

// The four numbers after a text are x, y, width and height inside the box: OK covers 45 to 69
// across and 34 to 48 down, within 119 by 49. For the icon the text is a resource name, the one
// ViewerModule lists its picture under. Items that no code looks up share the id -1.
win::DialogTemplate AboutBox() {
  return {"About...",
          35,
          13,
          119,
          49,
          {{ControlKind::Static, -1, "VANTO Loader for Windows 3.0", 4, 5, 109, 8},
           {ControlKind::Static, -1, "by VT", 82, 17, 27, 8},
           {ControlKind::DefPushButton, win::IDOK, "OK", 45, 34, 24, 14, false, true},
           {ControlKind::Icon, -1, kIconName, 8, 16, 0, 0},
           {ControlKind::Static, -1, "Ver 1.9", 4, 34, 30, 8}}};
}

// "notepad" is only a starting text, which SetupWindow replaces with the stored setting. The group
// box has to enclose the three radio buttons: it spans 15 to 65 across and 49 to 112 down, they
// span 25 to 53 and 63 to 105. A further setting needs its own id in Control and a line in both
// SetupWindow and Ok.
win::DialogTemplate Preferences() {
  return {"Preferences...",
          24,
          15,
          145,
          119,
          {{ControlKind::Edit, Control::Viewer, "notepad", 10, 14, 90, 12, true, true},
           {ControlKind::RadioButton, Control::Magnify1, "X 1", 25, 63, 28, 12, true, true},
           {ControlKind::RadioButton, Control::Magnify2, "X 2", 25, 77, 28, 12},
           {ControlKind::RadioButton, Control::Magnify4, "X 4", 25, 91, 28, 14},
           {ControlKind::CheckBox, Control::AutoResize, "Auto Resize", 75, 56, 55, 12, true, true},
           {ControlKind::DefPushButton, win::IDOK, "Ok", 100, 77, 30, 14, true, true},
           {ControlKind::PushButton, win::IDCANCEL, "Cancel", 100, 98, 30, 14, true, true},
           {ControlKind::GroupBox, -1, " Magnify", 15, 49, 50, 63},
           {ControlKind::Static, -1, "Doc Viewer", 15, 7, 40, 8, true}}};
}

// 32 x 32 in the sixteen standard colours: a framed landscape, sun over two hills.
win::IconTemplate Title() {
  // Each character of a row is a hexadecimal position in this palette, so the order of the colours
  // matters: B is entry 11, yellow, and draws the sun.
  return {
      {win::RGB(0, 0, 0), win::RGB(128, 0, 0), win::RGB(0, 128, 0), win::RGB(128, 128, 0),
       win::RGB(0, 0, 128), win::RGB(128, 0, 128), win::RGB(0, 128, 128), win::RGB(192, 192, 192),
       win::RGB(128, 128, 128), win::RGB(255, 0, 0), win::RGB(0, 255, 0), win::RGB(255, 255, 0),
       win::RGB(0, 0, 255), win::RGB(255, 0, 255), win::RGB(0, 255, 255), win::RGB(255, 255, 255)},
      {
          "00000000000000000000000000000000", "07777777777777777777777777777770",
          "07888888888888888888888888888870", "078CCCCCCCCCCCCCCCCCCCCCCCCCC870",
          "078CCCCCCCCCCCCCCCCCCCCCCCCCC870", "078CCCCCCCCCCCCCCCCCCCCCCCCCC870",
          "078CCCCCCCCCCCCCCCCCCBBBCCCCC870", "078CCCCCCCCCCCCCCCCCBBBBBCCCC870",
          "078EEEEEEEEEEEEEEEEBBBBBBBEEE870", "078EEEEEEEEEEEEEEEEBBBBBBBEEE870",
          "078EEEEEEEEEEEEEEEEBBBBBBBEEE870", "078EEEEEEEEEEEEEEEEEBBBBBEEEE870",
          "078EEEEEEEEEEEEEEEEEEBBBEEEEE870", "078EEEEEEEEEEEEEEEEEEEEEEEEEE870",
          "078EEEEEEEEEEEEEEEEEEEEEEEEEE870", "078EEEEEEEEEEEEEEEEEEEEEEEEEE870",
          "078EEEEEEEEEEEEEEEEEEAAAAAAAE870", "078EEEEEEEEEEEEEEEEAAAAAAAAAA870",
          "078EEEEEEEEEEEEEEEAAAAAAAAAAA870", "078EEEEEEEEEEEEEAAAAAAAAAAAAA870",
          "078EEEEEE222222AAAAAAAAAAAAAA870", "078EEEE2222222222AAAAAAAAAAAA870",
          "078AAE222222222222AAAAAAAAAAA870", "078A2222222222222222AAAAAAAAA870",
          "078222222222222222222AAAAAAA2870", "07822222222222222222222222222870",
          "07822222222222222222222222222870", "07822222222222222222222222222870",
          "07822222222222222222222222222870", "07888888888888888888888888888870",
          "07777777777777777777777777777770", "00000000000000000000000000000000",
      }};
}

// Keys beside the menu; the menu texts stay as they were.
win::AcceleratorTable Keys() {
  // With FVIRTKEY the letter is a virtual-key code, which for a letter key is its capital; a small
  // 'o' would name a different key. Both entries send the ids of menu items, so Ctrl+O arrives at
  // CmFileOpen just as "Open..." does.
  return {{{win::FVIRTKEY | win::FCONTROL, 'O', Command::Open},
           {win::FVIRTKEY | win::FCONTROL, 'Q', Command::Exit}}};
}

}  // namespace

win::HINSTANCE ViewerModule() {
  // Built on the first call and kept until the program ends, so every caller gets the same address
  // and may hold on to it. Callers ask for a resource by the name constants paired here, so a name
  // changed in one place only would no longer match.
  static const win::Module module{{{kMenuName, TestMenu()}},
                                  {{kAboutBoxName, AboutBox()}, {kPreferencesName, Preferences()}},
                                  {{kIconName, Title()}},
                                  {{kAcceleratorsName, Keys()}}};
  return &module;
}

}  // namespace voxiw
