// view16 [file] [anything]: shows an image file on the 16-colour screen.
#include "view16/viewer.h"

// Answers a request for help with the usage text and exit codes and returns 0 without starting the
// viewer; otherwise RunDosMain is given RunViewer to run, and its result becomes the exit code of
// the process.
int main(int argc, char** argv) {
  if (pc98::PrintedHelp(
          "view16", argc, argv,
          "Usage: view16 [FILE[.VNT]]\n"
          "Shows a VANTO 3 picture on the emulated PC-9801 16-colour screen. Without FILE it\n"
          "asks for the name. \".vnt\" is added to a name without a dot. The screen stays on the\n"
          "machine: a running pc98 monitor shows it, pc98 shot FILE.png saves it.\n"
          "\n",
          "  0 shown, 1 no memory, file not found, not a picture or size unsupported,\n"
          "  100 the file ended early or could not be read.")) {
    return 0;
  }
  return pc98::RunDosMain("view16", argc, argv, view16::RunViewer, true);
}
