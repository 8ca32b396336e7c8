// voximv3 FILE [-k] [-m] [-f]: the viewer name VOXIMV3.EXE, opening FILE in voxiw.
#include <string>
#include <vector>

#include "tools/command/viewer_alias.h"

int main(int argc, char** argv) {
  return command::RunVoximV3(std::vector<std::string>(argv + 1, argv + argc));
}
