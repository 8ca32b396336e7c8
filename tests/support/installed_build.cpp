// The build and cmake itself are the test binary's (VANTO_BUILD_DIR, VANTO_CMAKE_COMMAND).
#include "tests/support/installed_build.h"

namespace vantotest {

ProcessResult InstallBuild(Sandbox& sandbox, const std::filesystem::path& prefix) {
  const std::filesystem::path home = sandbox.Dir() / "home";
  std::filesystem::create_directories(home);
  sandbox.SetEnv("HOME", home.string());
  // A whole install takes a few seconds, more on a loaded machine.
  return sandbox.Run(VANTO_CMAKE_COMMAND,
                     {"--install", VANTO_BUILD_DIR, "--prefix", prefix.string()}, "", 60000);
}

}  // namespace vantotest
