// The voxiw program as a process on the offscreen platform: its usage text, and a session
// ended by a termination signal, which closes the window so that "Directory" is saved.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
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

// Waits until the viewer `pid` catches SIGTERM (its message loop is about to run), lets it
// run `settle` more, then ends it with SIGTERM: a success once it exited with code 0, all
// within 20 seconds. A viewer that does not end is killed.
testing::AssertionResult EndsCleanlyOnTermination(pid_t pid, std::chrono::milliseconds settle) {
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while ((CaughtSignals(pid) & (1ull << (SIGTERM - 1))) == 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const bool started = (CaughtSignals(pid) & (1ull << (SIGTERM - 1))) != 0;
  if (started) std::this_thread::sleep_for(settle);
  kill(pid, SIGTERM);
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  if (!started) return testing::AssertionFailure() << "voxiw did not start";
  if (done == 0) return testing::AssertionFailure() << "voxiw did not end";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return testing::AssertionFailure() << "voxiw ended with status " << status;
  }
  return testing::AssertionSuccess();
}

TEST_F(ProgramTest, HelpPrintsTheUsage) {
  vantotest::Sandbox sandbox;
  const vantotest::ProcessResult result = sandbox.Run("voxiw", {"--help"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.out.find("Usage: voxiw [PICTURE]"), std::string::npos);
}

// Without a desktop display: one line and exit code 1, not Qt's abort. A platform named
// explicitly counts as a display.
TEST_F(ProgramTest, WithoutADesktopDisplayOneLineAndExitCodeOne) {
  vantotest::Sandbox sandbox;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    sandbox.UnsetEnv(name);
  sandbox.SetEnv("WINDIR", windowsDir_.string());
  const vantotest::ProcessResult result = sandbox.Run("voxiw", {}, "", 10000);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "voxiw: no desktop display; set DISPLAY or WAYLAND_DISPLAY\n");
  EXPECT_EQ(result.out, "");
  EXPECT_FALSE(std::filesystem::exists(SettingsPath()));

  // An empty DISPLAY is none either; the help needs no display at all.
  vantotest::Sandbox empty;
  empty.UnsetEnv("QT_QPA_PLATFORM");
  empty.SetEnv("DISPLAY", "");
  empty.SetEnv("WAYLAND_DISPLAY", "");
  empty.SetEnv("WINDIR", windowsDir_.string());
  EXPECT_EQ(empty.Run("voxiw", {"pic.vnt"}, "", 10000).exitCode, 1);
  EXPECT_EQ(empty.Run("voxiw", {"--help"}, "", 10000).exitCode, 0);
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

  ASSERT_TRUE(EndsCleanlyOnTermination(pid, std::chrono::milliseconds(0)));
  // No settings file at start: the empty Directory read then is written back.
  EXPECT_EQ(Read(SettingsPath()), "[VANTO Viewer]\nDirectory=\n");
}

// Under a file-size limit that leaves no room for the settings, the save at the end fails
// quietly, as on a full disk, and the viewer still ends as usual.
TEST_F(ProgramTest, AFileSizeLimitNeverEndsTheViewerBySignal) {
  WriteSettings("[VANTO Viewer]\nMagnify=2\n");
  const std::string program = vantotest::ProgramPath("voxiw").string();
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string script = "ulimit -f 0; exec \"$0\"";
  std::vector<char*> argv = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                             const_cast<char*>(script.c_str()), const_cast<char*>(program.c_str()),
                             nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ), 0);
  ASSERT_TRUE(EndsCleanlyOnTermination(pid, std::chrono::milliseconds(0)));
  EXPECT_EQ(Read(SettingsPath()), "[VANTO Viewer]\nMagnify=2\n");
}

// Left behind by a run as root: a 0600 settings file of root's. Another user's viewer can
// neither read nor may it replace it, though the directory would let it.
TEST_F(ProgramTest, AnotherUsersUnreadableSettingsFileIsLeftAsItIs) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const std::string settings = "[VANTO Viewer]\nMagnify=4\nViewer=mine\n";
  WriteSettings(settings);
  ASSERT_EQ(chmod(SettingsPath().c_str(), 0600), 0);
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  ASSERT_EQ(chmod(windowsDir_.c_str(), 0777), 0);

  const std::string program = vantotest::ProgramPath("voxiw").string();
  const std::string windir = "WINDIR=" + windowsDir_.string();
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};
  std::vector<char*> env = {const_cast<char*>("QT_QPA_PLATFORM=offscreen"),
                            const_cast<char*>(windir.c_str()),
                            const_cast<char*>("HOME=/nonexistent"),
                            const_cast<char*>("XDG_RUNTIME_DIR=/nonexistent"), nullptr};
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(126);
    execve(program.c_str(), argv.data(), env.data());
    _exit(127);
  }
  // Time for the message to come up while the loop runs.
  ASSERT_TRUE(EndsCleanlyOnTermination(pid, std::chrono::milliseconds(300)));
  EXPECT_EQ(Read(SettingsPath()), settings);
  struct stat info {};
  ASSERT_EQ(stat(SettingsPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(windowsDir_),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
