// This process's environment read from environ, changed, and laid out as NAME=VALUE lines.
#include "tests/support/spawn_vectors.h"

#include <cstring>

// Merges the requested changes into a copy of this process's environment, then builds the
// null-terminated pointer arrays over strings the object owns. The arrays are valid only while the
// object lives.
extern char** environ;

namespace vantotest {

SpawnVectors::SpawnVectors(const std::string& program, const std::vector<std::string>& args,
                           const std::map<std::string, std::optional<std::string>>& changes) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (eq != nullptr) env[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
  }
  for (const auto& [name, value] : changes) {
    if (value) {
      env[name] = *value;
    } else {
      env.erase(name);
    }
  }
  for (const auto& [name, value] : env)
    envText_.push_back(name + "=" + value);
  argText_.push_back(program);
  argText_.insert(argText_.end(), args.begin(), args.end());
  // Pointers are taken once both text vectors are complete, since a later push_back could move the
  // strings and leave them dangling.
  for (std::string& text : envText_)
    envp_.push_back(text.data());
  envp_.push_back(nullptr);
  for (std::string& text : argText_)
    argv_.push_back(text.data());
  argv_.push_back(nullptr);
}

}  // namespace vantotest
