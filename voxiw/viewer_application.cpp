// The application object and the program's icon.
#include "voxiw/viewer_application.h"

#include "voxiw/resources.h"
#include "voxiw/viewer_window.h"

namespace voxiw {

ViewerApplication::ViewerApplication(int& argc, char** argv)
    : Application(kViewerTitle, argc, argv) {
  // Known as voxiw (Wayland compositors find the window's entry and icon by voxiw.desktop),
  // by the icon "TITLE"; its window has none of its own.
  SetIdentity("voxiw", ViewerModule(), kIconName);
}

void ViewerApplication::InitMainWindow() {
  MainWindow = std::make_unique<ViewerWindow>(nullptr, kViewerTitle, Arguments);
}

}  // namespace voxiw
