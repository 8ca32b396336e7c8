// The viewer's command tail and its start through COMSPEC.
#include "vntmenu/launcher.h"

#include "platform/console/console.h"
#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_exec.h"

namespace vntmenu {

std::string ViewerArguments(const Settings& settings) {
  std::string arguments = " -k ";
  if (settings.optionM) arguments += "-m ";
  if (settings.optionF) arguments += "-f ";
  return arguments;
}

std::string CommandTail(const Settings& settings, std::string_view fileName) {
  return "/C " + std::string(settings.viewerProgram) + " " + std::string(fileName) +
         ViewerArguments(settings);
}

void StartViewer(MenuState& menu, int k) {
  const std::string& fileName = menu.Entry(k).fileName;
  const std::string tail = CommandTail(menu.settings, fileName);
  // DOS would cut the tail, and the viewer would open another name.
  if (pc98::DosByteLength(tail) > pc98::kMaxCommandTailLength) {
    menu.console.WriteLine("Command line too long, not started: " + fileName);
    return;
  }
  const std::string interpreter = pc98::ReadEnvironment("COMSPEC");
  pc98::ExecProgram(interpreter, tail);
}

}  // namespace vntmenu
