// The Preferences dialog's set-up from the settings file and its OK button.
#include "voxiw/preferences_dialog.h"

#include "voxiw/resources.h"
#include "voxiw/settings.h"
#include "voxiw/viewer_window.h"

namespace voxiw {

// Carries three settings between the settings file and the dialog's controls. SetupWindow fills
// the controls from the file, and nothing is written until the IDOK command reaches Ok through
// this table. Ok then reads the controls back, stores all three values, hands the auto-resize
// choice to the parent window and ends the dialog.
const win::Response<PreferencesDialog> PreferencesDialog::kResponses[] = {
    {win::ResponseKind::Command, static_cast<win::UINT>(win::IDOK), &PreferencesDialog::Ok},
};

PreferencesDialog::PreferencesDialog(ViewerWindow* parent)
    : Dialog(parent, kPreferencesName, ViewerModule()), parent_(parent) {}

bool PreferencesDialog::Respond(win::Message& message) {
  return win::DispatchThrough<PreferencesDialog>(*this, kResponses, message);
}

void PreferencesDialog::SetMagnifyButtons(int magnify) {
  win::SendDlgItemMessage(this, Control::Magnify1, win::BM_SETCHECK, magnify == 1 ? 1 : 0, 0);
  win::SendDlgItemMessage(this, Control::Magnify2, win::BM_SETCHECK, magnify == 2 ? 1 : 0, 0);
  win::SendDlgItemMessage(this, Control::Magnify4, win::BM_SETCHECK, magnify == 4 ? 1 : 0, 0);
}

// With no button ticked the starting 1 stands, so Ok can only store a number that ReadMagnify
// accepts.
int PreferencesDialog::GetMagnifyButtons() {
  int magnify = 1;
  if (win::SendDlgItemMessage(this, Control::Magnify1, win::BM_GETCHECK, 0, 0) != 0) magnify = 1;
  if (win::SendDlgItemMessage(this, Control::Magnify2, win::BM_GETCHECK, 0, 0) != 0) magnify = 2;
  if (win::SendDlgItemMessage(this, Control::Magnify4, win::BM_GETCHECK, 0, 0) != 0) magnify = 4;
  return magnify;
}

// What the settings file holds, not what the window shows now.
void PreferencesDialog::SetupWindow() {
  win::SetDlgItemText(this, Control::Viewer, ReadViewer().c_str());
  SetMagnifyButtons(ReadMagnify());
  win::SendDlgItemMessage(this, Control::AutoResize, win::BM_SETCHECK, ReadAutoResize() ? 1 : 0, 0);
}

void PreferencesDialog::Ok(win::Message&) {
  // The same size as ReadViewer's buffer, so no text stored here is too long for the next read.
  char viewer[kViewerBufferBytes];
  win::GetDlgItemText(this, Control::Viewer, viewer, kViewerBufferBytes);
  WriteViewer(viewer);
  WriteMagnify(GetMagnifyButtons());
  const bool autoResize =
      win::SendDlgItemMessage(this, Control::AutoResize, win::BM_GETCHECK, 0, 0) != 0;
  WriteAutoResize(autoResize);
  // The window reads this setting only in its constructor, so one already open has to be told of
  // the change.
  if (parent_ != nullptr) parent_->Loader.AutoResize = autoResize;
  EndDialog(win::IDOK);
}

}  // namespace voxiw
