// Command line of the machine tool and its commands.
#include "tools/pc98/commands.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "machine/frame.h"
#include "machine/machine_file.h"
#include "tools/pc98/png_screen.h"

namespace pc98tool {
namespace {

constexpr const char* kUsage =
    "usage: pc98 COMMAND [ARGS]\n"
    "\n"
    "The machine tool of the emulated PC-9801. It works on the machine file named by\n"
    "VANTO_MACHINE (default: a per-user file under $XDG_RUNTIME_DIR or the temporary\n"
    "directory), which is created in the power-on state when missing.\n"
    "\n"
    "commands:\n"
    "  shot OUT.png   write the display page as a 640x400 indexed PNG\n"
    "  load IN.png    load a 640x400 indexed PNG into page 0 and the palette\n"
    "  reset          put the machine into its power-on state\n"
    "\n"
    "Run 'pc98 COMMAND --help' for the details of a command.\n";

struct Command {
  const char* name;
  const char* operand;  // nullptr: the command takes no operand
  const char* help;
  int (*runWithOperand)(const std::string&);
  int (*run)();
};

const Command kCommands[] = {
    {"shot", "OUT.png",
     "usage: pc98 shot OUT.png\n"
     "\n"
     "Writes the display page as a 640x400 8-bit indexed PNG: each pixel's value is its\n"
     "colour index 0-15, and the 16 palette entries are the analog palette's levels times\n"
     "17. OUT.png is replaced only once it is completely written. Prints OUT.png.\n",
     Shot, nullptr},
    {"load", "IN.png",
     "usage: pc98 load IN.png\n"
     "\n"
     "Loads a 640x400 indexed-colour PNG (bit depth 1, 2, 4 or 8, at most 16 palette\n"
     "entries) into all four planes of page 0, and its palette into the analog palette\n"
     "(8-bit value v becomes level (v + 8) / 17; entries beyond the PNG's palette keep\n"
     "their levels). Display page and draw page become 0. Any other file is refused and\n"
     "the machine is left as it was.\n",
     Load, nullptr},
    {"reset", nullptr,
     "usage: pc98 reset\n"
     "\n"
     "Puts the machine into its power-on state: graphics off, both pages 0, display and\n"
     "draw page 0, the default palette. A running monitor stays attached.\n",
     nullptr, Reset},
};

bool IsHelp(std::string_view arg) {
  return arg == "--help" || arg == "-h";
}

int Error(const std::string& message) {
  std::fprintf(stderr, "pc98: %s\n", message.c_str());
  return 1;
}

bool OpenMachine(pc98::MachineFile& machine) {
  std::string error;
  if (machine.Open(pc98::MachineFilePath(), error)) return true;
  Error(error);
  return false;
}

int RunCommand(const Command& command, const std::vector<std::string_view>& args) {
  std::vector<std::string_view> operands;
  bool optionsEnded = false;
  for (const std::string_view arg : args) {
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && IsHelp(arg)) {
      std::fputs(command.help, stdout);
      return 0;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      return Error(std::string(command.name) + ": unknown option " + std::string(arg) +
                   " (see pc98 " + command.name + " --help)");
    } else {
      operands.push_back(arg);
    }
  }
  if (command.operand == nullptr) {
    if (!operands.empty()) {
      return Error(std::string(command.name) + " takes no arguments (see pc98 " + command.name +
                   " --help)");
    }
    return command.run();
  }
  if (operands.size() != 1) {
    return Error(std::string(command.name) + " needs exactly one argument, " + command.operand +
                 " (see pc98 " + command.name + " --help)");
  }
  return command.runWithOperand(std::string(operands[0]));
}

}  // namespace

int Shot(const std::string& outPath) {
  pc98::MachineFile machine;
  if (!OpenMachine(machine)) return 1;
  const pc98::MachineState& state = machine.State();
  const pc98::IndexedFrame frame = pc98::ReadDisplayFrame(state);
  std::string error;
  if (!WriteIndexedPng(outPath, frame, pc98::PaletteToRgb8(state.palette), error)) {
    return Error(error);
  }
  std::printf("%s\n", outPath.c_str());
  return 0;
}

int Load(const std::string& inPath) {
  // The whole picture is decoded and checked before the machine is touched.
  IndexedPng picture;
  std::string error;
  if (!ReadIndexedPng(inPath, picture, error)) return Error(error);

  pc98::MachineFile machine;
  if (!OpenMachine(machine)) return 1;
  pc98::MachineState& state = machine.State();
  pc98::WritePage(state.pages[0], picture.frame);
  for (std::size_t index = 0; index < picture.palette.size(); ++index) {
    state.palette[index] = pc98::Rgb8ToLevels(picture.palette[index]);
  }
  state.displayPage = 0;
  state.drawPage = 0;
  state.generation = state.generation + 1;  // a monitor shows the new picture
  return 0;
}

int Reset() {
  pc98::MachineFile machine;
  if (!OpenMachine(machine)) return 1;
  pc98::MachineState& state = machine.State();
  // The monitor's link to the machine is not part of the machine: a monitor that runs keeps
  // serving as its screen and mouse, and sees the change through the generation.
  const std::uint32_t generation = state.generation;
  const std::int32_t monitorPid = state.monitorPid;
  const std::uint32_t monitorBeat = state.monitorBeat;
  const std::int16_t pointerX = state.pointerX, pointerY = state.pointerY;
  const std::uint16_t pointerButtons = state.pointerButtons;
  const std::uint32_t pointerPresses = state.pointerPresses;
  pc98::PowerOn(state);
  state.generation = generation + 1;
  state.monitorPid = monitorPid;
  state.monitorBeat = monitorBeat;
  state.pointerX = pointerX;
  state.pointerY = pointerY;
  state.pointerButtons = pointerButtons;
  state.pointerPresses = pointerPresses;
  return 0;
}

int RunPc98(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  const std::string_view name = argv[1];
  if (IsHelp(name)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const std::vector<std::string_view> args(argv + 2, argv + argc);
  for (const Command& command : kCommands) {
    if (name == command.name) return RunCommand(command, args);
  }
  std::fprintf(stderr, "pc98: unknown command: %s\n\n", argv[1]);
  std::fputs(kUsage, stderr);
  return 1;
}

}  // namespace pc98tool
