// The version comes from the build (VANTO_SUITE_VERSION, set on this file alone, so that a
// new version rebuilds nothing else).
#include "platform/suite_version.h"

#include <cstdio>

namespace pc98 {

const char* SuiteVersion() {
  return VANTO_SUITE_VERSION;
}

void PrintVersion(const char* name) {
  std::printf("%s (VANTO picture suite) %s\n", name, SuiteVersion());
  std::fflush(stdout);
}

}  // namespace pc98
