// view16 run as a program on a machine file of its own: command line, messages, exit codes
// and what it leaves on the machine.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/machine/machine_file.h"
#include "tests/support/host_status.h"
#include "tests/support/process.h"
#include "tests/support/vnt_encoder.h"
#include "tools/pc98/png_screen.h"
#include "view16/viewer.h"

namespace {

using vantotest::ProcessResult;
using vantotest::Sandbox;

// The expected text repeats the writer, date and time that Picture() and the hand-made 80 x 50
// picture set, so change them together. The writer is padded to eight characters, hence the two
// spaces after TESTER. The area ends in the size itself: 80 x 50 prints (80,50), not (79,49).
std::string Report(int width, int height) {
  return "Produced by TESTER  \nMaked Date 90/01/02\nMaked Time 12:00:00\nData Area (0,0)-(" +
         std::to_string(width) + "," + std::to_string(height) + ")\nPush [RETURN] \n";
}

// Every sample is 9 in all three planes, so the picture has one colour, which the palette listing
// shows as (4,4,4).
std::string Picture(int width, int height) {
  vantotest::VntPicture picture = vantotest::FilledPicture(
      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), false, 9);
  picture.writer = "TESTER";
  picture.date = "90/01/02";
  picture.time = "12:00:00";
  return vantotest::EncodeVnt(picture);
}

TEST(View16Names, DotRuleForTheExtension) {
  EXPECT_EQ(view16::WithDefaultExtension("PIC"), "PIC.vnt");
  EXPECT_EQ(view16::WithDefaultExtension("PIC.DAT"), "PIC.DAT");
  EXPECT_EQ(view16::WithDefaultExtension("dir.d/pic"), "dir.d/pic") << "a dot anywhere counts";
  // The empty name is not special: it becomes ".vnt", which is why an empty answer to the prompt
  // ends in "Not Found.vnt" below.
  EXPECT_EQ(view16::WithDefaultExtension(""), ".vnt");
}

// The console lines of the colour choice for a palette whose entries after `entries` are
// all black.
std::string ClusterLines(const std::vector<std::string>& entries) {
  // The single star is fixed text, so this helper suits only pictures whose clustering prints
  // exactly one.
  std::string lines = "Checking Data...\nNow Clustering...\n*\nFinished.\n";
  for (std::size_t i = 0; i < 16; ++i) {
    // All 16 entries are listed whatever the picture holds: {"(4,4,4)"} gives "0: (4,4,4)" and
    // then "1: (0,0,0)" to "15: (0,0,0)".
    lines += std::to_string(i) + ": " + (i < entries.size() ? entries[i] : "(0,0,0)") + "\n";
  }
  return lines + "Now Creating Table...\nDrawing...\n";
}

