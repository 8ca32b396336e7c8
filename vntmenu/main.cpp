// vntmenu [option ...]: a menu of the image files in the current directory, from which the
// marked files (or the highlighted one) are shown one after the other by a viewer program.
#include <cstdio>

#include "platform/dos/dos_keyboard.h"
#include "platform/dos/dos_machine.h"
#include "platform/suite_version.h"
#include "vntmenu/catalogue.h"
#include "vntmenu/menu_screen.h"
#include "vntmenu/options.h"

int main(int argc, char** argv) {
  // The menu's own -h and -? keep their old text; --help is the suite's usage.
  if (pc98::PrintedHelpOrVersion(
          "vntmenu", argc, argv,
          "Usage: vntmenu [-?|-h] [-v] [-8] [-m] [-f]\n"
          "Lists the VANTO 3 pictures of the current directory (*.VNT in any letter case, up to\n"
          "100, 20 to a page) and shows the marked ones, or the current one, one after the\n"
          "other with a viewer. Keys: 8 up, 2 down, space marks, Return starts the viewer.\n"
          "\n"
          "Options:\n"
          "  (\"-\" or \"/\" before the letter, in any letter case)\n"
          "  -?, -h         the menu's help text\n"
          "  -v             the revision line\n"
          "  -8             show with VOXIMV3.EXE (the Windows viewer) instead of VOXIM16.EXE\n"
          "  -m, -f         pass -m and -f to the viewer (not together with -8)\n"
          "      --help     this text\n"
          "      --version  the version\n"
          "\n"
          "Exit codes:\n"
          "  0 viewers started or help shown, 1 a wrong option, no picture or the keys ran out.",
          true)) {
    return 0;
  }
  return pc98::RunDosMain("vntmenu", argc, argv, [](pc98::DosMachine& machine) {
    pc98::DosKeyboard keyboard(stdin, machine.console);
    vntmenu::MenuState menu(machine.console, keyboard);
    vntmenu::SetDefaults(menu);
    vntmenu::ParseOptions(menu, machine.arguments);
    vntmenu::ScanCatalogue(menu);
    vntmenu::RefuseSmallTerminal(menu);
    vntmenu::SetUpMenuScreen(menu);
    vntmenu::RunMenu(menu);
    return 0;
  });
}
