// The voxiw program as a process on the offscreen platform: its usage text, and a session
// ended by a termination signal, which closes the window so that "Directory" is saved.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/vnt_encoder.h"
#include "tests/voxiw/voxiw_support.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

class ProgramTest : public voxiwtest::WindowsTest {};

// The caught-signals mask of a process, from /proc.
unsigned long long CaughtSignals(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
  }
  return 0;
}

TEST_F(ProgramTest, HelpPrintsTheUsage) {
  vantotest::Sandbox sandbox;
  const vantotest::ProcessResult result = sandbox.Run("voxiw", {"--help"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.out.find("Usage: voxiw [PICTURE]"), std::string::npos);
}

TEST_F(ProgramTest, TerminationClosesTheWindowAndSavesTheDirectory) {
  const std::string picture =
      Write("pics/p.vnt", vantotest::EncodeVnt(vantotest::FilledPicture(20, 10))).string();
  const std::string program = vantotest::ProgramPath("voxiw").string();
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(picture.c_str()),
                             nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);

  // Ready once it catches SIGTERM: its message loop is about to run.
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while ((CaughtSignals(pid) & (1ull << (SIGTERM - 1))) == 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(CaughtSignals(pid) & (1ull << (SIGTERM - 1)), 0u) << "voxiw did not start";
  kill(pid, SIGTERM);
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "voxiw did not end";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // No settings file at start: the empty Directory read then is written back.
  EXPECT_EQ(Read(SettingsPath()), "[VANTO Viewer]\nDirectory=\n");
}

}  // namespace
