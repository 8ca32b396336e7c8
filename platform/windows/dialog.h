// Modal dialogs made from a module's dialog templates, their controls reached by id, and
// the file-open dialog of the framework.
#pragma once

#include <string>

#include "platform/windows/framework.h"
#include "platform/windows/resource.h"
#include "platform/windows/win_types.h"

namespace win {
namespace qt {
class DialogWidget;
}  // namespace qt

// A dialog of the module's template `resourceName`, laid out in dialog units of its font
// (a quarter of the average character width, an eighth of the character height). Buttons
// send their id as a command through the type's handlers; the framework's own: IDOK and
// IDCANCEL end the dialog with their number.
class Dialog : public WindowObject {
 public:
  Dialog(Window* parent, const char* resourceName, HINSTANCE module);
  ~Dialog() override;

  // Runs the dialog modally; returns the number it was ended with.
  int Execute();
  void EndDialog(int result);
  void SendCommand(UINT id);

 protected:
  // Runs once the dialog and its controls exist, before it is shown.
  virtual void SetupWindow() {}
  // The type's own handlers; false sends the message on to the framework's.
  virtual bool Respond(Message& message);
  void DefaultResponse(Message& message);

 private:
  friend class qt::DialogWidget;
  qt::DialogWidget& Widget() const;

  bool setUp_ = false;
};

// The dialog functions, with the dialog as HWND.
BOOL SetDlgItemText(HWND dialog, int id, const char* text);
int GetDlgItemText(HWND dialog, int id, char* buffer, int size);  // cut to size - 1 bytes
// BM_SETCHECK (wParam 1 or 0) and BM_GETCHECK on buttons. As on Windows, setting a radio
// button by message leaves the others of its group as they are.
LONG SendDlgItemMessage(HWND dialog, int id, UINT message, UINT wParam, LONG lParam);

// The file-open dialog: `path` holds a directory and a pattern ("/pics/*.vnt"); the dialog
// lists the directory (the current one when it does not exist) with the names that match
// the pattern without regard to letter case. On IDOK `path` is the chosen file's full path,
// its letters as they are.
int RunFileOpenDialog(HWND owner, std::string& path);

}  // namespace win
