// The suite's command interpreter and the viewer names VOXIM16.EXE and VOXIMV3.EXE, run as
// programs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "tests/support/process.h"
#include "tests/support/vnt_encoder.h"

namespace {

using vantotest::ProcessResult;
using vantotest::Sandbox;

// A program in `folder` of the sandbox that writes its arguments, one per line in brackets,
// and exits with `exitCode`.
std::filesystem::path WriteRecorder(const Sandbox& sandbox, const std::string& folder,
                                    const std::string& name, int exitCode = 0) {
  std::filesystem::create_directories(sandbox.Dir() / folder);
  const std::filesystem::path log = sandbox.Dir() / "args.log";
  const std::filesystem::path path = sandbox.Write(
      folder + "/" + name, "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > '" + log.string() +
                               "'\nexit " + std::to_string(exitCode) + "\n");
  chmod(path.c_str(), 0755);
  return log;
}

TEST(CommandInterpreter, UnknownProgramsAreBadCommands) {
  Sandbox sandbox;
  sandbox.SetEnv("PATH", "/usr/bin:/bin");
  const std::filesystem::path evil = sandbox.Write("EVIL", "#!/bin/sh\ntouch RAN\n");
  chmod(evil.c_str(), 0755);
  sandbox.Write("PLAIN", "not executable");
  chmod((sandbox.Dir() / "PLAIN").c_str(), 0644);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"/C", "NOSUCHPROGRAM.EXE"}, {"/C", "EVIL"}, {"/C", "./PLAIN"}, {"/C"}, {"/c", ""}}) {
    const ProcessResult run = sandbox.Run("pc98-command", args);
    EXPECT_EQ(run.exitCode, 1) << args.back();
    EXPECT_EQ(run.out, "Bad command or file name\n") << args.back();
  }
  EXPECT_FALSE(std::filesystem::exists(sandbox.Dir() / "RAN"))
      << "the current directory is not searched";
  const ProcessResult usage = sandbox.Run("pc98-command", {"VIEW16.EXE"});
  EXPECT_EQ(usage.exitCode, 1);
  EXPECT_NE(usage.err.find("/C"), std::string::npos) << usage.err;
}

TEST(CommandInterpreter, FindsProgramsWithoutRegardToCaseAndDotExe) {
  Sandbox sandbox;
  const std::filesystem::path log = WriteRecorder(sandbox, "tools", "Record", 3);
  sandbox.SetEnv("PATH", "relative:" + (sandbox.Dir() / "tools").string() + ":/usr/bin:/bin");
  for (const char* name : {"Record", "RECORD.EXE", "record", "rEcOrD.eXe", "/CRECORD"}) {
    std::filesystem::remove(log);
    const std::vector<std::string> args = name[0] == '/'
                                              ? std::vector<std::string>{name, "x"}
                                              : std::vector<std::string>{"/C", name, "x"};
    const ProcessResult run = sandbox.Run("pc98-command", args);
    EXPECT_EQ(run.exitCode, 3) << name << run.out << run.err;
    EXPECT_EQ(vantotest::ReadFile(log), "[x]\n") << name;
  }
  // A program beside the interpreter comes before PATH: the suite's view16.
  const ProcessResult view16 = sandbox.Run("pc98-command", {"/c", "VIEW16.EXE", "--help"});
  EXPECT_EQ(view16.exitCode, 0) << view16.out;
  EXPECT_EQ(view16.out.rfind("Usage: view16", 0), 0u) << view16.out;
}

