// voximv3 FILE [-k] [-m] [-f]: the viewer name VOXIMV3.EXE, opening FILE in voxiw.
#include <string>
#include <vector>

#include "platform/suite_version.h"
#include "tools/command/viewer_alias.h"

// Ends early on a help or version request; otherwise RunVoximV3 gets the arguments and supplies
// the exit code.
int main(int argc, char** argv) {
  if (pc98::PrintedHelpOrVersion(
          "voximv3", argc, argv,
          "Usage: voximv3 FILE [-k] [-m] [-f]\n"
          "The viewer VOXIMV3.EXE that vntmenu -8 starts: opens FILE in the Windows viewer voxiw\n"
          "(beside voximv3) and waits for its window to close.\n"
          "\n"
          "Options:\n"
          "  (\"-\" or \"/\" before the letter, in any letter case)\n"
          "  -k, -m, -f     accepted, no effect\n"
          "  -h, --help     this text\n"
          "      --version  the version\n"
          "\n"
          "Exit codes:\n"
          "  voxiw's; 1 when voxiw is not beside voximv3.")) {
    return 0;
  }
  // Starts at argv + 1 because RunVoximV3 resolves and opens just the first file, which the
  // program's own name would otherwise become.
  return command::RunVoximV3(std::vector<std::string>(argv + 1, argv + argc));
}
