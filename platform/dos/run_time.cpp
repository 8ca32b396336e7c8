// Run-time errors and program exit.
#include "platform/dos/run_time.h"

#include <cstdio>
#include <string_view>

#include "platform/console/console.h"

namespace pc98 {
namespace {

// A stable code position for the place that raised an error: the segment is derived from
// the source file's own name and the offset from the routine's name, so that each raising
// routine reads differently. Neither the folders above the file nor the line counts, so a
// program reports the same position wherever its source was built and however the lines
// around the raising place are edited.
unsigned NameHash(const char* text) {
  unsigned hash = 0;
  for (const char* c = text; *c != '\0'; ++c)
    hash = hash * 31u + static_cast<unsigned char>(*c);
  return hash;
}

std::string CodePosition(const char* file, const char* function) {
  const char* name = file;
  for (const char* c = file; *c != '\0'; ++c)
    if (*c == '/') name = c + 1;
  const unsigned segment = 0x1000u + (NameHash(name) & 0x0FFFu);
  const unsigned offset = (NameHash(function) * 4u) & 0xFFFFu;
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", segment, offset);
  return text;
}

}  // namespace

void RaiseRuntimeError(int code, const char* file, const char* function) {
  throw RuntimeError(code, CodePosition(file, function));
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
