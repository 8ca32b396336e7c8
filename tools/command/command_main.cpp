// pc98-command /C PROGRAM [ARGUMENTS...]: the suite's stand-in for COMSPEC.
#include <string>
#include <vector>

#include "tools/command/command_interpreter.h"

int main(int argc, char** argv) {
  return command::RunCommandInterpreter(std::vector<std::string>(argv + 1, argv + argc));
}
