// The application object and the program's icon.
#include "voxiw/viewer_application.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>

#include "platform/windows/dialog.h"
#include "voxiw/resources.h"
#include "voxiw/viewer_window.h"

namespace voxiw {

ViewerApplication::ViewerApplication(int& argc, char** argv)
    : Application(kViewerTitle, argc, argv) {
  QApplication::setApplicationName(QStringLiteral("voxiw"));
  // Wayland compositors find the window's entry and icon by its desktop file: voxiw.desktop.
  QGuiApplication::setDesktopFileName(QStringLiteral("voxiw"));
  // The icon the program is known by; its window has none of its own.
  QApplication::setWindowIcon(QIcon(QPixmap::fromImage(LoadIconImage(ViewerModule(), kIconName))));
}

void ViewerApplication::InitMainWindow() {
  MainWindow = std::make_unique<ViewerWindow>(nullptr, kViewerTitle, Arguments);
}

}  // namespace voxiw