TEST(CommandInterpreter, ArgumentsReachTheProgramWordForWordWithNoShell) {
  Sandbox sandbox;
  const std::filesystem::path log = WriteRecorder(sandbox, "tools", "record");
  sandbox.SetEnv("PATH", (sandbox.Dir() / "tools").string());
  const ProcessResult run = sandbox.Run(
      "pc98-command",
      {"/C", "RECORD", "x;touch PWNED;.vnt", "$(touch PWNED2)", "`touch PWNED3`", "|", "a b", "*"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(vantotest::ReadFile(log),
            "[x;touch PWNED;.vnt]\n[$(touch PWNED2)]\n[`touch PWNED3`]\n[|]\n[a b]\n[*]\n");
  for (const char* file : {"PWNED", "PWNED2", "PWNED3"}) {
    EXPECT_FALSE(std::filesystem::exists(sandbox.Dir() / file)) << file;
  }
}

// VOXIM16.EXE with -k waits for a key after view16, whatever view16's outcome; the key
// wait is seen here after a view16 that fails without reading any input.
TEST(ViewerNames, Voxim16ShowsTheFileWithView16AndWaitsForAKey) {
  Sandbox sandbox;
  vantotest::VntPicture picture = vantotest::FilledPicture(4, 4, false, 31);
  picture.writer = "TESTER";
  sandbox.Write("PIC.VNT", vantotest::EncodeVnt(picture));

  ProcessResult run =
      sandbox.Run("pc98-command", {"/C", "voxim16.exe", "pic.vnt", "-m", "-f"}, "\n");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out.rfind("Produced by TESTER", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("Drawing...\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Push any key"), std::string::npos) << "no -k, no wait";

  run = sandbox.Run("voxim16", {"NONE.VNT", "-k"}, "x");
  EXPECT_EQ(run.exitCode, 1) << "view16's exit code";
  EXPECT_EQ(run.out, "Not FoundNONE.VNT\nPush any key\n");

  run = sandbox.Run("voxim16", {"NONE.VNT", "/K"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "Not FoundNONE.VNT\nPush any key\ninput ended\n") << "on a line of its own";
}

TEST(ViewerNames, VoximV3WithoutTheWindowsViewerSaysSo) {
  Sandbox sandbox;
  std::filesystem::create_directory(sandbox.Dir() / "alone");
  const std::filesystem::path copy = sandbox.Dir() / "alone" / "voximv3";
  std::filesystem::copy_file(vantotest::ProgramPath("voximv3"), copy);
  const ProcessResult run = sandbox.Run(copy.string(), {"PIC.VNT", "-k"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "voximv3: voxiw is not installed beside it\n");
}

// A stand-in voxiw beside a copy of voximv3 receives the file alone and is waited for.
TEST(ViewerNames, VoximV3OpensTheFileInTheWindowsViewer) {
  Sandbox sandbox;
  const std::filesystem::path log = WriteRecorder(sandbox, "bin", "voxiw", 4);
  std::filesystem::copy_file(vantotest::ProgramPath("voximv3"), sandbox.Dir() / "bin" / "voximv3");
  const ProcessResult run =
      sandbox.Run((sandbox.Dir() / "bin" / "voximv3").string(), {"PIC.VNT", "-k", "-m", "-f"});
  EXPECT_EQ(run.exitCode, 4) << run.out << run.err;
  EXPECT_EQ(vantotest::ReadFile(log), "[PIC.VNT]\n");
}

// The Windows viewer opens host files: a DOS name reaches it as the host file it names.
TEST(ViewerNames, VoximV3HandsTheWindowsViewerTheHostFile) {
  Sandbox sandbox;
  const std::filesystem::path log = WriteRecorder(sandbox, "bin", "voxiw", 0);
  std::filesystem::copy_file(vantotest::ProgramPath("voximv3"), sandbox.Dir() / "bin" / "voximv3");
  sandbox.Write("My Long Picture.vnt", "x");
  sandbox.Write("写真.vnt", "x");
  sandbox.Write("-style.vnt", "x");
  struct Case {
    const char* dosName;
    std::string given;  // what voxiw receives
  };
  const Case cases[] = {{"MYLONG~1.VNT", "My Long Picture.vnt"},
                        {"写真.VNT", "写真.vnt"},
                        {"-STYLE.VNT", "./-style.vnt"},  // never one of Qt's options
                        {"NONE.VNT", "NONE.VNT"}};       // no such file: voxiw says so itself
  for (const Case& c : cases) {
    const ProcessResult run =
        sandbox.Run("/bin/sh", {"-c", "cd \"$0\" && \"$1\" \"$2\" -k", sandbox.Dir().string(),
                                (sandbox.Dir() / "bin" / "voximv3").string(), c.dosName});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(vantotest::ReadFile(log), "[" + c.given + "]\n") << c.dosName;
  }
}

// Without a desktop the Windows viewer's one line comes through as it is, and its exit code.
TEST(ViewerNames, VoximV3PassesTheWindowsViewersNoDesktopLineOn) {
  if (!VANTO_DESKTOP_BUILT) GTEST_SKIP() << "voxiw is not built (VANTO_BUILD_DESKTOP=OFF)";
  Sandbox sandbox;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    sandbox.UnsetEnv(name);
  const ProcessResult run = sandbox.Run("voximv3", {"PIC.VNT", "-k"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "voxiw: no desktop display; set DISPLAY or WAYLAND_DISPLAY\n");
  EXPECT_EQ(run.out, "");
}

}  // namespace
