// /C PROGRAM ARGUMENTS...: lookup, start by argument vector, wait.
#include "tools/command/command_interpreter.h"

#include <cstdio>

#include "platform/dos/dos_exec.h"
#include "platform/suite_version.h"
#include "tools/command/program_search.h"

namespace command {
namespace {

constexpr const char* kAbout =
    "Usage: pc98-command /C PROGRAM [ARGUMENTS...]\n"
    "The suite's command interpreter, started as COMSPEC: runs PROGRAM with ARGUMENTS,\n"
    "without a shell, and waits for it. PROGRAM is found beside pc98-command, then on PATH,\n"
    "without regard to letter case; \".EXE\" may be left off.\n"
    "\n";
constexpr const char* kExitCodes =
    "  the program's; 1 and \"Bad command or file name\" when it is not found.";

// Only the first two characters are compared, so "/CPROGRAM" passes as well as a bare "/C". The
// length test must come first to keep word[1] inside the word.
bool IsRunSwitch(const std::string& word) {
  return word.size() >= 2 && word[0] == '/' && (word[1] == 'C' || word[1] == 'c');
}

}  // namespace

int RunCommandInterpreter(const std::vector<std::string>& arguments) {
  // Help and version count only as the first word; after /C they are passed on to the program.
  if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
    std::puts(pc98::StandardHelp(kAbout, kExitCodes).c_str());
    return 0;
  }
  if (!arguments.empty() && arguments[0] == "--version") {
    pc98::PrintVersion("pc98-command");
    return 0;
  }
  if (arguments.empty() || !IsRunSwitch(arguments[0])) {
    std::fprintf(stderr, "pc98-command: only \"/C PROGRAM [ARGUMENTS...]\" is understood\n");
    return 1;
  }
  // "/C PROGRAM ..." and, as COMMAND.COM takes it too, "/CPROGRAM ...".
  std::size_t next = 1;
  // IsRunSwitch has assured two characters, so substr(2) cannot throw; a bare "/C" yields an empty
  // string.
  std::string program = arguments[0].substr(2);
  // For {"/C", "FOO", "X"} this takes "FOO" and moves next to 2; for {"/CFOO", "X"} next stays 1.
  // Either way "X" is the first argument.
  if (program.empty() && next < arguments.size()) program = arguments[next++];

  const std::string path = FindProgram(program, ProgramDirectories());
  if (path.empty()) {
    std::puts(kBadCommandLine);
    return 1;
  }
  // The path found becomes word 0, and the arguments stay separate elements, so one containing
  // spaces is not split here.
  std::vector<std::string> words{path};
  words.insert(words.end(), arguments.begin() + static_cast<std::ptrdiff_t>(next), arguments.end());
  // Flushes every open output stream, so text buffered here comes out before the program's own.
  std::fflush(nullptr);
  const pc98::HostRunResult run = pc98::RunHostProgram(path, words);
  if (run.startError != 0) {
    std::puts(kBadCommandLine);
    return 1;
  }
  return run.exitCode;
}

}  // namespace command
