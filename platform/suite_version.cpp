// The version comes from the build (VANTO_SUITE_VERSION, set on this file alone, so that a
// new version rebuilds nothing else).
#include "platform/suite_version.h"

#include <cstdio>
#include <cstring>

namespace pc98 {

const char* SuiteVersion() {
  return VANTO_SUITE_VERSION;
}

void PrintVersion(const char* name) {
  std::printf("%s (VANTO picture suite) %s\n", name, SuiteVersion());
  std::fflush(stdout);
}

std::string StandardHelp(std::string_view about, std::string_view exitCodes) {
  std::string text(about);
  text +=
      "Options:\n"
      "  -h, --help     this text\n"
      "      --version  the version\n"
      "\n"
      "Exit codes:\n";
  text += exitCodes;
  return text;
}

bool PrintedHelpOrVersion(const char* name, int argc, char** argv, const char* usage,
                          bool longOnly) {
  if (argc < 2) return false;
  if (std::strcmp(argv[1], "--version") == 0) {
    PrintVersion(name);
    return true;
  }
  if (std::strcmp(argv[1], "--help") == 0 || (!longOnly && std::strcmp(argv[1], "-h") == 0)) {
    std::puts(usage);
    std::fflush(stdout);
    return true;
  }
  return false;
}

}  // namespace pc98
