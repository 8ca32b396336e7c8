// The viewer's main window: menu, painting from the device bitmap at the scroll position,
// fitting, the minimised thumbnail, and the commands of the menu.
#pragma once

#include <string>
#include <vector>

#include "platform/windows/framework.h"
#include "voxiw/picture_loader.h"

namespace voxiw {

inline constexpr const char* kViewerTitle = "VANTO Loader";
inline constexpr int kThumbnailSize = 64;
inline constexpr int kStartWidth = 300;
inline constexpr int kStartHeight = 200;
// Posted to itself by a window whose settings file cannot be read.
inline constexpr win::UINT WM_SETTINGSUNREADABLE = win::WM_USER + 100;

// Also the host its loader talks back to.
class ViewerWindow final : public win::Window, private PictureHost {
 public:
  // With exactly one argument, that picture is loaded here, before the window exists.
  ViewerWindow(win::Window* parent, const char* title, const std::vector<std::string>& arguments);
  ~ViewerWindow() override;  // writes "Directory" back

  // Makes the client area exactly the magnified picture, keeping the top-left corner.
  void FitWindow() override;
  // Scroll ranges from the magnified picture and the client area; back to the origin.
  void UpdateScrollRange() override;
  // The title: FileName's base name and extension in lower case.
  void SetTitleFromFile();

  // The Picture command's text: producer and size.
  std::string InfoText() const;
  // The Doc... command's argument vector: the Viewer setting's words and the document.
  std::vector<std::string> DocViewerCommand() const;

  // The picture on show and its loader (the window's picture fields).
  PictureLoader Loader{*this};

 protected:
  void GetWindowClass(win::WindowClass& windowClass) override;
  void SetupWindow() override;
  void Paint(win::HDC dc) override;
  bool Respond(win::Message& message) override;

 private:
  void CmFileOpen(win::Message& message);
  void WMSize(win::Message& message);
  void CmPicture(win::Message& message);
  void CmAbout(win::Message& message);
  void CmDoc(win::Message& message);
  void CmPreferences(win::Message& message);
  void WMSettingsUnreadable(win::Message& message);
  void MakeThumbnail(int width, int height);

  // What else the loader asks of the window.
  win::HWND MessageOwner() const override { return HWindow; }
  win::HMENU MenuHandle() const override { return Attr.menu; }

  host::Status settingsCheck_;  // a refusal is reported once the window is up

  static const win::Response<ViewerWindow> kResponses[];
};

}  // namespace voxiw
