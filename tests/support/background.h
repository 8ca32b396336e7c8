// A program of the build left running while a test or benchmark goes on.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantotest {

// Killed at the latest when this goes.
class Background {
 public:
  Background() = default;
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  ~Background();

  // How the program is started beyond its arguments, environment and log.
  struct Options {
    int descriptor3 = -1;                      // a descriptor of this process, given to it as its 3
    bool ownProcessGroup = false;              // it and its children signalled as one group
    std::filesystem::path workingDirectory{};  // where it runs; empty: where this process is
  };

  // Starts `program` with `args`. Standard input is /dev/null; standard output and error
  // go to `log`; `env` replaces or (with a value of nullopt) removes variables of this
  // process's environment.
  bool Start(const std::string& program, const std::vector<std::string>& args,
             const std::map<std::string, std::optional<std::string>>& env,
             const std::filesystem::path& log, const Options& options);
  bool Start(const std::string& program, const std::vector<std::string>& args,
             const std::map<std::string, std::optional<std::string>>& env,
             const std::filesystem::path& log) {
    return Start(program, args, env, log, Options{});
  }

  pid_t Pid() const { return pid_; }

  // Whether the program has ended; its exit code (128 + signal) goes to `code`.
  bool Ended(int& code);

  // Sends `signal` and waits up to `timeoutMs` for the end; the exit code, or -1.
  int Stop(int signal, int timeoutMs);

 private:
  void Signal(int signal) const;

  pid_t pid_ = 0;
  bool group_ = false;
};

}  // namespace vantotest
