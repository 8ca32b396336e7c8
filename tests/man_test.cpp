// The manual pages (man/): each formats without a warning and names itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using vantotest::FindOnPath;
using vantotest::ProcessResult;
using vantotest::Sandbox;

TEST(ManualPages, FormatWithoutWarningsAndNameThemselves) {
  const std::string groff = FindOnPath("groff");
  if (groff.empty()) GTEST_SKIP() << "no groff (Debian package groff-base)";
  std::set<std::string> pages;
  for (const auto& entry : fs::directory_iterator(vantotest::SourcePath("man"))) {
    if (entry.path().extension() != ".1") continue;
    pages.insert(entry.path().stem().string());
    const ProcessResult run =
        Sandbox().Run(groff, {"-man", "-Tutf8", "-ww", "-z", entry.path().string()});
    EXPECT_EQ(run.exitCode, 0) << entry.path();
    EXPECT_EQ(run.err, "") << entry.path();
    // The page names itself in its title line and in its NAME section.
    const std::string text = vantotest::ReadFile(entry.path());
    const std::string name = entry.path().stem().string();
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    EXPECT_NE(text.find(".TH " + upper + " 1 "), std::string::npos) << name;
    EXPECT_NE(text.find("\n" + name + " \\- "), std::string::npos) << name;
  }
  for (const char* page : {"vnt2png", "view16", "pc98"})
    EXPECT_TRUE(pages.count(page)) << page;
}

// Every command that pc98 --help lists has its entry in pc98(1): in the synopsis and among
// the commands.
TEST(ManualPages, Pc98DescribesEveryCommandOfItsHelp) {
  const ProcessResult help = Sandbox().Run("pc98", {"--help"});
  ASSERT_EQ(help.exitCode, 0);
  const std::size_t listStart = help.out.find("\nCommands:\n");
  ASSERT_NE(listStart, std::string::npos) << help.out;
  std::istringstream list(help.out.substr(listStart + 11));
  std::set<std::string> commands;
  for (std::string line; std::getline(list, line) && !line.empty();) {
    // "  NAME ...": an entry; lines indented further go on with the one before.
    if (line.size() > 2 && line.compare(0, 2, "  ") == 0 && line[2] != ' ') {
      commands.insert(line.substr(2, line.find(' ', 2) - 2));
    }
  }
  EXPECT_GE(commands.size(), 5u) << help.out;
  const std::string page = vantotest::ReadFile(vantotest::SourcePath("man/pc98.1"));
  const std::size_t sectionStart = page.find("\n.SH COMMANDS\n");
  ASSERT_NE(sectionStart, std::string::npos);
  const std::string section =
      page.substr(sectionStart, page.find("\n.SH ", sectionStart + 1) - sectionStart);
  for (const std::string& command : commands) {
    EXPECT_NE(page.find("\n.B pc98 " + command + "\n"), std::string::npos)
        << command << " is not in the synopsis";
    const std::regex entry("\n\\.TP\n\\.B[IR]? " + command + "([ \n]|$)");
    EXPECT_TRUE(std::regex_search(section, entry)) << command << " has no entry under COMMANDS";
  }
  // The one option of a command that the list names with it.
  EXPECT_NE(section.find("with\\-text"), std::string::npos) << "shot --with-text";
}

}  // namespace
