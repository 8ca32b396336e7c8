// Run-time errors and program exit.
#include "platform/dos/run_time.h"

#include <cstdio>
#include <string_view>

#include "platform/console/console.h"

namespace pc98 {
namespace {

// A stable code position for a source location: the segment is derived from the source
// file's own name and the offset from the line, so that each raising place reads
// differently. Only the name counts, not the folders above it, so the same program
// reports the same position wherever its source tree was built.
std::string CodePosition(const char* file, int line) {
  const char* name = file;
  for (const char* c = file; *c != '\0'; ++c)
    if (*c == '/') name = c + 1;
  unsigned hash = 0;
  for (const char* c = name; *c != '\0'; ++c)
    hash = hash * 31u + static_cast<unsigned char>(*c);
  const unsigned segment = 0x1000u + (hash & 0x0FFFu);
  const unsigned offset = (static_cast<unsigned>(line) * 4u) & 0xFFFFu;
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", segment, offset);
  return text;
}

}  // namespace

void RaiseRuntimeError(int code, const char* file, int line) {
  throw RuntimeError(code, CodePosition(file, line));
}

void ExitProgram(int code) {
  throw ProgramExit(code);
}

int RunDosProgram(Console& console, const std::function<int()>& body) {
  int code = 0;
  try {
    code = body();
  } catch (const ProgramExit& exit) {
    code = exit.Code();
  } catch (const RuntimeError& error) {
    // On a line of its own, not after a prompt or a row of progress letters.
    console.EnsureLineStart();
    console.Write("Runtime error ");
    console.WriteNumber(error.Code());
    console.Write(" at ");
    console.Write(error.Position());
    console.WriteLine();
    code = error.Code();
  }
  console.Flush();
  return code;
}

}  // namespace pc98
