// What a DOS program of the suite runs on: the shared machine, the console and DOS
// memory, set up once at start and handed to the program's top-level sequence.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/dos/dos_memory.h"
#include "platform/machine/graphics_board.h"
#include "platform/machine/machine_file.h"

namespace pc98 {

struct DosMachine {
  Console& console;
  GraphicsBoard& graphics;
  DosMemory& memory;
  std::vector<std::string> arguments;  // the command line without the program name
};

// Whether the command line asks for help ("--help" or "-h" as the first argument) or the
// version ("--version"); the help text (StandardHelp of `about` and `exitCodes`) or the
// version line has then been written to standard output. The old programs had no such
// options, so a file of that name is the only thing they shadow ("./--version" still
// names it).
bool PrintedHelp(const char* name, int argc, char** argv, const char* about, const char* exitCodes);

// Opens the machine file and DOS memory from the environment, runs `program` on them and
// returns its exit code. A platform that cannot start (a foreign machine file, a bad
// setting) gives one line on standard error naming `name`, and exit code 1.
// For a program that draws (view16, the ramp tools), `drawing` says so: when it ends with
// exit code 0 (drawn), no monitor shows the machine and standard error is a terminal, one
// line there says where the picture went and how to see it. Standard output stays the
// program's own.
int RunDosMain(const char* name, int argc, char** argv,
               const std::function<int(DosMachine&)>& program, bool drawing = false);

}  // namespace pc98
