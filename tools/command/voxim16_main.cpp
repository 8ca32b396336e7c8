// voxim16 FILE [-k] [-m] [-f]: the viewer name VOXIM16.EXE, showing FILE with view16.
#include <string>
#include <vector>

#include "platform/suite_version.h"
#include "tools/command/viewer_alias.h"

// Handles a help or version request first; otherwise passes the arguments to RunVoxim16, whose
// result becomes the exit code.
int main(int argc, char** argv) {
  if (pc98::PrintedHelpOrVersion(
          "voxim16", argc, argv,
          "Usage: voxim16 FILE [-k] [-m] [-f]\n"
          "The viewer VOXIM16.EXE that vntmenu starts: runs view16 FILE (beside voxim16) and\n"
          "waits for it; with -k it then writes \"Push any key\" and waits for a key.\n"
          "\n"
          "Options:\n"
          "  (\"-\" or \"/\" before the letter, in any letter case)\n"
          "  -k             wait for a key after view16\n"
          "  -m, -f         accepted, no effect\n"
          "  -h, --help     this text\n"
          "      --version  the version\n"
          "\n"
          "Exit codes:\n"
          "  view16's; 1 when view16 is not beside voxim16 or the key wait met the end of "
          "input.")) {
    // Leaves before view16 is looked for, so help works without it.
    return 0;
  }
  // The program's own name is dropped: ParseViewerCall would take it for the first file, the only
  // one shown.
  return command::RunVoxim16(std::vector<std::string>(argv + 1, argv + argc));
}
