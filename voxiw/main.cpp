// voxiw [PICTURE]: the Windows viewer; with exactly one argument it opens that picture.
#include "platform/suite_version.h"
#include "voxiw/viewer_application.h"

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
  voxiw::ViewerApplication application(argc, argv);
  return application.Run();
}
