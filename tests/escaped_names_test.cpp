// Names with line ends and other control characters in refusals: every refusal stays one
// line, the name shown with escapes ("\n", "\x1B").
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/machine/machine_state.h"
#include "tests/support/process.h"
#include "tests/support/vnt_encoder.h"

namespace {

using vantotest::ProcessResult;
using vantotest::Sandbox;

struct Case {
  std::string name;
  std::string program;
  std::vector<std::string> args;
  std::string mouse, printer;  // VANTO_MOUSE, VANTO_PRINTER when not empty
  std::string shown;           // what standard error holds of the name
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class EscapedName : public testing::TestWithParam<Case> {};

// On an ANSI terminal this sequence clears the screen, so a name holding it would do harm if
// printed unescaped.
const std::string kEscape = "\x1b[2J";

// The row names become part of the test names, so they have to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Refusals, EscapedName,
    testing::Values(
        Case{"pc98_load", "pc98", {"load", "two\nlines.png"}, "", "", "two\\nlines.png: "},
        Case{"pc98_printout", "pc98", {"printout", "in\r.prn", "out.png"}, "", "", "in\\r.prn: "},
        Case{"pc98_shot", "pc98", {"shot", "no\ndir/out.png"}, "", "", "no\\ndir/out.png: "},
        Case{"pc98_unknown_command", "pc98", {"sh\not"}, "", "", "sh\\not"},
        Case{"vnt2png", "vnt2png", {"bad\nname.VNT" + kEscape}, "", "", "bad\\nname.VNT\\x1B[2J: "},
        Case{"vnt2png_output",
             "vnt2png",
             {"--output", "no\ndir/x.png", "PIC.VNT"},
             "",
             "",
             "no\\ndir/x.png"},
        Case{"mouse_script", "dithramp", {}, "mouse\nscript.txt", "", "mouse\\nscript.txt: "},
        Case{"printer_sink", "prnout", {"PIC.VNT"}, "", "no\ndir/p.prn", "no\\ndir/p.prn: "}),
    [](const auto& info) { return info.param.name; });

TEST_P(EscapedName, TheRefusalIsOneLineWithTheNameEscaped) {
  const Case& c = GetParam();
  Sandbox sandbox;
  // A valid picture lets the rows with a bad output or printer path get past their input.
  sandbox.Write("PIC.VNT", vantotest::EncodeVnt(vantotest::FilledPicture(4, 2)));
  // This file exists under the odd name, so the vnt2png row is refused for its content and not for
  // a missing file.
  sandbox.Write("bad\nname.VNT" + kEscape, "not a picture");
  if (!c.mouse.empty()) sandbox.SetEnv("VANTO_MOUSE", c.mouse);
  if (!c.printer.empty()) sandbox.SetEnv("VANTO_PRINTER", c.printer);
  const ProcessResult run = sandbox.Run(c.program, c.args, "\n");
  EXPECT_NE(run.exitCode, 0);
  // The one line end counted is the message's own. With "two\nlines.png" printed raw the count
  // would be 2.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(c.shown), std::string::npos) << run.err;
}

// The machine file's refusals and the environment's values in them: a line end in the
// machine's path or in a VANTO_* value is shown escaped, as in every other refusal.
struct MachineCase {
  std::string name;
  std::string program;
  std::vector<std::string> args;
  // Each test calls this with its own sandbox, because the full paths are not known until that
  // sandbox exists.
  std::function<void(Sandbox&)> setUp;
  std::string shown;
};

void PrintTo(const MachineCase& c, std::ostream* out) {
  *out << c.name;
}

class EscapedMachineName : public testing::TestWithParam<MachineCase> {};

// This only points the variable at the path and creates nothing there, so the callers put the
// directory or file in place themselves.
void MachineAt(Sandbox& sandbox, const std::string& name) {
  sandbox.SetEnv("VANTO_MACHINE", (sandbox.Dir() / name).string());
}

void MachineIsDirectory(Sandbox& sandbox) {
  std::filesystem::create_directory(sandbox.Dir() / "a\nb");
  MachineAt(sandbox, "a\nb");
}

void MachineOfWrongSize(Sandbox& sandbox) {
  sandbox.Write("a\nb.machine", "not a machine");
  MachineAt(sandbox, "a\nb.machine");
}

void MachineWithWrongSignature(Sandbox& sandbox) {
  // The size is exactly right, so the file passes a size check and its contents have to give it
  // away.
  sandbox.Write("a\nb.machine", std::string(sizeof(pc98::MachineState), 'x'));
  MachineAt(sandbox, "a\nb.machine");
}

// The default machine in a private directory that others may enter.
void OpenPrivateDirectory(Sandbox& sandbox) {
  // The line end sits in the parent directory, so the refusal has to escape the whole path and not
  // just the last name.
  const std::filesystem::path dir = sandbox.Dir() / "s\nt" / "vanto";
  std::filesystem::create_directories(dir);
  // The mode is set explicitly because the one given at creation depends on the umask. With 0755
  // other users can list and enter the directory.
  chmod(dir.c_str(), 0755);
  // With both of these unset, the default machine's place comes from XDG_STATE_HOME, set below.
  sandbox.UnsetEnv("VANTO_MACHINE");
  sandbox.UnsetEnv("XDG_RUNTIME_DIR");
  sandbox.SetEnv("XDG_STATE_HOME", (sandbox.Dir() / "s\nt").string());
}

// The directory and open-directory cases run through both view16 and pc98, so both programs must
// word them alike. The last two rows leave the machine's path alone and break a setting: "1\n2"
// must be refused whole, not read as 1.
INSTANTIATE_TEST_SUITE_P(
    Refusals, EscapedMachineName,
    testing::Values(
        MachineCase{
            "view16_directory", "view16", {"PIC.VNT"}, MachineIsDirectory, "a\\nb is a directory"},
        MachineCase{
            "pc98_directory", "pc98", {"reset"}, MachineIsDirectory, "a\\nb is a directory"},
        MachineCase{
            "view16_wrong_size", "view16", {"PIC.VNT"}, MachineOfWrongSize, "a\\nb.machine"},
        MachineCase{"view16_wrong_signature",
                    "view16",
                    {"PIC.VNT"},
                    MachineWithWrongSignature,
                    "a\\nb.machine"},
        MachineCase{"view16_private_directory",
                    "view16",
                    {"PIC.VNT"},
                    OpenPrivateDirectory,
                    "s\\nt/vanto is open to other users"},
        MachineCase{"pc98_private_directory",
                    "pc98",
                    {"reset"},
                    OpenPrivateDirectory,
                    "s\\nt/vanto is open to other users"},
        MachineCase{"view16_pause",
                    "view16",
                    {"PIC.VNT"},
                    [](Sandbox& sandbox) { sandbox.SetEnv("VANTO_PAUSE", "o\nn"); },
                    "VANTO_PAUSE must be on or off, not \"o\\nn\""},
        MachineCase{"view16_free_memory",
                    "view16",
                    {"PIC.VNT"},
                    [](Sandbox& sandbox) { sandbox.SetEnv("VANTO_DOS_FREE", "1\n2"); },
                    "not \"1\\n2\""}),
    [](const auto& info) { return info.param.name; });

TEST_P(EscapedMachineName, TheRefusalIsOneLineWithTheNameEscaped) {
  const MachineCase& c = GetParam();
  Sandbox sandbox;
  sandbox.Write("PIC.VNT", vantotest::EncodeVnt(vantotest::FilledPicture(4, 2)));
  // The setup has to come before the run, since the program sees only the files and environment
  // present when it starts.
  c.setUp(sandbox);
  const ProcessResult run = sandbox.Run(c.program, c.args, "\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // line begins with the program's name, as in "view16: ".
  EXPECT_EQ(run.err.rfind(c.program + ": ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(c.shown), std::string::npos) << run.err;
}

}  // namespace
