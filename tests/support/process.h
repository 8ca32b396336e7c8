// Running the suite's real programs from tests: a temporary directory with its own machine
// file, standard input from a string, standard output and error captured, a time bound.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vantotest {

struct ProcessResult {
  int exitCode = -1;  // the exit code, or 128 + signal number
  bool timedOut = false;
  std::string out;  // standard output
  std::string err;  // standard error
};

// The build's directory of programs (view16, pc98, ...).
std::filesystem::path ProgramPath(const std::string& name);
// The source tree (samples, fixtures).
std::filesystem::path SourcePath(const std::string& relative);

// A fresh temporary directory, removed again at the end of the test. Programs run in it
// with VANTO_MACHINE naming a machine file inside it and VANTO_PAUSE=off.
class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::filesystem::path& Dir() const { return dir_; }
  std::filesystem::path MachinePath() const { return dir_ / "machine.pc98"; }
  std::filesystem::path Write(const std::string& name, const std::string& bytes) const;

  // Extra environment for every run; a value of "" with `unset` removes the variable.
  void SetEnv(const std::string& name, const std::string& value) { env_[name] = value; }
  void UnsetEnv(const std::string& name) { unset_.push_back(name); }

  // Runs `program` (a name of the build's programs or a path) with `args`, feeding `input`
  // (closed after it) and killing it after `timeoutMs`.
  ProcessResult Run(const std::string& program, const std::vector<std::string>& args,
                    const std::string& input = "", int timeoutMs = 20000) const;

 private:
  std::filesystem::path dir_;
  std::map<std::string, std::string> env_;
  std::vector<std::string> unset_;
};

std::string ReadFile(const std::filesystem::path& path);

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);

// The executable of that name on PATH; empty when there is none (the test then skips).
std::string FindOnPath(const std::string& name);

// Polls `done` every 20 ms until it holds or `timeoutMs` have passed; whether it held.
bool WaitFor(const std::function<bool()>& done, int timeoutMs);

}  // namespace vantotest
