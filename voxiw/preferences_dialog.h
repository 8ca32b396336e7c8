// The Preferences dialog (resource 301): the document viewer, the magnification of the next
// picture and whether the window fits itself, read from and written to the settings file.
#pragma once

#include "platform/windows/dialog.h"

namespace voxiw {

class ViewerWindow;

class PreferencesDialog final : public win::Dialog {
 public:
  explicit PreferencesDialog(ViewerWindow* parent);

  // Ticks X 1, X 2 or X 4 for m = 1, 2 or 4 and clears the other two.
  void SetMagnifyButtons(int magnify);
  // 1, replaced by 2 when X 2 is ticked, replaced by 4 when X 4 is: the largest wins.
  int GetMagnifyButtons();

 protected:
  void SetupWindow() override;
  bool Respond(win::Message& message) override;

 private:
  void Ok(win::Message& message);

  ViewerWindow* parent_;
  static const win::Response<PreferencesDialog> kResponses[];
};

}  // namespace voxiw
