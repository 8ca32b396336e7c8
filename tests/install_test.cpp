// The install rules: cmake --install of this build into a fresh prefix.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
  const ProcessResult install = sandbox.Run(
      VANTO_CMAKE_COMMAND, {"--install", VANTO_BUILD_DIR, "--prefix", prefix.string()}, "", 60000);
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

}  // namespace
