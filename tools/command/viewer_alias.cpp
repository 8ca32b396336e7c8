// VOXIM16.EXE and VOXIMV3.EXE over view16 and voxiw.
#include "tools/command/viewer_alias.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>

#include "platform/console/console.h"
#include "platform/dos/dos_exec.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_keyboard.h"
#include "platform/dos/run_time.h"

namespace command {
namespace {

// The sibling program `name` beside this one, or "" when it is not there.
std::string Sibling(const char* name) {
  const std::string directory = pc98::OwnProgramDirectory();
  if (directory.empty()) return {};
  const std::string path = directory + "/" + name;
  return access(path.c_str(), X_OK) == 0 ? path : std::string();
}

// Finds `sibling` and runs it on the first file; `ran` tells whether it ran.
int RunSibling(const char* self, const char* sibling, const ViewerCall& call, bool& ran) {
  ran = false;
  const std::string path = Sibling(sibling);
  if (path.empty()) {
    std::printf("%s: %s is not installed beside it\n", self, sibling);
    return 1;
  }
  std::vector<std::string> words{path};
  if (!call.files.empty()) words.push_back(call.files.front());
  std::fflush(nullptr);
  const pc98::HostRunResult run = pc98::RunHostProgram(path, words);
  if (run.startError != 0) {
    std::printf("%s: cannot start %s\n", self, path.c_str());
    return 1;
  }
  ran = true;
  return run.exitCode;
}

}  // namespace

ViewerCall ParseViewerCall(const std::vector<std::string>& arguments) {
  ViewerCall call;
  for (const std::string& argument : arguments) {
    const bool option = argument.size() == 2 && (argument[0] == '-' || argument[0] == '/');
    const char letter =
        option ? static_cast<char>(std::tolower(static_cast<unsigned char>(argument[1]))) : 0;
    if (letter == 'k') {
      call.keyWait = true;
    } else if (letter == 'm') {
      call.optionM = true;
    } else if (letter == 'f') {
      call.optionF = true;
    } else {
      call.files.push_back(argument);
    }
  }
  return call;
}

int RunVoxim16(const std::vector<std::string>& arguments) {
  const ViewerCall call = ParseViewerCall(arguments);
  bool ran = false;
  const int shown = RunSibling("voxim16", "view16", call, ran);
  if (!ran || !call.keyWait) return shown;
  pc98::Console& console = pc98::Console::Standard();
  pc98::DosKeyboard keyboard(stdin, console);
  return pc98::RunDosProgram(console, [&] {
    console.Write("Push any key");
    keyboard.ReadKey();
    console.WriteLine();
    return shown;
  });
}

int RunVoximV3(const std::vector<std::string>& arguments) {
  bool ran = false;
  ViewerCall call = ParseViewerCall(arguments);
  // The Windows viewer opens host files: a DOS name (an alias, another letter case) is
  // handed on as the host file it stands for.
  if (!call.files.empty()) {
    std::string hostPath;
    if (pc98::ResolveDosPath(call.files.front(), hostPath) == pc98::DosError::None) {
      call.files.front() = hostPath;
    }
    // A name beginning with "-" could be taken for one of Qt's options ("-style...").
    if (!call.files.front().empty() && call.files.front().front() == '-') {
      call.files.front().insert(0, "./");
    }
  }
  return RunSibling("voximv3", "voxiw", call, ran);
}

}  // namespace command
