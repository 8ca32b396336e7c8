// Program lookup for the command interpreter.
#include "tools/command/program_search.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/dos/dos_exec.h"
#include "platform/dos/dos_file.h"

namespace command {
namespace {

// Turns a command word into the host path of a program to run. ProgramDirectories builds the
// search list that FindProgram takes; FindProgram expands the word into its name forms, then
// either resolves them as DOS paths or scans the listed directories in order. Nothing is cached,
// so each lookup reads the disk afresh, and an empty string means not found.
constexpr std::string_view kExeSuffix = ".EXE";

bool EqualWithoutCase(std::string_view a, std::string_view b) {
  // The size check comes first because the views need not end in a null: strncasecmp then stays
  // within both.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool EndsWithExe(std::string_view name) {
  // Strictly longer, so a bare ".EXE" does not count and taking the suffix off cannot leave an
  // empty name.
  return name.size() > kExeSuffix.size() &&
         EqualWithoutCase(name.substr(name.size() - kExeSuffix.size()), kExeSuffix);
}

// The names a command may be found under: as it is, and with ".EXE" added or taken off.
std::vector<std::string> NameForms(std::string_view command) {
  // The name as typed stays first, which FindProgram's path branch relies on: "view.exe" gives
  // "view.exe", "view"; "view" gives "view", "view.EXE".
  std::vector<std::string> forms{std::string(command)};
  if (EndsWithExe(command)) {
    forms.emplace_back(command.substr(0, command.size() - kExeSuffix.size()));
  } else {
    forms.push_back(std::string(command) + std::string(kExeSuffix));
  }
  return forms;
}

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string FindInDirectory(const std::string& directory, const std::vector<std::string>& forms) {
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return {};
  std::vector<std::string> matches;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    for (const std::string& form : forms) {
      if (EqualWithoutCase(name, form)) matches.emplace_back(name);
    }
  }
  closedir(dir);
  // readdir promises no order; sorting makes the choice repeatable, with "VIEW" ahead of "view".
  std::sort(matches.begin(), matches.end());
  // back() needs a non-empty name; opendir has already failed on an empty one.
  const std::string prefix = directory.back() == '/' ? directory : directory + "/";
  for (const std::string& name : matches) {
    if (IsExecutableFile(prefix + name)) return prefix + name;
  }
  return {};
}

}  // namespace

std::vector<std::string> ProgramDirectories() {
  std::vector<std::string> directories;
  if (std::string own = pc98::OwnProgramDirectory(); !own.empty()) {
    directories.push_back(std::move(own));
  }
  const char* path = std::getenv("PATH");
  std::string_view rest = path == nullptr ? std::string_view() : std::string_view(path);
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    if (!entry.empty() && entry.front() == '/') directories.emplace_back(entry);
    // Without a colon the entry was the whole rest, so the loop ends here.
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  return directories;
}

std::string FindProgram(std::string_view command, const std::vector<std::string>& directories) {
  if (command.empty()) return {};
  const std::vector<std::string> forms = NameForms(command);
  if (command.find_first_of("/\\") != std::string_view::npos) {
    for (const std::string& form : forms) {
      std::string hostPath;
      if (pc98::ResolveDosPath(form, hostPath) == pc98::DosError::None &&
          IsExecutableFile(hostPath)) {
        return hostPath;
      }
    }
    return {};
  }
  for (const std::string& directory : directories) {
    if (std::string found = FindInDirectory(directory, forms); !found.empty()) return found;
  }
  return {};
}

}  // namespace command
