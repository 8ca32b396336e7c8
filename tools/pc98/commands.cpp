#include "tools/pc98/commands.h"

namespace pc98tool {
int RunPc98(int, char**) { return 1; }
}  // namespace pc98tool
