// Command line of the machine tool and its commands.
#include "tools/pc98/commands.h"

#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "platform/console/text_layer.h"
#include "platform/dos/dos_exec.h"
#include "platform/host/output_file.h"
#include "platform/host/shown_name.h"
#include "platform/machine/frame.h"
#include "platform/machine/machine_file.h"
#include "platform/suite_version.h"
#include "tools/pc98/dos_dir.h"
#include "tools/pc98/page_png.h"
#include "tools/pc98/png_screen.h"
#include "tools/pc98/printout.h"
#include "tools/pc98/standard_stream.h"

namespace pc98tool {
namespace {

constexpr const char* kUsage =
    "Usage: pc98 [--help|--version] COMMAND [ARGS]\n"
    "The machine tool of the emulated PC-9801. It works on the machine file named by\n"
    "VANTO_MACHINE (default: a per-user file under $XDG_RUNTIME_DIR, else in\n"
    "~/.local/state/vanto), which is created in the power-on state when missing.\n"
    "\n"
    "Commands:\n"
    "  shot OUT.png   write the display page as a 640x400 indexed PNG\n"
    "  shot --with-text OUT.png\n"
    "                 write what the monitor shows: the page with the text screen over it\n"
    "  text           print the text screen as 25 lines of UTF-8\n"
    "  load IN.png    load a 640x400 indexed PNG into page 0 and the palette\n"
    "  reset          put the machine into its power-on state\n"
    "  monitor        a desktop window showing the display page live (pc98-monitor)\n"
    "  printout IN.prn OUT.png\n"
    "                 render a captured printer byte stream as the printed page\n"
    "  dir [PATTERN]  list a directory as the DOS programs see it: DOS and host names\n"
    "A file name of - is standard input (IN) or standard output (OUT).\n"
    "\n"
    "Options:\n"
    "  -h, --help     this text; 'pc98 COMMAND --help' for the details of a command\n"
    "      --version  the version\n"
    "\n"
    "Exit codes:\n"
    "  0 done, 1 failed (one line on standard error), 2 wrong usage.\n";

struct Command {
  const char* name;
  const char* operands;  // as the usage names them; nullptr: the command takes none
  int operandCount;
  const char* help;
  int (*run)(const std::vector<std::string>& operands);
};

const Command kCommands[] = {
    {"shot", "OUT.png", 1,
     "Usage: pc98 shot [--with-text] OUT.png\n"
     "Writes the display page as a 640x400 8-bit indexed PNG: each pixel's value is its\n"
     "colour index 0-15, and the 16 palette entries are the analog palette's levels times\n"
     "17. OUT.png is replaced only once it is completely written. Prints OUT.png; OUT.png\n"
     "of - writes the PNG to standard output instead.\n"
     "With --with-text it writes what the monitor shows instead: the page with the text\n"
     "screen over it, as a 640x400 RGB PNG (drawn by pc98-monitor without a window).\n",
     [](const std::vector<std::string>& operands) { return Shot(operands[0]); }},
    {"load", "IN.png", 1,
     "Usage: pc98 load IN.png\n"
     "Loads a 640x400 indexed-colour PNG (bit depth 1, 2, 4 or 8, at most 16 palette\n"
     "entries) into all four planes of page 0, and its palette into the analog palette\n"
     "(8-bit value v becomes level (v + 8) / 17; entries beyond the PNG's palette keep\n"
     "their levels). Display page and draw page become 0. Any other file is refused and\n"
     "the machine is left as it was. IN.png of - is read from standard input.\n",
     [](const std::vector<std::string>& operands) { return Load(InputPath(operands[0])); }},
    {"text", nullptr, 0,
     "Usage: pc98 text\n"
     "Prints the text screen that lies over the graphics as 25 lines of UTF-8, one per\n"
     "row of 80 cells, trailing blanks dropped. Double-width characters take two cells.\n",
     [](const std::vector<std::string>&) { return Text(); }},
    {"reset", nullptr, 0,
     "Usage: pc98 reset\n"
     "Puts the machine into its power-on state: graphics off, both pages 0, display and\n"
     "draw page 0, the default palette, the text screen cleared. A running monitor stays\n"
     "attached. A machine file of the right size whose header is damaged is repaired this\n"
     "way.\n",
     [](const std::vector<std::string>&) { return Reset(); }},
    {"printout", "IN.prn OUT.png", 2,
     "Usage: pc98 printout IN.prn OUT.png\n"
     "Prints IN.prn, a byte stream captured from the printer port (VANTO_PRINTER), on a\n"
     "virtual colour dot printer and writes the page as an 8-bit indexed PNG 1280 dots\n"
     "wide and 1200 rows long (longer when the stream has more than 50 lines), one pixel\n"
     "per dot. A pixel's value is its colour code: bit 0 blue, bit 1 red, bit 2 green.\n"
     "The paper starts white (7) and each dot ANDs it with its ink (6 yellow, 3 magenta,\n"
     "5 cyan, 0 black), so inks mix as on paper. The page begins at the line of the first\n"
     "bit image. A stream with anything the printer does not understand is refused,\n"
     "naming the byte offset. A stream cut off inside a command (a capture of an\n"
     "interrupted print) is printed up to the cut; then OUT.png shows that part, the\n"
     "message says where the stream ended, and the exit code is 1. OUT.png is replaced\n"
     "only once it is completely written.\n"
     "Prints OUT.png. IN.prn of - is read from standard input; OUT.png of - writes the PNG\n"
     "to standard output instead.\n",
     [](const std::vector<std::string>& operands) { return Printout(operands[0], operands[1]); }},
};

constexpr const char* kMonitorHelp =
    "Usage: pc98 monitor [--machine PATH]\n"
    "Runs pc98-monitor in place of this process, with the arguments that follow: a desktop\n"
    "window that shows the machine's display page live and serves as its mouse.\n"
    "pc98-monitor is taken from the directory of pc98, else from PATH.\n";

// A stream of a few pages is well under a megabyte a page; a larger file is no capture.
constexpr std::uintmax_t kMaxStreamBytes = 64u << 20;

bool IsHelp(std::string_view arg) {
  return arg == "--help" || arg == "-h";
}

// Every message is one line: control characters of names in it are shown escaped.
int Error(const std::string& message) {
  std::fprintf(stderr, "pc98: %s\n", host::ShownName(message).c_str());
  return 1;
}

bool OpenMachine(pc98::MachineFile& machine, pc98::MachineUse use) {
  const host::Status opened = machine.Open(pc98::MachineFilePath(), use);
  if (!opened) Error(opened.Message());
  return opened.Ok();
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "pc98: %s\n", host::ShownName(message).c_str());
  return 2;
}

// The option a getopt_long error is about, as it was written ("--bogus", "-x").
std::string FailedOption(char** argv) {
  if (optopt != 0) return std::string("-") + static_cast<char>(optopt);
  const std::string arg = argv[optind - 1];
  return arg.substr(0, arg.find('='));
}

// `argv[0]` is the command's name; the command's options may come anywhere among its
// operands, and "--" ends them.
int RunCommand(const Command& command, int argc, char** argv) {
  static const option kOptions[] = {
      {"help", no_argument, nullptr, 'h'},
      {"with-text", no_argument, nullptr, 'w'},
      {nullptr, 0, nullptr, 0},
  };
  const std::string see = std::string(" (see pc98 ") + command.name + " --help)";
  const bool isShot = std::string_view(command.name) == "shot";
  bool withText = false;
  opterr = 0;
  optind = 0;
  for (int code; (code = getopt_long(argc, argv, ":h", kOptions, nullptr)) != -1;) {
    if (code == 'h') {
      std::fputs(command.help, stdout);
      return 0;
    }
    if (code == 'w' && isShot) {
      withText = true;
      continue;
    }
    return UsageError(std::string(command.name) + ": unknown option " + FailedOption(argv) + see);
  }
  const std::vector<std::string> operands(argv + optind, argv + argc);
  if (command.operandCount == 0 && !operands.empty()) {
    return UsageError(std::string(command.name) + " takes no arguments" + see);
  }
  if (operands.size() != static_cast<std::size_t>(command.operandCount)) {
    return UsageError(std::string(command.name) + " needs " +
                      (command.operandCount == 1 ? "exactly one argument, " : "the arguments ") +
                      command.operands + see);
  }
  if (withText) return ShotWithText(operands[0]);
  return command.run(operands);
}

bool IsExecutableFile(const std::filesystem::path& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// pc98-monitor beside this program, else the first on PATH; empty when there is none.
std::string FindMonitorProgram() {
  constexpr const char* kMonitorProgram = "pc98-monitor";
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path sibling = self.parent_path() / kMonitorProgram;
    if (IsExecutableFile(sibling)) return sibling.string();
  }
  const char* path = std::getenv("PATH");
  std::stringstream directories(path != nullptr ? path : "");
  std::string directory;
  while (std::getline(directories, directory, ':')) {
    // An empty entry names the current directory; no program is taken from there.
    if (directory.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(directory) / kMonitorProgram;
    if (IsExecutableFile(candidate)) return candidate.string();
  }
  return {};
}

// The whole of a file, refused when it is a directory, unreadable or too large.
host::Result<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
  const auto refuse = [&](const std::string& reason) {
    return host::Refuse(host::ShownName(path) + ": " + reason);
  };
  // Opened without blocking so that a FIFO with no writer cannot hang the open: it reads as
  // an empty file. Reads block as usual from here on.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = fd < 0 ? nullptr : fdopen(fd, "rb");
  if (file == nullptr) {
    const int error = errno;
    if (fd >= 0) close(fd);
    return refuse(std::strerror(error));
  }
  struct FileCloser {
    std::FILE* file;
    ~FileCloser() { std::fclose(file); }
  } closer{file};
  struct stat info {};
  if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) return refuse("is a directory");
  std::vector<std::uint8_t> bytes;
  std::uint8_t block[65536];
  for (;;) {
    const std::size_t got = std::fread(block, 1, sizeof block, file);
    bytes.insert(bytes.end(), block, block + got);
    if (bytes.size() > kMaxStreamBytes) {
      return refuse("larger than " + std::to_string(kMaxStreamBytes >> 20) +
                    " MiB, not a captured page");
    }
    if (got < sizeof block) {
      if (std::ferror(file)) return refuse(std::strerror(errno));
      return bytes;
    }
  }
}

}  // namespace

