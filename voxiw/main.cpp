// voxiw [PICTURE]: the Windows viewer; with exactly one argument it opens that picture.
#include <cstdio>

#include "platform/host/desktop_display.h"
#include "platform/host/output_file.h"
#include "platform/suite_version.h"
#include "voxiw/viewer_application.h"

#if defined(__SANITIZE_ADDRESS__)
// Leak checking in sanitizer builds: libdbus, which Qt loads on a desktop to reach its
// services, and libfontconfig keep some of their allocations until the process ends.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libfontconfig.so.1\n";
}
#endif

int main(int argc, char** argv) {
  if (argc == 2 &&
      pc98::PrintedHelpOrVersion(
          "voxiw", argc, argv,
          "Usage: voxiw [PICTURE]\n"
          "Shows a VANTO 3 picture in a window at 1x, 2x or 4x (File > Preferences...).\n"
          "Exactly one argument opens that picture; otherwise use File > Open....\n"
          "\n"
          "Options:\n"
          "  -h, --help     this text\n"
          "      --version  the version\n"
          "\n"
          "Environment:\n"
          "  Settings: VOXIW.INI in $WINDIR, else $XDG_CONFIG_HOME, else ~/.config.")) {
    return 0;
  }
  if (!host::QtPlatformAvailable(argc, argv)) {
    std::fputs("voxiw: no desktop display; set DISPLAY or WAYLAND_DISPLAY\n", stderr);
    return 1;
  }
  // The settings written past a file-size limit are refused as on a full disk.
  host::FailWritesPastTheSizeLimit();
  voxiw::ViewerApplication application(argc, argv);
  return application.Run();
}
