// fillramp: the region under a clicked point, shaded along a dragged direction.
#include "ramps/fillramp/fillramp.h"

// Prints the usage text and returns 0 when help is asked for; otherwise runs RunFillramp through
// RunDosMain and returns the code that gives. RunFillramp itself returns only 0 or 1, so the 106
// in the help text is not one of its return values.
int main(int argc, char** argv) {
  if (pc98::PrintedHelp(
          "fillramp", argc, argv,
          "Usage: fillramp\n"
          "Press a button on a pixel of the region to fill, drag the direction of the ramp and\n"
          "press again; the region of that colour is filled with a ramp of palette numbers\n"
          "between two numbers, smoothed by a 4 x 4 ordered dither, over the current palette.\n"
          "The mouse is VANTO_MOUSE (none or a script file), else a running pc98 monitor.\n"
          "\n",
          "  0 drawn, 1 no mouse driver, mouse script ended or Buffer Overflow (a region too\n"
          "  ragged to fill), 106 an answer that is not a number.")) {
    return 0;
  }
  return pc98::RunDosMain("fillramp", argc, argv, fillramp::RunFillramp, true);
}
