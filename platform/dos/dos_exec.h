// Starting programs as DOS function 4Bh, subfunction 0 does (a program with a command tail,
// waited for), and the environment as a DOS program reads it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_error.h"

namespace pc98 {

// The tail of a program's command line: a length byte, at most 126 bytes (CP932, as
// DosByteLength counts them) and a CR.
inline constexpr std::size_t kMaxCommandTailLength = 126;

// The suite's own command interpreter, which stands in when the host sets no COMSPEC.
inline constexpr std::string_view kCommandInterpreterName = "pc98-command";

// The directory that holds the running program; the suite's programs are kept side by
// side. Empty when it cannot be told.
std::string OwnProgramDirectory();

// An environment variable as a DOS program reads it: its text, empty when it is not set.
// COMSPEC, when the host leaves it unset or empty, names the suite's interpreter beside
// this program (empty if that is not there).
std::string ReadEnvironment(std::string_view name);

// The words of a command tail, split at spaces; runs of spaces separate like one, and
// leading and trailing spaces make no word.
std::vector<std::string> SplitCommandTail(std::string_view tail);

struct HostRunResult {
  int startError = 0;  // errno of a start that failed; 0 when the program ran
  int exitCode = -1;   // its exit code, or 128 + the number of the signal that ended it
};

// Runs the host program `path` with `arguments` (arguments[0] the program's name) and this
// environment, with no shell in between, and waits for it. While it runs, the interrupt and
// quit keys are the child's alone; a child ended by one of them ends this program by the
// same signal afterwards, as a shell does, so that Ctrl-C stops a whole chain of programs.
HostRunResult RunHostProgram(const std::string& path, const std::vector<std::string>& arguments);

struct ExecResult {
  DosError error = DosError::None;  // why the program did not start
  int exitCode = -1;                // when it ran: its exit code
};

// Function 4Bh/00h: the program named by the DOS path `program` (found as DosFile::Open
// finds files), given the words of `commandTail` as its arguments, waited for. Console
// output is flushed and the keyboard released before the start. A missing program is
// FileNotFound or PathNotFound; a directory, a file that may not be executed or a tail
// longer than 126 bytes is AccessDenied. The words reach the program in their UTF-8 form,
// as the DOS file services open them. A host path longer than DOS's 79 characters
// is used whole.
ExecResult ExecProgram(std::string_view program, std::string_view commandTail);

}  // namespace pc98
