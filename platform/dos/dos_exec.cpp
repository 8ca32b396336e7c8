// Program execution with posix_spawn and an argument vector, and the environment.
#include "platform/dos/dos_exec.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/console/console.h"
#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_keyboard.h"

// Runs one host program to completion for a DOS caller and answers environment queries.
// ExecProgram checks the tail length, resolves the DOS path, splits the tail into words and hands
// them to RunHostProgram, whose errno or exit status it turns into an ExecResult. RunHostProgram
// changes the process-wide handling of SIGINT and SIGQUIT around the child and must put it back
// before returning. ReadEnvironment falls back on the running program's own directory for COMSPEC.
extern char** environ;

namespace pc98 {

std::string OwnProgramDirectory() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return self.parent_path().string();
}

std::string ReadEnvironment(std::string_view name) {
  const std::string key(name);
  const char* value = std::getenv(key.c_str());
  // A variable set to empty text falls through like an unset one, so COMSPEC still gets its
  // fallback.
  if (value != nullptr && *value != '\0') return value;
  if (key == "COMSPEC") {
    const std::string directory = OwnProgramDirectory();
    if (directory.empty()) return {};
    const std::string interpreter = directory + "/" + std::string(kCommandInterpreterName);
    return access(interpreter.c_str(), X_OK) == 0 ? interpreter : std::string();
  }
  return {};
}

std::vector<std::string> SplitCommandTail(std::string_view tail) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < tail.size()) {
    const std::size_t start = tail.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    std::size_t end = tail.find(' ', start);
    if (end == std::string_view::npos) end = tail.size();
    words.emplace_back(tail.substr(start, end - start));
    at = end;
  }
  return words;
}

HostRunResult RunHostProgram(const std::string& path, const std::vector<std::string>& arguments) {
  std::vector<std::string> words = arguments;
  if (words.empty()) words.push_back(path);
  std::vector<char*> argv;
  // argv points into the strings of `words`, so `words` must not change or go away until the spawn
  // is done.
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);

  // As system() does: this program ignores the interrupt and quit keys while it waits, and
  // the child gets them as they were before (its default, unless they were ignored).
  struct sigaction ignore {
  }, oldInterrupt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInterrupt);
  sigaction(SIGQUIT, &ignore, &oldQuit);
  sigset_t defaults, noneBlocked;
  sigemptyset(&defaults);
  sigemptyset(&noneBlocked);
  // An ignored signal stays ignored across exec, so the child would inherit the SIG_IGN just set;
  // signals listed here go back to their default instead.
  if (oldInterrupt.sa_handler != SIG_IGN) sigaddset(&defaults, SIGINT);
  if (oldQuit.sa_handler != SIG_IGN) sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &noneBlocked);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  HostRunResult result;
  pid_t pid = 0;
  result.startError = posix_spawn(&pid, path.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  int status = 0;
  if (result.startError == 0) {
    // A signal handled here can interrupt the wait; without the retry the child would be left
    // unreaped and `status` still 0, read as a clean exit.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by SIGINT (2) gives 130.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // Restored before the raise below, which would otherwise be ignored.
  sigaction(SIGINT, &oldInterrupt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  if (result.startError == 0 && WIFSIGNALED(status) &&
      (WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGQUIT)) {
    raise(WTERMSIG(status));
  }
  return result;
}

ExecResult ExecProgram(std::string_view program, std::string_view commandTail) {
  if (DosByteLength(commandTail) > kMaxCommandTailLength) return {DosError::AccessDenied};
  std::string hostPath;
  if (const DosError error = ResolveDosPath(program, hostPath); error != DosError::None) {
    return {error};
  }
  struct stat info {};
  // The regular-file test is needed beside X_OK, which a searchable directory also passes.
  if (stat(hostPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      access(hostPath.c_str(), X_OK) != 0) {
    return {DosError::AccessDenied};
  }
  std::vector<std::string> arguments{hostPath};
  for (std::string& word : SplitCommandTail(commandTail))
    arguments.push_back(std::move(word));

  // Text still buffered here would otherwise appear after the child's output.
  std::fflush(nullptr);
  ReleaseKeyboard();
  const HostRunResult run = RunHostProgram(hostPath, arguments);
  if (run.startError != 0) {
    // ENOENT can still occur after the checks above, for example when a script's interpreter does
    // not exist.
    return {run.startError == ENOENT ? DosError::FileNotFound : DosError::AccessDenied};
  }
  return {DosError::None, run.exitCode};
}

}  // namespace pc98