int Shot(const std::string& outPath) {
  // The screen is copied while the machine is held, and the machine let go before the PNG
  // is written, which may wait for a FIFO's reader.
  pc98::IndexedFrame frame;
  pc98::Rgb8Palette palette;
  {
    pc98::MachineFile machine;
    if (!OpenMachine(machine, pc98::MachineUse::Look)) return 1;
    frame = pc98::ReadDisplayFrame(machine.State());
    palette = pc98::PaletteToRgb8(machine.State().palette);
  }
  const host::Status written = outPath == kStandardStream
                                   ? ToStandardOutput(WriteIndexedPng(stdout, frame, palette))
                                   : WriteIndexedPng(outPath, frame, palette);
  if (!written) return Error(written.Message());
  if (outPath != kStandardStream) std::printf("%s\n", outPath.c_str());
  return 0;
}

int ShotWithText(const std::string& outPath) {
  // The monitor's own drawing makes the picture, so that it is exactly what the monitor
  // shows; the machine file is opened first for its messages.
  {
    pc98::MachineFile machine;
    if (!OpenMachine(machine, pc98::MachineUse::Look)) return 1;
  }
  const std::string program = FindMonitorProgram();
  if (program.empty()) return Error("shot: pc98-monitor not found beside pc98 or on PATH");
  // "-" reaches the monitor as it is: it writes the PNG to its standard output, which is
  // this program's.
  std::fflush(nullptr);
  const pc98::HostRunResult run = pc98::RunHostProgram(
      program, {program, "--machine", pc98::MachineFilePath(), "--shot-with-text", outPath});
  if (run.startError != 0) {
    return Error("shot: cannot start " + program + ": " + std::strerror(run.startError));
  }
  // pc98-monitor itself ends with 0 or 1 (after its message); a code past 128 is a signal.
  if (run.exitCode > 128) {
    const int signal = run.exitCode - 128;
    return Error("shot: pc98-monitor was ended by signal " + std::to_string(signal) + " (" +
                 strsignal(signal) + ")");
  }
  if (run.exitCode != 0) return 1;  // it said why
  if (outPath != kStandardStream) std::printf("%s\n", outPath.c_str());
  return 0;
}

