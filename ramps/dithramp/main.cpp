// dithramp: a rectangle dragged with the mouse, filled with a dithered ramp of palette numbers.
#include "ramps/dithramp/dithramp.h"

int main(int argc, char** argv) {
  if (pc98::PrintedHelp(
          "dithramp", argc, argv,
          "Usage: dithramp\n"
          "Lets you drag a rectangle with the mouse and fills it with a ramp of palette numbers\n"
          "between two numbers, smoothed by a 4 x 4 ordered dither, over the current palette.\n"
          "The mouse is VANTO_MOUSE (none or a script file), else a running pc98 monitor.\n"
          "\n",
          "  0 drawn, 1 no mouse driver or mouse script ended, 106 an answer that is not a\n"
          "  number.")) {
    return 0;
  }
  return pc98::RunDosMain("dithramp", argc, argv, dithramp::RunDithramp, true);
}
