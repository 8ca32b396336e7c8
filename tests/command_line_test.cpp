// The conventions every program's command line keeps: --version from the project version,
// --help in one usage style, the helpers naming themselves, and the machine tool's
// getopt_long options and "-" for standard input and output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/installed_build.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using vantotest::ProcessResult;
using vantotest::Sandbox;

const std::vector<std::string> kPrograms = {
    "view16", "prnout",       "vntmenu",      "somba",   "dithramp", "fillramp", "voxiw",
    "pc98",   "pc98-monitor", "pc98-command", "voxim16", "voximv3",  "vnt2png",
};

bool Built(const std::string& program) {
  return fs::exists(vantotest::ProgramPath(program));
}

TEST(CommandLine, EveryProgramPrintsItsVersion) {
  Sandbox sandbox;
  for (const std::string& program : kPrograms) {
    SCOPED_TRACE(program);
    if (!Built(program)) continue;  // the desktop programs in a build without Qt
    const ProcessResult run = sandbox.Run(program, {"--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, program + " (VANTO picture suite) " VANTO_PROJECT_VERSION "\n");
    EXPECT_EQ(run.err, "");
  }
}

// One usage style: "Usage: NAME" first, an "Options:" heading naming --help and --version.
TEST(CommandLine, EveryProgramsHelpHasOneStyle) {
  Sandbox sandbox;
  for (const std::string& program : kPrograms) {
    SCOPED_TRACE(program);
    if (!Built(program)) continue;
    const ProcessResult run = sandbox.Run(program, {"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.starts_with("Usage: " + program + " ") ||
                run.out.starts_with("Usage: " + program + "\n"))
        << run.out;
    EXPECT_NE(run.out.find("\nOptions:\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("--version"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
  }
  // The helpers say what they start.
  EXPECT_NE(sandbox.Run("voxim16", {"--help"}).out.find("runs view16 FILE"), std::string::npos);
  EXPECT_NE(sandbox.Run("voximv3", {"--help"}).out.find("Windows viewer voxiw"), std::string::npos);
  // prnout says how long a page takes and how to skip the pauses. The page is its pauses
  // of 1 s: one after the set-up, then for each of the 1200 / 24 = 50 bands of 24 dot rows
  // one after each of the 4 colour selections and one before the line feed, so
  // 1 + 50 x (4 + 1) = 251 s.
  const std::string prnout = sandbox.Run("prnout", {"--help"}).out;
  EXPECT_NE(prnout.find("about 251 s"), std::string::npos) << prnout;
  EXPECT_NE(prnout.find("VANTO_PAUSE=off"), std::string::npos) << prnout;
}

// vntmenu's own -h and -? keep the old help text; --help and --version are the suite's.
TEST(CommandLine, VntmenuKeepsItsOwnHelpOptions) {
  Sandbox sandbox;
  for (const char* option : {"-h", "-?", "/H"}) {
    const ProcessResult run = sandbox.Run("vntmenu", {option});
    EXPECT_EQ(run.exitCode, 0) << option;
    EXPECT_TRUE(run.out.starts_with("VANTO Menu Program For PC-286/386/98\n")) << run.out;
  }
  EXPECT_EQ(sandbox.Run("vntmenu", {"--bogus"}).out, "オプションに誤りがあります。\n");
}

// A picture really named --version or --help is shown through ./--version.
TEST(CommandLine, APictureNamedLikeAnOptionStaysReachable) {
  Sandbox sandbox;
  const std::string photo = vantotest::ReadFile(vantotest::SourcePath("samples/PHOTO.VNT"));
  sandbox.Write("--version", photo);
  sandbox.SetEnv("VANTO_MONITOR", "off");
  const ProcessResult run = sandbox.Run("view16", {"./--version"}, "\n");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Produced by"), std::string::npos) << run.out;
  EXPECT_EQ(sandbox.Run("vnt2png", {"-q", "--", "--version"}).exitCode, 0);
  EXPECT_TRUE(fs::exists(sandbox.Dir() / "--version.png"));
}

// The machine tool: "-" as the file of shot, load and printout; options anywhere, "--" ends
// them; a wrong command line is exit code 2.
TEST(CommandLine, MachineToolReadsAndWritesStandardStreams) {
  Sandbox sandbox;
  sandbox.SetEnv("VANTO_MONITOR", "off");
  const std::string photo = vantotest::ReadFile(vantotest::SourcePath("samples/PHOTO.VNT"));
  sandbox.Write("PHOTO.VNT", photo);
  ASSERT_EQ(sandbox.Run("view16", {"PHOTO.VNT"}, "\n").exitCode, 0);
  const ProcessResult shot = sandbox.Run("pc98", {"shot", "file.png"});
  ASSERT_EQ(shot.exitCode, 0) << shot.err;
  EXPECT_EQ(shot.out, "file.png\n");
  const std::string png = vantotest::ReadFile(sandbox.Dir() / "file.png");

  const ProcessResult piped = sandbox.Run("pc98", {"shot", "-"});
  EXPECT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_TRUE(piped.out == png) << "the PNG alone, the same as the file's";

  ASSERT_EQ(sandbox.Run("pc98", {"reset"}).exitCode, 0);
  const ProcessResult load = sandbox.Run("pc98", {"load", "-"}, png);
  EXPECT_EQ(load.exitCode, 0) << load.err;
  EXPECT_TRUE(sandbox.Run("pc98", {"shot", "-"}).out == png) << "loaded from standard input";
  const ProcessResult junk = sandbox.Run("pc98", {"load", "-"}, "not a PNG");
  EXPECT_EQ(junk.exitCode, 1);
  EXPECT_NE(junk.err.find("not a PNG"), std::string::npos) << junk.err;

  sandbox.SetEnv("VANTO_PRINTER", (sandbox.Dir() / "page.prn").string());
  ASSERT_EQ(sandbox.Run("prnout", {"PHOTO.VNT"}, "\n").exitCode, 0);
  const std::string stream = vantotest::ReadFile(sandbox.Dir() / "page.prn");
  ASSERT_EQ(sandbox.Run("pc98", {"printout", "page.prn", "page.png"}).exitCode, 0);
  const std::string page = vantotest::ReadFile(sandbox.Dir() / "page.png");
  const ProcessResult fromStdin = sandbox.Run("pc98", {"printout", "-", "in.png"}, stream);
  EXPECT_EQ(fromStdin.out, "in.png\n") << fromStdin.err;
  EXPECT_TRUE(vantotest::ReadFile(sandbox.Dir() / "in.png") == page);
  EXPECT_TRUE(sandbox.Run("pc98", {"printout", "page.prn", "-"}).out == page);
  EXPECT_TRUE(sandbox.Run("pc98", {"printout", "-", "-"}, stream).out == page);

  // Options after the operands and "--" before a file that begins with "-".
  EXPECT_EQ(sandbox.Run("pc98", {"shot", "x.png", "--help"}).out.rfind("Usage: pc98 shot", 0), 0u);
  EXPECT_EQ(sandbox.Run("pc98", {"shot", "--", "-dash.png"}).out, "-dash.png\n");
  EXPECT_TRUE(fs::exists(sandbox.Dir() / "-dash.png"));

  const std::vector<std::vector<std::string>> wrong = {
      {},
      {"frobnicate"},
      {"--bogus"},
      {"-x", "shot", "a.png"},
      {"shot"},
      {"shot", "a.png", "b.png"},
      {"shot", "--bogus", "a.png"},
      {"shot", "-qa.png"},
      {"reset", "now"},
      {"printout", "page.prn"},
  };
  for (const auto& args : wrong) {
    SCOPED_TRACE(args.empty() ? "(none)" : args[0] + " " + (args.size() > 1 ? args[1] : ""));
    const ProcessResult run = sandbox.Run("pc98", args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(run.err.empty());
    EXPECT_FALSE(fs::exists(sandbox.Dir() / "a.png"));
  }
}

// VANTO_PAUSE and VANTO_MONITOR take on and off in any letter case and refuse anything
// else with one line before the program starts; VANTO_MOUSE=none in any case is no mouse.
TEST(CommandLine, SettingsTakeTheirValuesInAnyLetterCase) {
  Sandbox sandbox;
  sandbox.Write("BARS.VNT", vantotest::ReadFile(vantotest::SourcePath("samples/BARS.VNT")));
  sandbox.SetEnv("VANTO_PRINTER", (sandbox.Dir() / "page.prn").string());
  sandbox.SetEnv("VANTO_MONITOR", "off");
  // prnout pauses for minutes unless its pauses are skipped: within the time bound only
  // when "OFF" and "Off" count as off.
  for (const char* off : {"off", "OFF", "Off"}) {
    sandbox.SetEnv("VANTO_PAUSE", off);
    const ProcessResult run = sandbox.Run("prnout", {"BARS.VNT"}, "\n", 10000);
    EXPECT_FALSE(run.timedOut) << off;
    EXPECT_EQ(run.exitCode, 0) << off << run.err;
  }
  sandbox.SetEnv("VANTO_PAUSE", "off");
  for (const char* monitor : {"OFF", "On", ""}) {
    sandbox.SetEnv("VANTO_MONITOR", monitor);
    sandbox.UnsetEnv("DISPLAY");
    sandbox.UnsetEnv("WAYLAND_DISPLAY");
    EXPECT_EQ(sandbox.Run("view16", {"BARS.VNT"}, "\n").exitCode, 0) << monitor;
  }
  sandbox.SetEnv("VANTO_MONITOR", "off");

  struct Bad {
    const char* name;
    const char* value;
  };
  for (const Bad& bad : {Bad{"VANTO_PAUSE", "of"}, Bad{"VANTO_PAUSE", "1"},
                         Bad{"VANTO_PAUSE", "off "}, Bad{"VANTO_MONITOR", "no"}}) {
    SCOPED_TRACE(std::string(bad.name) + "=" + bad.value);
    sandbox.SetEnv(bad.name, bad.value);
    const ProcessResult run = sandbox.Run("view16", {"BARS.VNT"}, "\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "") << "refused before the program starts";
    EXPECT_EQ(run.err, std::string("view16: ") + bad.name + " must be on or off, not \"" +
                           bad.value + "\"\n");
    sandbox.SetEnv(bad.name, "off");
  }

  sandbox.SetEnv("VANTO_MOUSE", "NONE");
  const ProcessResult mouse = sandbox.Run("dithramp", {});
  EXPECT_EQ(mouse.exitCode, 1);
  EXPECT_EQ(mouse.out, "マウスドライバを組み込んでください。\n");
}

// What an install leaves for a shell and a desktop: the monitor's manual page, bash
// completion under each program's name that completes pictures in any letter case, the
// magic(5) entry that makes file(1) name a picture, and the icon of the entries and the
// MIME type in the hicolor theme.
TEST(CommandLine, InstallLeavesCompletionMagicAndIcon) {
  Sandbox sandbox;
  const fs::path prefix = sandbox.Dir() / "prefix";
  const ProcessResult install = vantotest::InstallBuild(sandbox, prefix);
  ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
  EXPECT_TRUE(fs::exists(prefix / "share/man/man1/pc98-monitor.1"));
  for (const char* icon : {"share/icons/hicolor/scalable/apps/vanto.svg",
                           "share/icons/hicolor/scalable/mimetypes/image-x-vanto.svg"}) {
    EXPECT_TRUE(fs::exists(prefix / icon)) << icon;
  }
  for (const char* entry : {"voxiw.desktop", "pc98-monitor.desktop"}) {
    const std::string text = vantotest::ReadFile(prefix / "share/applications" / entry);
    EXPECT_NE(text.find("\nIcon=vanto\n"), std::string::npos) << entry;
  }
  EXPECT_NE(vantotest::ReadFile(prefix / "share/mime/packages/vanto.xml")
                .find("<icon name=\"image-x-vanto\"/>"),
            std::string::npos);

  // file -m with the installed entry: the format and the size, and the MIME type.
  sandbox.Write("PIC.VNT", "Q_3" + std::string(125, '\0'));
  std::string header = vantotest::ReadFile(sandbox.Dir() / "PIC.VNT");
  header[53] = 0x01, header[54] = 0x40, header[55] = 0x00, header[56] = 0xC8;  // 320 x 200
  sandbox.Write("PIC.VNT", header);
  sandbox.Write("NOT.VNT", "Q_ but no 3");
  const std::string magic = (prefix / "share/vanto/vanto.magic").string();
  // Without file(1) the rest is still checked, and the test then says what it left out.
  const std::string file = vantotest::FindOnPath("file");
  if (!file.empty()) {
    EXPECT_EQ(sandbox.Run(file, {"-b", "-m", magic, "PIC.VNT"}).out,
              "VANTO 3 picture, 320 x 200\n");
    EXPECT_EQ(sandbox.Run(file, {"-b", "--mime-type", "-m", magic, "PIC.VNT"}).out,
              "image/x-vanto\n");
    EXPECT_EQ(sandbox.Run(file, {"-b", "-m", magic, "NOT.VNT"}).out.find("VANTO"),
              std::string::npos);
  }

  // The completion as bash-completion loads it: by the program's name.
  fs::create_directory(sandbox.Dir() / "pics");
  for (const char* name : {"pics/A.VNT", "pics/b.vnt", "pics/c.Vnt", "pics/d.png", "pics/e.prn",
                           "pics/f g.VNT", "pics/h.vntx"}) {
    sandbox.Write(name, "");
  }
  fs::create_directory(sandbox.Dir() / "pics/sub");
  const fs::path completions = prefix / "share/bash-completion/completions";
  struct Case {
    std::string program;
    std::vector<std::string> words;  // the last is the one being completed
    std::string expected;            // COMPREPLY sorted, one per line
  };
  const std::vector<Case> cases = {
      {"vnt2png",
       {"vnt2png", "-q", "pics/"},
       "pics/A.VNT\npics/b.vnt\npics/c.Vnt\npics/f g.VNT\npics/sub\n"},
      {"vnt2png", {"vnt2png", "--up"}, "--update\n"},
      {"vnt2png", {"vnt2png", "-o", "pics/"}, "pics/sub\n"},
      {"view16",
       {"view16", "pics/"},
       "pics/A.VNT\npics/b.vnt\npics/c.Vnt\npics/f g.VNT\npics/sub\n"},
      {"prnout", {"prnout", "pics/c"}, "pics/c.Vnt\n"},
      {"pc98", {"pc98", "sh"}, "shot\n"},
      {"pc98", {"pc98", "printout", "pics/"}, "pics/e.prn\npics/sub\n"},
      {"pc98", {"pc98", "printout", "pics/e.prn", "pics/"}, "pics/d.png\npics/sub\n"},
      {"vntmenu", {"vntmenu", "-"}, "--help\n--version\n-8\n-f\n-h\n-m\n-v\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " ... " + c.words.back());
    std::string words;
    for (const std::string& word : c.words)
      words += " '" + word + "'";
    const std::string script =
        "source '" + (completions / c.program).string() + "' && COMP_WORDS=(" + words +
        ") && COMP_CWORD=" + std::to_string(c.words.size() - 1) + " && $(complete -p " + c.program +
        " | sed 's/.*-F \\([^ ]*\\) .*/\\1/') && "
        "printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort";
    const ProcessResult run = sandbox.Run("/bin/bash", {"-c", script});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, c.expected) << run.err;
  }
  if (file.empty())
    GTEST_SKIP() << "file is not installed (Debian package file): magic not checked";
}

// view16 and the ramp tools, having drawn with no monitor running, say once on a terminal
// where the picture went; into a pipe, and with standard output in either case, nothing
// changes.
TEST(CommandLine, DrawingWithoutAMonitorSaysWhereThePictureWent) {
  Sandbox sandbox;
  sandbox.SetEnv("VANTO_MONITOR", "off");
  sandbox.Write("PHOTO.VNT", vantotest::ReadFile(vantotest::SourcePath("samples/PHOTO.VNT")));
  const ProcessResult piped = sandbox.Run("view16", {"PHOTO.VNT"}, "\n");
  EXPECT_EQ(piped.exitCode, 0);
  EXPECT_EQ(piped.err, "") << "not a terminal: no hint";

  const std::string script = vantotest::FindOnPath("script");
  if (script.empty()) GTEST_SKIP() << "no script (Debian package bsdutils) for a terminal";
  // Standard output into a file, standard error on script's terminal.
  const auto onTerminal = [&](const std::string& command) {
    return sandbox.Run(script, {"-q", "-e", "-c", command, "/dev/null"}, "", 20000);
  };
  const std::string view16 = vantotest::ProgramPath("view16").string();
  const ProcessResult shown = onTerminal("printf '\\n' | " + view16 + " PHOTO.VNT > out.txt");
  EXPECT_EQ(shown.exitCode, 0) << shown.out;
  const std::string hint =
      "view16: the picture is on the emulated PC-9801's screen (machine file " +
      sandbox.MachinePath().string() +
      "); see it with 'pc98 monitor' or save it with 'pc98 shot FILE.png'\r\n";
  EXPECT_EQ(shown.out, hint) << "once";
  EXPECT_EQ(vantotest::ReadFile(sandbox.Dir() / "out.txt"), piped.out) << "standard output as ever";

  // A run that draws nothing (a missing file) says nothing.
  const ProcessResult missing = onTerminal(view16 + " MISSING.VNT > /dev/null");
  EXPECT_EQ(missing.out.find("pc98 monitor"), std::string::npos) << missing.out;
}

}  // namespace
