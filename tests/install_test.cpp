// The install rules: cmake --install of this build into a fresh prefix.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/installed_build.h"
#include "tests/support/process.h"
#include "tests/support/vnt_encoder.h"

namespace {

namespace fs = std::filesystem;
using vantotest::ProcessResult;
using vantotest::Sandbox;

// cmake --install of this build into a fresh prefix puts the programs, the manual pages
// and the desktop files where a desktop looks for them, and the installed programs run.
TEST(Install, CmakeInstallIntoAPrefix) {
  Sandbox sandbox;
  const fs::path prefix = sandbox.Dir() / "prefix";
  const ProcessResult install = vantotest::InstallBuild(sandbox, prefix);
  ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
  // The seven programs, the machine tool, the command interpreter with the viewer names it
  // starts, and the batch converter, each with its manual page.
  for (const char* program : {"view16", "prnout", "vntmenu", "somba", "dithramp", "fillramp",
                              "pc98", "pc98-command", "voxim16", "voximv3", "vnt2png"}) {
    EXPECT_TRUE(fs::exists(prefix / "bin" / program)) << program;
    EXPECT_TRUE(fs::exists(prefix / "share/man/man1" / (std::string(program) + ".1"))) << program;
  }
  if (fs::exists(vantotest::ProgramPath("voxiw"))) {
    EXPECT_TRUE(fs::exists(prefix / "bin/voxiw"));
    EXPECT_TRUE(fs::exists(prefix / "share/man/man1/voxiw.1"));
  }
  for (const char* file :
       {"share/applications/voxiw.desktop", "share/applications/pc98-monitor.desktop",
        "share/mime/packages/vanto.xml", "share/thumbnailers/vnt2png.thumbnailer"}) {
    EXPECT_TRUE(fs::exists(prefix / file)) << file;
  }
  if (fs::exists(vantotest::ProgramPath("pc98-monitor"))) {
    EXPECT_TRUE(fs::exists(prefix / "bin/pc98-monitor")) << "built, so installed beside pc98";
  }
  sandbox.Write("PIC.VNT", vantotest::EncodeVnt(vantotest::FilledPicture(2, 2)));
  const ProcessResult run = sandbox.Run((prefix / "bin/vnt2png").string(), {"PIC.VNT"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(fs::exists(sandbox.Dir() / "PIC.png"));
  // The installed programs find each other: the interpreter starts the viewer name, which
  // starts view16, all from the prefix.
  sandbox.UnsetEnv("COMSPEC");
  const ProcessResult shown =
      sandbox.Run((prefix / "bin/pc98-command").string(), {"/C", "VOXIM16.EXE", "PIC.VNT"}, "\n");
  EXPECT_EQ(shown.exitCode, 0) << shown.out << shown.err;
  EXPECT_NE(shown.out.find("Drawing..."), std::string::npos) << shown.out;
}

// An install into a prefix under the home directory adds the magic entry to ~/.magic
// between its markers: installed twice, the user's own entries stay as they were and the
// suite's entry is there once, as installed under the prefix.
TEST(Install, IntoTheHomeDirectoryKeepsTheUsersMagicLines) {
  const std::string user = "0\tstring\tMYPIC\tmy own picture";
  const std::string file = vantotest::FindOnPath("file");
  for (const std::string& before : {user + "\n", user}) {
    SCOPED_TRACE(before.ends_with('\n') ? "~/.magic ends its last line"
                                        : "~/.magic without a final line end");
    Sandbox sandbox;
    const fs::path home = sandbox.Dir() / "home";
    const fs::path prefix = home / ".local";
    fs::create_directories(home);
    sandbox.Write("home/.magic", before);
    for (int round = 0; round < 2; ++round) {
      const ProcessResult install = vantotest::InstallBuild(sandbox, prefix);
      ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
    }
    const std::vector<std::string> lines = vantotest::Lines(vantotest::ReadFile(home / ".magic"));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), user), 1);
    const auto begin = std::find(lines.begin(), lines.end(), "# BEGIN VANTO picture suite");
    const auto end = std::find(lines.begin(), lines.end(), "# END VANTO picture suite");
    ASSERT_NE(begin, lines.end());
    ASSERT_NE(end, lines.end());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), *begin), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), *end), 1);
    EXPECT_EQ(std::vector<std::string>(begin + 1, end),
              vantotest::Lines(vantotest::ReadFile(prefix / "share/vanto/vanto.magic")));
    // file(1) reads both entries from it.
    if (file.empty()) continue;
    sandbox.Write("PIC.VNT", vantotest::EncodeVnt(vantotest::FilledPicture(2, 2)));
    sandbox.Write("MINE", "MYPIC\n");
    const std::string magic = (home / ".magic").string();
    EXPECT_EQ(sandbox.Run(file, {"-b", "-m", magic, "PIC.VNT"}).out.find("VANTO 3"), 0u);
    EXPECT_EQ(sandbox.Run(file, {"-b", "-m", magic, "MINE"}).out, "my own picture\n");
  }
  if (file.empty()) GTEST_SKIP() << "file(1) is not installed (Debian package file)";
}

}  // namespace
