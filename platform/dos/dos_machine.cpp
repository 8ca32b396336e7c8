// Start-up of a DOS program on the emulated machine.
#include "platform/dos/dos_machine.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/console/machine_keyboard.h"
#include "platform/dos/run_time.h"
#include "platform/host/output_file.h"
#include "platform/host/shown_name.h"
#include "platform/machine/monitor_launch.h"
#include "platform/suite_version.h"
#include "platform/switch_setting.h"

namespace pc98 {

bool PrintedHelp(const char* name, int argc, char** argv, const char* about,
                 const char* exitCodes) {
  return PrintedHelpOrVersion(name, argc, argv, StandardHelp(about, exitCodes).c_str());
}

int RunDosMain(const char* name, int argc, char** argv,
               const std::function<int(DosMachine&)>& program, bool drawing) {
  // Standard input is read byte by byte, so that what one program does not read is left
  // for the programs it starts (the menu's keys after Return belong to the viewers).
  std::setvbuf(stdin, nullptr, _IONBF, 0);
  // A write past a file-size limit (the printer's file) fails with a message, as a full
  // disk does.
  host::FailWritesPastTheSizeLimit();
  std::string error;
  std::uint32_t freeParagraphs = 0;
  if (!DosMemory::FreeFromEnvironment(freeParagraphs, error)) {
    std::fprintf(stderr, "%s: %s\n", name, error.c_str());
    return 1;
  }
  for (const char* setting : kSwitchSettings) {
    if (!CheckSwitchSetting(setting, error)) {
      std::fprintf(stderr, "%s: %s\n", name, error.c_str());
      return 1;
    }
  }
  MachineFile machineFile;
  if (const host::Status opened = machineFile.Open(MachineFilePath(), MachineUse::Draw); !opened) {
    std::fprintf(stderr, "%s: %s\n", name, opened.Message().c_str());
    return 1;
  }
  GraphicsBoard graphics(machineFile.State());
  // Like the old machine's monitor, the screen is simply there: switching graphics on
  // brings up a monitor window on a desktop when none shows this machine yet.
  graphics.SetGraphicsOnHook(
      [&machineFile] { StartMonitorIfWanted(machineFile.State(), machineFile.Path()); });
  DosMemory memory(freeParagraphs);
  Console& console = Console::Standard();
  // The text screen of the machine is a second view of the console, and the keys typed into
  // the monitor reach the program; both end before the machine file is unmapped.
  console.AttachTextScreen(&machineFile.State().text);
  UseMachineKeyboard(&machineFile.State(), name);
  DosMachine machine{console, graphics, memory, std::vector<std::string>(argv + 1, argv + argc)};
  const int code = RunDosProgram(console, [&] { return program(machine); });
  graphics.MarkChanged();
  // Exit code 0 is a picture drawn, for each program that draws.
  if (drawing && code == 0 && isatty(STDERR_FILENO) == 1 && !MonitorRunning(machineFile.State())) {
    std::fprintf(stderr,
                 "%s: the picture is on the emulated PC-9801's screen (machine file %s); "
                 "see it with 'pc98 monitor' or save it with 'pc98 shot FILE.png'\n",
                 name, host::ShownName(machineFile.Path()).c_str());
  }
  UseMachineKeyboard(nullptr, {});
  console.AttachTextScreen(nullptr);
  return code;
}

}  // namespace pc98
