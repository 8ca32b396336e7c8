// vntmenu [option ...]: a menu of the image files in the current directory, from which the
// marked files (or the highlighted one) are shown one after the other by a viewer program.
#include <cstdio>

#include "platform/dos/dos_keyboard.h"
#include "platform/dos/dos_machine.h"
#include "vntmenu/catalogue.h"
#include "vntmenu/menu_screen.h"
#include "vntmenu/options.h"

int main(int argc, char** argv) {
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
