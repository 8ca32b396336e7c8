// The argument and environment vectors of a program to start, as posix_spawn takes them:
// shared by the sandbox's runs and the programs left running in the background.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantotest {

class SpawnVectors {
 public:
  // `program` (argument 0) and its `args`; this process's environment with `changes` made,
  // a value of nullopt removing the variable.
  SpawnVectors(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::optional<std::string>>& changes);
  SpawnVectors(const SpawnVectors&) = delete;
  SpawnVectors& operator=(const SpawnVectors&) = delete;

  char* const* Argv() const { return argv_.data(); }
  char* const* Envp() const { return envp_.data(); }

 private:
  std::vector<std::string> argText_, envText_;
  std::vector<char*> argv_, envp_;
};

}  // namespace vantotest
