// Names with line ends and other control characters in refusals: every refusal stays one
// line, the name shown with escapes ("\n", "\x1B").
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class EscapedName : public testing::TestWithParam<Case> {};

const std::string kEscape = "\x1b[2J";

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
  sandbox.Write("PIC.VNT", vantotest::EncodeVnt(vantotest::FilledPicture(4, 2)));
  sandbox.Write("bad\nname.VNT" + kEscape, "not a picture");
  if (!c.mouse.empty()) sandbox.SetEnv("VANTO_MOUSE", c.mouse);
  if (!c.printer.empty()) sandbox.SetEnv("VANTO_PRINTER", c.printer);
  const ProcessResult run = sandbox.Run(c.program, c.args, "\n");
  EXPECT_NE(run.exitCode, 0);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(c.shown), std::string::npos) << run.err;
}

}  // namespace
