// The viewer programs the menu starts: VOXIM16.EXE shows a file with view16, VOXIMV3.EXE
// opens it in the Windows viewer voxiw. Each runs its sibling program and waits for it.
#pragma once

#include <string>
#include <vector>

namespace command {

struct ViewerCall {
  std::vector<std::string> files;  // the other arguments, in order; the first is shown
  bool keyWait = false;            // -k
  bool optionM = false;            // -m: accepted, no effect
  bool optionF = false;            // -f: accepted, no effect
};

// The arguments -k, -m and -f (or with "/", either case) are options; every other argument
// is a file, so that a DOS name beginning with "-" is still a file.
ViewerCall ParseViewerCall(const std::vector<std::string>& arguments);

// voxim16 FILE [-k] [-m] [-f]: view16 FILE, then with -k "Push any key" and a key wait, so
// that the picture can be looked at before the menu starts the next viewer. Returns
// view16's exit code (1 when view16 is not beside it, or the key wait met the end of input).
int RunVoxim16(const std::vector<std::string>& arguments);

// voximv3 FILE [-k] [-m] [-f]: voxiw FILE, waited for; the options have no effect there.
// FILE is a DOS name: voxiw gets the host file it names (an alias resolved), or FILE as it
// is when it names none.
// Without voxiw beside it: one line and exit code 1. What voxiw says (one line on standard
// error when there is no desktop display) reaches the terminal as it is, and its exit code
// is returned.
int RunVoximV3(const std::vector<std::string>& arguments);

}  // namespace command
