// vntmenu's data for its whole run: the settings made by the options, the catalogue of
// image files, the menu's current entry and marks, and the devices it works with.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc98 {
class Console;
class DosKeyboard;
}  // namespace pc98

namespace vntmenu {

inline constexpr std::string_view kViewer16 = "VOXIM16.EXE";
inline constexpr std::string_view kViewerV3 = "VOXIMV3.EXE";

inline constexpr int kMaxEntries = 100;
inline constexpr int kEntriesPerPage = 20;

struct Settings {
  std::string_view viewerProgram = kViewer16;
  bool optionM = false;
  bool optionF = false;
};

inline constexpr std::size_t kHeaderTextBytes = 8;
using HeaderText = std::array<char, kHeaderTextBytes>;  // the stored bytes, spaces included

struct CatalogueEntry {
  std::string fileName;  // as the directory search reports it, at most 12 characters
  HeaderText writer{};
  HeaderText date{};
  HeaderText time{};
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  bool marked = false;
};

struct MenuState {
  MenuState(pc98::Console& console, pc98::DosKeyboard& keyboard)
      : console(console), keyboard(keyboard) {}

  // Entries are numbered from 1, as the menu counts them.
  CatalogueEntry& Entry(int k) { return catalogue[static_cast<std::size_t>(k - 1)]; }
  const CatalogueEntry& Entry(int k) const { return catalogue[static_cast<std::size_t>(k - 1)]; }

  pc98::Console& console;
  pc98::DosKeyboard& keyboard;
  Settings settings;
  std::array<CatalogueEntry, kMaxEntries> catalogue{};
  int entryCount = 0;
  std::int16_t currentEntry = 1;
  std::int16_t markedCount = 0;
};

}  // namespace vntmenu
