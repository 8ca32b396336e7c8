// Starting the monitor with posix_spawn in a session of its own, so that it outlives the
// program that started it and no terminal signal of that program reaches it.
#include "platform/machine/monitor_launch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/switch_setting.h"

extern char** environ;

namespace pc98 {
namespace {

constexpr const char* kMonitorName = "pc98-monitor";

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The monitor beside the running program, as the build and an installation keep them;
// empty when there is none, and the PATH is searched instead.
std::string MonitorBesideProgram() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path beside = self.parent_path() / kMonitorName;
  return access(beside.c_str(), X_OK) == 0 ? beside.string() : std::string();
}

// Returns the started process, or 0 when it could not be started.
pid_t SpawnMonitor(const std::string& machinePath) {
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
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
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
  return spawned == 0 ? pid : 0;
}

}  // namespace

bool MonitorRunning(const MachineState& state) {
  const std::int32_t pid = state.monitorPid;
  // kill() with 0 or a negative pid names process groups, never one monitor.
  if (pid <= 0) return false;
  // FIXME: a monitor killed outright leaves its pid behind, and once the system gives that
  // pid to another process this says yes; a monitor started by hand sees the beat stand
  // still and takes the machine over.
  return kill(pid, 0) == 0 || errno == EPERM;
}

bool StartMonitorIfWanted(MachineState& state, const std::string& machinePath) {
  if (MonitorRunning(state)) return true;
  if (SwitchedOff("VANTO_MONITOR")) return false;
  if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) return false;

  const pid_t pid = SpawnMonitor(machinePath);
  if (pid == 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!MonitorRunning(state) && std::chrono::steady_clock::now() < deadline) {
    // A monitor that ends at once (no display to open, another one took the machine) is
    // reaped here rather than waited for.
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return MonitorRunning(state);
}

}  // namespace pc98