// 80 x 50, white in the left half and black in the right. Worked out by hand: the two
// cells (15,15,15) and (0,0,0) both count 2,000; black is met first in the seed scan and
// becomes entry 0, white entry 1, the other 14 seeds black; one pass changes nothing.
// Drawn 8 x 8, a white pixel leaves an error of 31 - 30 = 1 and a black one 0, so no sum of
// neighbours reaches a whole step: screen columns 0..319 are entry 1, the rest entry 0.
TEST(View16, DrawsATwoColourPictureAsWorkedOut) {
  Sandbox sandbox;
  vantotest::VntPicture picture = vantotest::FilledPicture(80, 50);
  picture.writer = "TESTER";
  picture.date = "90/01/02";
  picture.time = "12:00:00";
  for (int y = 0; y < 50; ++y) {
    // Half of each 80-pixel row is set, so 40 x 50 = 2,000 pixels are white and as many stay
    // black.
    for (int x = 0; x < 40; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * 80 + x);
      picture.red[i] = picture.green[i] = picture.blue[i] = 31;
    }
  }
  // The name is in capitals while the run below asks for "pic", which becomes "pic.vnt": the file
  // must be found whatever its letter case.
  sandbox.Write("PIC.VNT", vantotest::EncodeVnt(picture));
  {
    // A machine left dirty by an earlier program.
    pc98::MachineFile machine;
    // No save call follows, so the dirty state has to be in the file by the time this block ends
    // and the object is destroyed, before view16 starts.
    ASSERT_TRUE(vantotest::Succeeded(machine.Open(sandbox.MachinePath())));
    for (auto& page : machine.State().pages) {
      for (auto& plane : page)
        plane.fill(0xA5);
    }
    // Both page numbers start at 1 so that the zeros checked at the end prove view16 set them
    // itself.
    machine.State().displayPage = 1;
    machine.State().drawPage = 1;
  }
  // The second argument must change nothing, and the newline answers "Push [RETURN]".
  const ProcessResult run = sandbox.Run("view16", {"pic", "ignored"}, "\n");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  // Ten letters for each plane of this picture; the 3 x 2 picture in the next test gets none, just
  // "...End".
  const std::string letters = std::string(10, 'R') + "...End\n" + std::string(10, 'G') +
                              "...End\n" + std::string(10, 'B') + "...End\n";
  EXPECT_EQ(run.out, Report(80, 50) + letters + ClusterLines({"(0,0,0)", "(15,15,15)"}));

  // view16 has already exited, so the shot shows what it left in the machine file both programs
  // share.
  const ProcessResult shot = sandbox.Run("pc98", {"shot", "screen.png"});
  ASSERT_EQ(shot.exitCode, 0) << shot.err;
  const auto read = pc98tool::ReadIndexedPng((sandbox.Dir() / "screen.png").string());
  ASSERT_TRUE(read) << read.Message();
  const pc98tool::IndexedPng& png = *read;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      // ASSERT stops at the first wrong pixel; EXPECT could report up to 256,000 of them.
      ASSERT_EQ(png.frame.At(x, y), x < 320 ? 1 : 0) << x << "," << y;
    }
  }
  EXPECT_EQ(png.palette[1], (pc98::Rgb8{255, 255, 255}));
  EXPECT_EQ(png.palette[0], (pc98::Rgb8{0, 0, 0}));
  EXPECT_EQ(png.palette[15], (pc98::Rgb8{0, 0, 0})) << "every register was loaded";

  pc98::MachineFile machine;
  ASSERT_TRUE(vantotest::Succeeded(machine.Open(sandbox.MachinePath())));
  const pc98::MachineState& state = machine.State();
  EXPECT_EQ(state.graphicsOn, 1);
  EXPECT_EQ(state.displayArea, 0xC0);
  EXPECT_EQ(state.analogMode, 1);
  EXPECT_EQ(state.displayPage, 0);
  EXPECT_EQ(state.drawPage, 0);
  // Page 1 was filled with 0xA5 above, so zeros here mean it was actively cleared.
  for (const auto& plane : state.pages[1]) {
    EXPECT_TRUE(std::all_of(plane.begin(), plane.end(), [](std::uint8_t b) { return b == 0; }))
        << "page 1 stays cleared";
  }
}

TEST(View16, AsksForTheNameWithoutAnArgument) {
  Sandbox sandbox;
  sandbox.Write("ramp.vnt", Picture(3, 2));
  // The first line answers the name prompt, the second "Push [RETURN]".
  const ProcessResult run = sandbox.Run("view16", {}, "RAMP\n\n");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "File Name:[.VNT]\n" + Report(3, 2) + "...End\n...End\n...End\n" +
                         ClusterLines({"(4,4,4)"}));
}

struct FailureCase {
  const char* name;
  std::vector<std::string> args;
  // Everything the program gets on standard input; an empty string means the input ends at once.
  std::string input;
  std::string expected;  // the whole standard output
  int exitCode;
};

