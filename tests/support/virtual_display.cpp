// Xvfb started with posix_spawn; the display number is read from the pipe given as
// -displayfd.
#include "tests/support/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/process.h"

extern char** environ;

namespace vantotest {
namespace {

std::string FindXvfb() {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(dir) / "Xvfb";
    if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

// The server writes the number and a line end once it accepts connections.
constexpr int kStartTimeoutMs = 15000;
constexpr int kDisplayFd = 3;

}  // namespace

bool VirtualDisplay::Start(const std::filesystem::path& dir, std::string& why,
                           const std::string& screen) {
  Stop();
  const std::string xvfb = FindXvfb();
  if (xvfb.empty()) {
    why = "Xvfb is not installed (Debian package xvfb)";
    return false;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    why = "no pipe for -displayfd";
    return false;
  }
  // The write end must not already be descriptor 3, where dup2 would leave it close-on-exec.
  if (fds[1] <= kDisplayFd) {
    const int moved = fcntl(fds[1], F_DUPFD_CLOEXEC, kDisplayFd + 1);
    close(fds[1]);
    fds[1] = moved;
  }
  const std::filesystem::path log = dir / "xvfb.log";
  std::vector<std::string> words = {
      xvfb, "-displayfd", std::to_string(kDisplayFd), "-screen", "0", screen, "-nolisten", "tcp"};
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_adddup2(&actions, fds[1], kDisplayFd);
  const int spawned = posix_spawn(&pid_, xvfb.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    pid_ = 0;
    why = "cannot start Xvfb";
    return false;
  }
  std::string number;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  for (char c = 0; c != '\n';) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd readable{fds[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) break;
    if (read(fds[0], &c, 1) != 1) break;  // the server ended
    if (c != '\n') number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    Stop();
    why = "Xvfb did not start: " + ReadFile(log);
    return false;
  }
  name_ = ":" + number;
  return true;
}

void VirtualDisplay::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  for (int waited = 0; waitpid(pid_, &status, WNOHANG) == 0; waited += 20) {
    if (waited >= 5000) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  pid_ = 0;
  name_.clear();
}

}  // namespace vantotest
