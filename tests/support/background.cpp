// A program of the build left running while a test or benchmark goes on.
#include "tests/support/background.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/spawn_vectors.h"

namespace vantotest {

// A child still running is killed and then reaped, so no zombie remains; after Ended has collected
// it, pid_ is 0 and nothing is sent.
Background::~Background() {
  if (pid_ > 0) {
    Signal(SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void Background::Signal(int signal) const {
  // A negative pid addresses the whole process group. Call this only while pid_ is positive, since
  // kill with 0 signals the caller's own group.
  kill(group_ ? -pid_ : pid_, signal);
}

bool Background::Start(const std::string& program, const std::vector<std::string>& args,
                       const std::map<std::string, std::optional<std::string>>& env,
                       const std::filesystem::path& log, const Options& options) {
  const SpawnVectors vectors(program, args, env);

  // A descriptor that is 3 already would stay close-on-exec through dup2 onto itself.
  int handed = options.descriptor3;
  // The copy gets the lowest free number from 4 up, so the dup2 below really duplicates and
  // descriptor 3 survives exec.
  if (handed == 3) handed = fcntl(handed, F_DUPFD_CLOEXEC, 4);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Comes after the log is opened on 1, so both streams share one file offset.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (handed >= 0) posix_spawn_file_actions_adddup2(&actions, handed, 3);
  if (!options.workingDirectory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (options.ownProcessGroup) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child's pid its group id, which Signal relies on.
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  const int spawned =
      posix_spawn(&pid_, program.c_str(), &actions, &attributes, vectors.Argv(), vectors.Envp());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (handed != options.descriptor3 && handed >= 0) close(handed);
  if (spawned != 0) pid_ = 0;
  group_ = spawned == 0 && options.ownProcessGroup;
  return spawned == 0;
}

// Reaps without blocking; while the child runs, code stays untouched. Death by SIGTERM (15) gives
// 143.
bool Background::Ended(int& code) {
  int status = 0;
  if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) != pid_) return false;
  pid_ = 0;
  code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

// Returns -1 if nothing runs or the time runs out; the child then stays owned, and the destructor
// kills it.
int Background::Stop(int signal, int timeoutMs) {
  if (pid_ <= 0) return -1;
  Signal(signal);
  int code = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!Ended(code) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return code;
}

}  // namespace vantotest
