// The manual pages (man/): each formats without a warning and names itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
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

}  // namespace
