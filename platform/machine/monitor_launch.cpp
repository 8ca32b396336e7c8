// Starting the monitor with posix_spawn in a session of its own, so that it outlives the
// program that started it and no terminal signal of that program reaches it.
#include "platform/machine/monitor_launch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/host/desktop_display.h"
#include "platform/switch_setting.h"

extern char** environ;

namespace pc98 {
namespace {

constexpr const char* kMonitorName = "pc98-monitor";

// The monitor beside the running program, as the build and an installation keep them;
// empty when there is none, and the PATH is searched instead.
std::string MonitorBesideProgram() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path beside = self.parent_path() / kMonitorName;
  return access(beside.c_str(), X_OK) == 0 ? beside.string() : std::string();
}

// Returns the started process, or 0 when it could not be started (`why` says why). The
// monitor's standard error is the pipe `errorPipe`, so that a monitor that ends at once can
// say why; the monitor ignores SIGPIPE, so a later message into the closed pipe is lost
// without harm.
pid_t SpawnMonitor(const std::string& machinePath, int errorPipe, std::string& why) {
  const std::string beside = MonitorBesideProgram();
  std::vector<std::string> argText{beside.empty() ? kMonitorName : beside, "--machine",
                                   machinePath};
  std::vector<char*> argv;
  for (auto& text : argText)
    argv.push_back(text.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  if (posix_spawn_file_actions_init(&actions) != 0) return 0;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return 0;
  }
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (errorPipe >= 0) {
    posix_spawn_file_actions_adddup2(&actions, errorPipe, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  // The monitor outlives the program: it must not keep the program's files open, such as a
  // printer FIFO whose reader waits for the end.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // The program may ignore or block signals (SIGPIPE, SIGINT); the monitor starts afresh.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int spawned = beside.empty()
                          ? posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ)
                          : posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    why = "cannot start " + argText[0] + ": " + std::strerror(spawned);
    return 0;
  }
  return pid;
}

// The first line the monitor wrote on its standard error.
std::string FirstLine(int fd) {
  std::string text;
  char block[512];
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0) break;
    const ssize_t got = read(fd, block, sizeof block);
    if (got <= 0) break;
    text.append(block, static_cast<std::size_t>(got));
    if (text.size() > 4096) break;
  }
  text = text.substr(0, text.find('\n'));
  return text;
}

}  // namespace

std::uint64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

bool ProcessAlive(std::int32_t pid) {
  // kill() with 0 or a negative pid names process groups, never one process.
  if (pid <= 0) return false;
  if (kill(pid, 0) != 0 && errno != EPERM) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return true;  // no /proc: kill() has the last word
  // "PID (NAME) STATE ...": the name may hold blanks and parentheses, the state follows the
  // last ')'.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos || close + 2 >= text.size()) return true;
  const char state = text[close + 2];
  return state != 'Z' && state != 'X';
}

bool MonitorRunning(const MachineState& state) {
  const std::int32_t pid = std::atomic_ref<const std::int32_t>(state.monitorPid).load();
  // kill() with 0 or a negative pid names process groups, never one monitor.
  if (pid <= 0) return false;
  // A monitor killed outright leaves its pid behind, which the system may give to another
  // process: only a beat that advances tells a live monitor. The clock starts again at boot
  // while the machine file stays, so a beat far ahead of it is from before a reboot.
  const std::uint64_t beat = std::atomic_ref<const std::uint64_t>(state.monitorBeatMs).load();
  const std::uint64_t now = MonotonicMs();
  const std::uint64_t apart = now > beat ? now - beat : beat - now;
  if (beat == 0 || apart > kMonitorBeatStaleMs) return false;
  return ProcessAlive(pid);
}

bool StartMonitorIfWanted(MachineState& state, const std::string& machinePath) {
  if (MonitorRunning(state)) return true;
  if (SwitchedOff("VANTO_MONITOR")) return false;
  if (!host::DesktopDisplaySet()) return false;

  int errorPipe[2] = {-1, -1};
  if (pipe2(errorPipe, O_CLOEXEC) != 0) errorPipe[0] = errorPipe[1] = -1;
  std::string why;
  const pid_t pid = SpawnMonitor(machinePath, errorPipe[1], why);
  if (errorPipe[1] >= 0) close(errorPipe[1]);
  bool ended = pid == 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!ended && !MonitorRunning(state) && std::chrono::steady_clock::now() < deadline) {
    // A monitor that ends at once (no display to open, another one took the machine) is
    // reaped here rather than waited for.
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      if (errorPipe[0] >= 0) why = FirstLine(errorPipe[0]);
      if (why.empty()) why = "the monitor ended at once";
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  if (errorPipe[0] >= 0) close(errorPipe[0]);
  const bool running = MonitorRunning(state);
  // One that another monitor beat to the machine is no failure.
  if (!running && !why.empty()) {
    std::fprintf(stderr, "%s: no monitor: %s\n", program_invocation_short_name, why.c_str());
  }
  return running;
}

}  // namespace pc98
