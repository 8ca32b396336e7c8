// cmake --install of this build, as the install, command-line and plug-in tests run it.
#pragma once

#include <filesystem>

#include "tests/support/process.h"

namespace vantotest {

// Installs this build into `prefix`. The install adds to ~/.magic when the prefix lies
// under HOME, so HOME is the sandbox's own folder "home" (made when missing) for this run
// and the sandbox's later ones.
ProcessResult InstallBuild(Sandbox& sandbox, const std::filesystem::path& prefix);

}  // namespace vantotest
