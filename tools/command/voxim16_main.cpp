// voxim16 FILE [-k] [-m] [-f]: the viewer name VOXIM16.EXE, showing FILE with view16.
#include <string>
#include <vector>

#include "tools/command/viewer_alias.h"

int main(int argc, char** argv) {
  return command::RunVoxim16(std::vector<std::string>(argv + 1, argv + argc));
}
