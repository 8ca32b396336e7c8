// The options of vntmenu: ?, H (help), V (revision), 8 (the Windows viewer), M, F.
#include "vntmenu/options.h"

#include <cctype>
#include <string_view>

#include "platform/console/console.h"
#include "platform/dos/run_time.h"

namespace vntmenu {
namespace {

// Turns the command-line arguments into the menu's settings, or ends the program with some text.
// The defaults have to be set first, since parsing only changes the settings an option names and
// leaves the others as it finds them. Arguments are taken in order, so the first one that ends the
// program hides those after it, while the clash between the viewer and its options is judged once
// all are read.
constexpr std::string_view kHelpText[] = {
    "VANTO Menu Program For PC-286/386/98",
    "",
    "Usage: VNTMENU [Options]",
    "",
    "Options:",
    "    ?,H:Display This Help Message.",
    "      V:Display Revision Number.",
    "      8:Use VOXIMV3",
    "",
    "      M:Use Option /m",
    "      F:Use Option /f",
    "      (Option M & F can't use with Option 8",
};

constexpr std::string_view kRevisionLine = "VNTMenu $Revision: 1.2 $";
constexpr std::string_view kNoPrefixLine = "vntmenu -h for help.";
constexpr std::string_view kBadOptionLine = "オプションに誤りがあります。";
constexpr std::string_view kViewerConflictLine =
    "-8オプションと -m,-fオプションは同時に指定出来ません。";

[[noreturn]] void EndWith(pc98::Console& console, std::string_view line, int exitCode) {
  console.WriteLine(line);
  pc98::ExitProgram(exitCode);
}

}  // namespace

void SetDefaults(MenuState& menu) {
  menu.settings = Settings{};
  for (CatalogueEntry& entry : menu.catalogue)
    entry.marked = false;
}

void ParseOptions(MenuState& menu, const std::vector<std::string>& arguments) {
  pc98::Console& console = menu.console;
  bool viewerV3 = false;
  for (const std::string& argument : arguments) {
    if (argument.empty() || (argument[0] != '-' && argument[0] != '/')) {
      EndWith(console, kNoPrefixLine, 1);
    }
    // A prefix alone has no letter: it is an option error like an unknown letter.
    const char letter =
        argument.size() < 2
            ? '\0'
            : static_cast<char>(std::toupper(static_cast<unsigned char>(argument[1])));
    // Only the first character after the prefix counts, so "-mf" sets M alone. The cases that end
    // the program need no break, because ExitProgram and EndWith do not return.
    switch (letter) {
      case '?':
      case 'H':
        for (const std::string_view line : kHelpText)
          console.WriteLine(line);
        pc98::ExitProgram(0);
      case 'V':
        EndWith(console, kRevisionLine, 0);
      case '8':
        viewerV3 = true;
        menu.settings.viewerProgram = kViewerV3;
        break;
      case 'M':
        menu.settings.optionM = true;
        break;
      case 'F':
        menu.settings.optionF = true;
        break;
      default:
        EndWith(console, kBadOptionLine, 1);
    }
  }
  // Tested after the loop so that "-8 -m" and "-m -8" are refused alike, while "-8 -m -h" still
  // shows the help.
  if (viewerV3 && (menu.settings.optionM || menu.settings.optionF)) {
    EndWith(console, kViewerConflictLine, 1);
  }
}

}  // namespace vntmenu