TEST(View16, FailuresGiveOneLineAndTheirExitCode) {
  // All cases share this sandbox, so each file needs a name of its own.
  Sandbox sandbox;
  std::string wrongCase = Picture(4, 4);
  wrongCase[0] = 'q';
  sandbox.Write("lower.vnt", wrongCase);
  // Sixty bytes end inside the 128-byte header, whereas early.vnt below loses just its last byte.
  sandbox.Write("short.vnt", Picture(4, 4).substr(0, 60));
  std::string endsEarly = Picture(4, 4);
  endsEarly.resize(endsEarly.size() - 1);
  sandbox.Write("early.vnt", endsEarly);
  std::filesystem::create_directory(sandbox.Dir() / "folder.vnt");
  const auto sized = [&](const char* name, int width, int height) {
    vantotest::VntPicture picture = vantotest::FilledPicture(1, 1);
    std::string header = vantotest::VntHeader(picture);
    // Width and height are stored high byte first: 700 is 0x02BC, so byte 53 gets 0x02 and byte 54
    // gets 0xBC.
    header[53] = static_cast<char>(width >> 8);
    header[54] = static_cast<char>(width);
    header[55] = static_cast<char>(height >> 8);
    header[56] = static_cast<char>(height);
    sandbox.Write(name, header + "\x00");
  };
  sized("zero.vnt", 0, 100);
  sized("wide.vnt", 700, 10);
  // Each side is within 640 x 400, but 320 x 201 = 64,320 pixels is over 64,000. The wide and tall
  // files are the reverse: 7,000 and 40,100 pixels, with one side too long.
  sized("many.vnt", 320, 201);
  sized("tall.vnt", 100, 401);

  const std::string tooBig = " cannot be shown: at most 640 x 400 and 64000 pixels\n";
  const std::vector<FailureCase> cases = {
      {"empty name", {}, "\n", "File Name:[.VNT]\nNot Found.vnt\n", 1},
      {"closed input", {}, "", "File Name:[.VNT]\nNot Found.vnt\n", 1},
      {"missing file", {"nothere"}, "", "Not Foundnothere.vnt\n", 1},
      {"directory", {"folder.vnt"}, "", "Not Foundfolder.vnt\n", 1},
      {"signature case", {"lower"}, "", "Only Use VANTO Ver.3.01\n", 1},
      {"width 0", {"zero"}, "", "Picture size 0 x 100" + tooBig, 1},
      {"width 700", {"wide"}, "", "Picture size 700 x 10" + tooBig, 1},
      {"64,320 samples", {"many"}, "", "Picture size 320 x 201" + tooBig, 1},
      {"height 401", {"tall"}, "", "Picture size 100 x 401" + tooBig, 1},
  };
  for (const FailureCase& c : cases) {
    const ProcessResult run = sandbox.Run("view16", c.args, c.input);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
    EXPECT_EQ(run.out, c.expected) << c.name;
    // A refused picture must end the run without waiting for RETURN.
    EXPECT_FALSE(run.timedOut) << c.name;
  }
  for (const char* name : {"short", "early"}) {
    const ProcessResult run = sandbox.Run("view16", {name}, "\n");
    EXPECT_EQ(run.exitCode, 100) << name;
    // Cuts off whatever was printed before the error, so the newline count below also proves that
    // the error line comes last. What follows "at" is left unchecked.
    const std::string last = run.out.substr(run.out.rfind("Runtime"));
    EXPECT_TRUE(last.starts_with("Runtime error 100 at ")) << name << ": " << run.out;
    EXPECT_EQ(std::count(last.begin(), last.end(), '\n'), 1) << "one line";
  }
}

TEST(View16, TooLittleMemoryGivesTheLargestBlock) {
  Sandbox sandbox;
  sandbox.SetEnv("VANTO_DOS_FREE", "11999");
  // No picture called "any" exists, yet the complaint is about memory: that check has to come
  // before the file is looked for.
  const ProcessResult run = sandbox.Run("view16", {"any"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "Not Enough Memory.\n11999\n");
}

TEST(View16, RefusesAForeignMachineFileWithoutTouchingIt) {
  Sandbox sandbox;
  const std::string foreign = "this is someone else's file\n";
  sandbox.Write("machine.pc98", foreign);
  const ProcessResult run = sandbox.Run("view16", {"any"});
  EXPECT_EQ(run.exitCode, 1);
  // "any" is missing here too, but no "Not Found" may appear: the machine file is refused first,
  // and on standard error.
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("not a machine file"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
  EXPECT_EQ(vantotest::ReadFile(sandbox.MachinePath()), foreign);
}

}  // namespace

namespace {

// The DOS programs answer --help with their usage and touch no machine file.
TEST(DosPrograms, HelpPrintsTheUsageAndStartsNothing) {
  for (const char* program : {"view16", "prnout", "somba", "dithramp", "fillramp"}) {
    // A fresh sandbox for each program, so a machine file found below can only come from this run.
    Sandbox sandbox;
    const ProcessResult run = sandbox.Run(program, {"--help"});
    EXPECT_EQ(run.exitCode, 0) << program;
    EXPECT_TRUE(run.out.starts_with(std::string("Usage: ") + program))
        << program << ": " << run.out;
    EXPECT_FALSE(std::filesystem::exists(sandbox.MachinePath())) << program;
  }
}

}  // namespace
