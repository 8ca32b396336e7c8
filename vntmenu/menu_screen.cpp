// Drawing the menu and reading its keys.
#include "vntmenu/menu_screen.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/console/console.h"
#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_keyboard.h"
#include "platform/dos/run_time.h"
#include "vntmenu/launcher.h"

namespace vntmenu {
namespace {

// Draws the catalogue in pages of twenty lines, moves a highlighted entry by single keys and then
// starts a viewer for the marked entries. The current entry, the marks and their count live in
// MenuState; the page shown is not stored but worked out from the current entry. Set-up has to
// come before drawing, because it narrows the console window to the list and entry rows are
// counted inside that window. Return ends the key loop, after which the keyboard is released and
// the viewers run.
constexpr std::string_view kInstructionLine =
    "テンキーで選択、スペースでマーク／リセット、リターンでロード";

// Entries count from 1, so 1 is taken off before the remainder: entry 20 lands on row 20, entry 21
// on row 1 of the next page.
int WindowRow(int k) {
  return (k - 1) % kEntriesPerPage + 1;
}

std::string Printable(const HeaderText& text) {
  std::string shown(text.data(), text.size());
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    // The test needs the unsigned value: where char is signed, Shift-JIS bytes from 0x80 up would
    // be negative and be blanked. The second byte of a Shift-JIS character is never below 0x40 nor
    // 0x7F, so no double-byte character is torn apart.
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  return shown;
}

// Writes an entry's fields at their columns: by cursor on a terminal, by padding otherwise.
// Header texts are Shift-JIS, one column per byte.
class EntryRow {
 public:
  EntryRow(pc98::Console& console, int row) : console_(console), row_(row) {}
  void At(int column, std::string_view text, bool shiftJis = false) {
    if (console_.IsTerminal()) {
      console_.GotoXY(column, row_);
    } else if (column > column_) {
      console_.Write(std::string(static_cast<std::size_t>(column - column_), ' '));
      column_ = column;
    }
    shiftJis ? console_.WriteShiftJis(text) : console_.Write(text);
    // A column per CP932 byte, as the text screen counts them.
    column_ += static_cast<int>(shiftJis ? text.size() : pc98::DosByteLength(text));
  }
  void End() {
    if (!console_.IsTerminal()) console_.WriteLine();
  }

 private:
  pc98::Console& console_;
  int row_;
  int column_ = 1;
};

void MoveDown(MenuState& menu) {
  if (menu.currentEntry < menu.entryCount) ++menu.currentEntry;
  // Going from 20 to 21 enters a new page, which has to be drawn; within a page the key loop's own
  // redrawing is enough.
  if (menu.currentEntry % kEntriesPerPage == 1) DrawPage(menu);
}

void MoveUp(MenuState& menu) {
  if (menu.currentEntry > 1) --menu.currentEntry;
  // Going up from 21 gives 20, the last line of the page before.
  if (menu.currentEntry % kEntriesPerPage == 0) DrawPage(menu);
}

}  // namespace

// Has to run before SetUpMenuScreen, so that its message goes to the normal screen and not to the
// alternate one.
void RefuseSmallTerminal(MenuState& menu) {
  if (!menu.console.IsTerminal() || !menu.keyboard.IsTerminal()) return;
  struct winsize size {};
  if (ioctl(fileno(stdout), TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return;  // a terminal that does not tell its size is taken as large enough
  }
  if (size.ws_col >= kScreenColumns && size.ws_row >= kScreenRows) return;
  menu.console.WriteLine("vntmenu: the terminal is " + std::to_string(size.ws_col) + " x " +
                         std::to_string(size.ws_row) + "; the menu needs at least " +
                         std::to_string(kScreenColumns) + " x " + std::to_string(kScreenRows));
  pc98::ExitProgram(1);
}

void SetUpMenuScreen(MenuState& menu) {
  pc98::Console& console = menu.console;
  menu.keyboard.EnterAlternateScreen();
  menu.keyboard.WatchScreenChanges();
  // After a resize the list window is still set, so the window is opened to the full screen first;
  // otherwise only the list part would be cleared.
  console.SetWindow(1, 1, kScreenColumns, kScreenRows);
  console.ClearScreen();
  console.GotoXY(1, 1);
  console.WriteLine(kInstructionLine);
  console.SetWindow(1, kWindowTop, kScreenColumns, kWindowBottom);
}

void DrawEntry(MenuState& menu, int k) {
  const CatalogueEntry& entry = menu.Entry(k);
  EntryRow row(menu.console, WindowRow(k));
  row.At(EntryColumn::Mark, entry.marked ? "*" : " ");
  row.At(EntryColumn::FileName, entry.fileName);
  row.At(EntryColumn::Writer, Printable(entry.writer), true);
  row.At(EntryColumn::Date, Printable(entry.date), true);
  row.At(EntryColumn::Time, Printable(entry.time), true);
  row.At(EntryColumn::Size,
         "(" + std::to_string(entry.width) + "," + std::to_string(entry.height) + ")");
  row.End();
}

void DrawPage(MenuState& menu) {
  menu.console.ClearScreen();
  // Integer division drops the position within the page: for entry 45, 44 / 20 * 20 + 1 gives 41.
  const int first = (menu.currentEntry - 1) / kEntriesPerPage * kEntriesPerPage + 1;
  for (int k = first; k < first + kEntriesPerPage; ++k) {
    if (k > menu.entryCount) break;
    menu.console.SetReverse(false);
    DrawEntry(menu, k);
  }
}

void RunMenuKeys(MenuState& menu) {
  for (;;) {
    menu.console.SetReverse(true);
    DrawEntry(menu, menu.currentEntry);
    // Normal video again before the wait: only text written later would show it, and an
    // interrupted wait leaves the terminal in normal video.
    menu.console.SetReverse(false);
    const int key = menu.keyboard.ReadKey();
    // Takes the highlight off before the key acts, since a move changes currentEntry and would
    // leave this line in reverse.
    DrawEntry(menu, menu.currentEntry);
    switch (key) {
      case MenuKey::Up:
        MoveUp(menu);
        break;
      case MenuKey::Down:
        MoveDown(menu);
        break;
      case MenuKey::Mark: {
        CatalogueEntry& entry = menu.Entry(menu.currentEntry);
        entry.marked = !entry.marked;
        // Kept equal to the number of marked entries, because RunMenu takes 0 to mean that none is
        // marked.
        menu.markedCount = static_cast<std::int16_t>(menu.markedCount + (entry.marked ? 1 : -1));
        DrawEntry(menu, menu.currentEntry);
        MoveDown(menu);
        break;
      }
      case pc98::Key::Return:
        return;
      case pc98::DosKey::ScreenChanged:
        SetUpMenuScreen(menu);
        DrawPage(menu);
        break;
      default:
        break;
    }
  }
}

void RunMenu(MenuState& menu) {
  menu.currentEntry = 1;
  menu.markedCount = 0;
  DrawPage(menu);
  RunMenuKeys(menu);
  // The terminal is the viewers' from here on.
  menu.keyboard.Release();
  if (menu.markedCount == 0) {
    StartViewer(menu, menu.currentEntry);
    return;
  }
  for (int k = 1; k <= menu.entryCount; ++k) {
    if (menu.Entry(k).marked) StartViewer(menu, k);
  }
}

}  // namespace vntmenu