int Text() {
  pc98::MachineFile machine;
  if (!OpenMachine(machine, pc98::MachineUse::Look)) return 1;
  std::string lines;
  for (int row = 0; row < pc98::kTextRows; ++row) {
    lines += pc98::TextRowUtf8(machine.State().text, row);
    lines += '\n';
  }
  std::fwrite(lines.data(), 1, lines.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : Error("text: cannot write standard output");
}

int Load(const std::string& inPath) {
  // The whole picture is decoded and checked before the machine is touched.
  const host::Result<IndexedPng> read = ReadIndexedPng(inPath);
  if (!read) return Error(read.Message());
  const IndexedPng& picture = *read;

  pc98::MachineFile machine;
  if (!OpenMachine(machine, pc98::MachineUse::Draw)) return 1;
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
  if (!OpenMachine(machine, pc98::MachineUse::Repair)) return 1;
  pc98::MachineState& state = machine.State();
  // The monitor's link to the machine is not part of the machine: a monitor that runs keeps
  // serving as its screen and mouse, and sees the change through the generation.
  const std::uint32_t generation = state.generation;
  const std::int32_t monitorPid = state.monitorPid;
  const std::uint32_t monitorBeat = state.monitorBeat;
  const std::int16_t pointerX = state.pointerX, pointerY = state.pointerY;
  const std::uint16_t pointerButtons = state.pointerButtons;
  const std::uint32_t pointerPresses = state.pointerPresses;
  const std::uint32_t pointerGeneration = state.pointerGeneration;
  const std::uint32_t mouseOpens = state.mouseOpens;
  const std::uint64_t monitorBeatMs = state.monitorBeatMs;
  pc98::PowerOn(state);
  state.generation = generation + 1;
  state.monitorPid = monitorPid;
  state.monitorBeat = monitorBeat;
  state.pointerX = pointerX;
  state.pointerY = pointerY;
  state.pointerButtons = pointerButtons;
  state.pointerPresses = pointerPresses;
  state.pointerGeneration = pointerGeneration;
  state.mouseOpens = mouseOpens;
  state.monitorBeatMs = monitorBeatMs;
  return 0;
}

int Printout(const std::string& inPath, const std::string& outPath) {
  const host::Result<std::vector<std::uint8_t>> stream = ReadWholeFile(InputPath(inPath));
  if (!stream) return Error(stream.Message());
  PrintedPage page;
  const host::Result<PrintedStream> printed = RenderPrinterStream(*stream, page);
  if (!printed) return Error(host::ShownName(inPath) + ": " + printed.Message());
  const host::Status written = outPath == kStandardStream
                                   ? ToStandardOutput(WritePagePng(stdout, page))
                                   : WritePagePng(outPath, page);
  if (!written) return Error(written.Message());
  if (!printed->complete) {
    // The page as far as the printer got: written, and the run still a failure.
    return Error(host::ShownName(inPath) + ": " + printed->ending + "; " +
                 (outPath == kStandardStream ? std::string("the PNG") : host::ShownName(outPath)) +
                 " shows the part that was printed");
  }
  if (outPath != kStandardStream) std::printf("%s\n", outPath.c_str());
  return 0;
}

int Monitor(const std::vector<std::string_view>& args) {
  if (!args.empty() && IsHelp(args[0])) {
    std::fputs(kMonitorHelp, stdout);
    return 0;
  }
  const std::string program = FindMonitorProgram();
  if (program.empty()) {
    return Error("monitor: pc98-monitor not found beside pc98 or on PATH");
  }
  // The arguments go to the program as they are, with no shell in between.
  std::vector<std::string> argText{program};
  argText.insert(argText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& text : argText)
    argv.push_back(text.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  execv(program.c_str(), argv.data());
  return Error("monitor: cannot start " + program + ": " + std::strerror(errno));
}

int RunPc98(int argc, char** argv) {
  // An output interrupted by SIGINT, SIGTERM or SIGHUP leaves no temporary behind.
  host::RemoveTemporariesOnSignal();
  host::FailWritesPastTheSizeLimit();
  static const option kOptions[] = {
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  // "+": the options end at the command; what follows is the command's.
  opterr = 0;
  optind = 0;
  for (int code; (code = getopt_long(argc, argv, "+:h", kOptions, nullptr)) != -1;) {
    if (code == 'h') {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (code == 'V') {
      pc98::PrintVersion("pc98");
      return 0;
    }
    return UsageError("unknown option " + FailedOption(argv) + " (see pc98 --help)");
  }
  if (optind >= argc) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string_view name = argv[optind];
  const int commandArgc = argc - optind;
  char** commandArgv = argv + optind;
  const std::vector<std::string_view> args(commandArgv + 1, commandArgv + commandArgc);
  if (name == "monitor") return Monitor(args);
  if (name == "dir") return Dir(args);
  for (const Command& command : kCommands) {
    if (name == command.name) return RunCommand(command, commandArgc, commandArgv);
  }
  return UsageError("unknown command " + std::string(name) + " (see pc98 --help)");
}

}  // namespace pc98tool
