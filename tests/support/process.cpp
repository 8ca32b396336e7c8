// Child processes for end-to-end tests, started with posix_spawn and no shell.
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/spawn_vectors.h"

namespace vantotest {

// Runs programs for tests in a temporary directory and collects what they print. Sandbox::Run lays
// out arguments and environment through SpawnVectors, spawns the child on three pipes, then serves
// all three from one poll loop until both outputs end or the deadline passes, and finally reaps
// the child. The remaining functions locate programs and sources, read and split text, and poll
// for a condition.
std::filesystem::path ProgramPath(const std::string& name) {
  return std::filesystem::path(VANTO_BIN_DIR) / name;
}

std::filesystem::path SourcePath(const std::string& relative) {
  return std::filesystem::path(VANTO_SOURCE_DIR) / relative;
}

Sandbox::Sandbox() {
  // mkdtemp replaces the X's in place, so the pattern must be a writable string, which afterwards
  // holds the real path.
  std::string pattern = (std::filesystem::temp_directory_path() / "vanto-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
}

Sandbox::~Sandbox() {
  std::error_code ignored;
  // A test may have taken away the owner's rights to the directory, and then its entries could not
  // be removed. The error code keeps both calls from throwing filesystem errors out of the
  // destructor.
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(dir_, ignored);
}

std::filesystem::path Sandbox::Write(const std::string& name, const std::string& bytes) const {
  const std::filesystem::path path = dir_ / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

ProcessResult Sandbox::Run(const std::string& program, const std::vector<std::string>& args,
                           const std::string& input, int timeoutMs) const {
  const std::string path =
      program.find('/') == std::string::npos ? ProgramPath(program).string() : program;

  std::map<std::string, std::optional<std::string>> changes = {
      {"VANTO_MACHINE", MachinePath().string()},
      {"VANTO_PAUSE", "off"},
      {"VANTO_MONITOR", "off"},
      {"DISPLAY", std::nullopt},
      {"WAYLAND_DISPLAY", std::nullopt}};
  // Later steps win: the defaults above, then env_, then unset_. A variable both set and unset is
  // therefore removed, whichever call came first.
  for (const auto& [name, value] : env_)
    changes[name] = value;
  for (const auto& name : unset_)
    changes[name] = std::nullopt;
  const SpawnVectors vectors(path, args, changes);

  int inPipe[2], outPipe[2], errPipe[2];
  // Close-on-exec keeps the pipe ends out of the child except for the copies dup2 makes as 0, 1
  // and 2. If the child inherited the write end of its own input, it would never see the end of
  // it.
  if (pipe2(inPipe, O_CLOEXEC) || pipe2(outPipe, O_CLOEXEC) || pipe2(errPipe, O_CLOEXEC)) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_addchdir_np(&actions, dir_.c_str());
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, path.c_str(), &actions, nullptr, vectors.Argv(), vectors.Envp());
  posix_spawn_file_actions_destroy(&actions);
  // The child's ends must be closed here too: while this process held a write end, reading the
  // outputs would never reach their end.
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  ProcessResult result;
  if (spawned != 0) {
    close(inPipe[1]);
    close(outPipe[0]);
    close(errPipe[0]);
    // exitCode stays -1, which tells a failed start from a program that ran.
    result.err = "cannot start " + path + ": " + std::strerror(spawned);
    return result;
  }

  // Writing to a child that has closed its input then fails with EPIPE instead of killing the test
  // process. The setting holds for the whole process and is not undone.
  signal(SIGPIPE, SIG_IGN);
  std::size_t inputDone = 0;
  int inFd = inPipe[1];
  if (input.empty()) {
    close(inFd);
    inFd = -1;
  } else {
    // A blocking write of a large input could deadlock: the child stuck on a full output pipe,
    // this process stuck on the full input pipe.
    fcntl(inFd, F_SETFL, O_NONBLOCK);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    // poll skips negative descriptors, so a finished stream drops out while its slot keeps its
    // index.
    pollfd fds[3] = {{outOpen ? outPipe[0] : -1, POLLIN, 0},
                     {errOpen ? errPipe[0] : -1, POLLIN, 0},
                     {inFd, POLLOUT, 0}};
    if (poll(fds, 3, static_cast<int>(left.count())) < 0) continue;
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(got));
      } else {
        (i == 0 ? outOpen : errOpen) = false;
      }
    }
    if (inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t put = write(inFd, input.data() + inputDone, input.size() - inputDone);
      if (put > 0) inputDone += static_cast<std::size_t>(put);
      // Closing after the last byte gives the child its end of input; a partial write goes on from
      // inputDone in a later round.
      if (put < 0 || inputDone == input.size()) {
        close(inFd);
        inFd = -1;
      }
    }
  }
  if (inFd >= 0) close(inFd);
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // Exit code 3 stays 3; a child killed at the deadline by SIGKILL (9) gives 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A final line end adds no empty line: "a\nb\n" gives two lines, "a\n\nb" three.
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(dir) / name;
    if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The condition is tested before the clock, so it is tried at least once even with a timeout of
  // 0.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace vantotest
