// voxiw [PICTURE]: the Windows viewer; with exactly one argument it opens that picture.
#include <cstdio>
#include <cstring>

#include "voxiw/viewer_application.h"

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::puts(
        "Usage: voxiw [PICTURE]\n"
        "Shows a VANTO 3 picture in a window at 1x, 2x or 4x (File > Preferences...).\n"
        "Exactly one argument opens that picture; otherwise use File > Open....\n"
        "Settings: VOXIW.INI in $WINDIR, else $XDG_CONFIG_HOME, else ~/.config.");
    return 0;
  }
  voxiw::ViewerApplication application(argc, argv);
  return application.Run();
}
