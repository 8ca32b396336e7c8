// somba RGBFILE[.RGB]: a rectangle dragged with the mouse, filled with a colour ramp.
#include "ramps/somba/somba.h"

// Answers a help request with the usage text and exit code 0. Any other call goes to RunDosMain,
// which gets RunSomba as the function to run and whose result becomes the exit code of the
// process.
int main(int argc, char** argv) {
  if (pc98::PrintedHelp(
          "somba", argc, argv,
          "Usage: somba RGBFILE[.RGB]\n"
          "Loads the 16-entry palette file, lets you drag a rectangle with the mouse and fills it\n"
          "with a colour ramp between two palette entries, drawn by error diffusion.\n"
          "\".RGB\" is added to a name without a dot. The mouse is VANTO_MOUSE (none or a script\n"
          "file), else a running pc98 monitor.\n"
          "\n",
          "  0 drawn, 1 usage, palette file not found, no mouse driver or mouse script ended,\n"
          "  100 palette file shorter than 48 bytes, 106 an answer that is not a number.")) {
    return 0;
  }
  return pc98::RunDosMain("somba", argc, argv, somba::RunSomba, true);
}
