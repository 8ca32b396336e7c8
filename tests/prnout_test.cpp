// prnout: the ink levels and the dither, and the program run end to end on a machine of
// its own with the printer port captured in a file, checked byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <map>
#include <set>

#include "prnout/file_reader.h"
#include "prnout/print_raster.h"
#include "prnout/prnout.h"
#include "tests/support/printer_stream.h"
#include "tests/support/process.h"
#include "tests/support/vnt_encoder.h"

namespace {

using vantotest::ColumnDots;
using vantotest::kBandBytes;
using vantotest::kSetUpBytes;
using vantotest::ProcessResult;
using vantotest::Sandbox;

// Tests of the ink tables, dither matrix, size rule, file names and open errors call prnout's
// functions directly; the others start the program in a sandbox and judge its exit code, its
// output and the captured printer stream. The two groups meet in one rule: a sample s looks up
// level L at 31 - s, and an ink prints where the matrix entry is below 2 x L. PrnoutRun sets the
// capture path before any test body runs, and Print goes from a picture to its stream. Runs within
// one test share that capture file, so the loops over cases delete it before each run. The four
// constants number the passes of a band in sending order and serve as offsets into it.
constexpr int kYellow = 0, kMagenta = 1, kCyan = 2, kBlack = 3;

TEST(PrnoutInk, LevelsAreTheTruncatedPowersNotTheIdentity) {
  // Trunc(31 * (k / 31)) in 6-byte reals comes out one low where the power lies just below
  // k / 31.
  const std::set<int> oneLow = {1, 6, 11, 13, 26};
  prnout::InkLevelTables tables{};
  prnout::BuildInkLevelTable(tables);
  // The table index is the wanted ink, 31 - sample. Index 1 gives level 0, so sample 30 prints as
  // white as sample 31, and indexes 5 and 6 both give level 5, which makes samples 26 and 25 look
  // alike.
  for (int k = 0; k < 32; ++k) {
    const int expected = oneLow.contains(k) ? k - 1 : k;
    EXPECT_EQ(tables.yellow[k], expected) << k;
    EXPECT_EQ(tables.magenta[k], expected) << k;
    EXPECT_EQ(tables.cyan[k], expected) << k;
  }
}

// The 64 cells are 61 single values plus three cells of 61. Level 31 inks entries below 62 and so
// fills the cell; level 30 inks those below 60, which is 60 dots.
TEST(PrnoutInk, DitherMatrixHoldsEachValueOnceAndSixtyOneThrice) {
  std::map<int, int> seen;
  for (const auto& row : prnout::DitherMatrix) {
    for (const std::int16_t value : row)
      ++seen[value];
  }
  for (int value = 0; value <= 60; ++value)
    EXPECT_EQ(seen[value], 1) << value;
  EXPECT_EQ(seen[61], 3);
  // The loop and the check of 61 cover 62 keys, so a larger map means that the matrix holds a
  // value outside 0 to 61.
  EXPECT_EQ(seen.size(), 62u);
}

// For these sizes both divisions come out even: 256 x 240 gives 1280 / 256 = 5 and 1200 / 240 = 5.
// Sizes that leave a remainder are covered by RasterBeyondThePicturePrintsWhite.
TEST(PrnoutSize, ListedSizesFillTheRasterExactly) {
  struct Case {
    std::uint16_t width, height;
    std::int16_t scaleX, scaleY;
  };
  for (const Case c : {Case{320, 200, 4, 6}, Case{160, 100, 8, 12}, Case{640, 100, 2, 12},
                       Case{256, 240, 5, 5}, Case{1280, 50, 1, 24}}) {
    // Fatal on purpose, so that scale factors are asked for only after the size has been accepted.
    ASSERT_TRUE(prnout::FitsPrintRaster(c.width, c.height));
    const prnout::PrintScale scale = prnout::ScaleFactors(c.width, c.height);
    EXPECT_EQ(scale.scaleX, c.scaleX) << c.width << "x" << c.height;
    EXPECT_EQ(scale.scaleY, c.scaleY) << c.width << "x" << c.height;
    EXPECT_EQ(scale.scaleX * c.width, 1280);
    EXPECT_EQ(scale.scaleY * c.height, 1200);
  }
}

TEST(PrnoutSize, RasterTakesOneToThe1280By1200AndAtMost64000Samples) {
  struct Case {
    std::uint16_t width, height;
    bool fits;
  };
  // Each limit is tested from both sides. 1280 x 50 is exactly 64,000 samples and 53 x 1200 is
  // 63,600, while 320 x 201 is 64,320 and 1280 x 51 is 65,280. 1281 x 1 and 1 x 1201 have few
  // samples, so only the side length can refuse them.
  for (const Case c :
       {Case{1, 1, true}, Case{1280, 50, true}, Case{53, 1200, true}, Case{320, 200, true},
        Case{0, 1, false}, Case{1, 0, false}, Case{1281, 1, false}, Case{1, 1201, false},
        Case{320, 201, false}, Case{1280, 51, false}}) {
    EXPECT_EQ(prnout::FitsPrintRaster(c.width, c.height), c.fits) << c.width << "x" << c.height;
  }
}

TEST(PrnoutNames, DotRuleForTheExtension) {
  EXPECT_EQ(prnout::WithVntExtension("PIC"), "PIC.VNT");
  EXPECT_EQ(prnout::WithVntExtension("pic.dat"), "pic.dat");
  EXPECT_EQ(prnout::WithVntExtension("dir.d/pic"), "dir.d/pic") << "a dot anywhere counts";
  // An empty name has no dot and becomes a bare extension. This is why an empty line at the prompt
  // opens a file called ".VNT".
  EXPECT_EQ(prnout::WithVntExtension(""), ".VNT");
}

// The lines must match character for character, since the end-to-end failure test expects the same
// texts on standard output. There a directory given as the picture ends with the AccessDenied line
// and exit code 1.
TEST(PrnoutOpen, DosErrorsGiveTheirLinesAndExitCodes) {
  EXPECT_EQ(prnout::OpenFailureFor(pc98::DosError::FileNotFound).exitCode, 2);
  EXPECT_EQ(prnout::OpenFailureFor(pc98::DosError::PathNotFound).exitCode, 3);
  EXPECT_EQ(prnout::OpenFailureFor(pc98::DosError::AccessDenied).exitCode, 1);
  EXPECT_EQ(prnout::OpenFailureFor(pc98::DosError::FileNotFound).line,
            "？？？　そんなファイルないよ　？？？");
  EXPECT_EQ(prnout::OpenFailureFor(pc98::DosError::PathNotFound).line,
            "？？？　パスが変なの．．．   ？？？");
  EXPECT_EQ(prnout::OpenFailureFor(pc98::DosError::AccessDenied).line,
            "？？？　良くわかんないけどエラーなの．．．　？？？");
}

// End to end: prnout on a sandboxed machine, its printer port captured in page.prn.
class PrnoutRun : public ::testing::Test {
 protected:
  // Members are built before the constructor body runs, so `sandbox` is ready here although it is
  // declared last.
  PrnoutRun() { sandbox.SetEnv("VANTO_PRINTER", PrinterPath().string()); }

  std::filesystem::path PrinterPath() const { return sandbox.Dir() / "page.prn"; }
  // Reads the file anew at each call, so a string kept from an earlier run can be compared with
  // what a later run left behind.
  std::string Printed() const { return vantotest::ReadFile(PrinterPath()); }

  // Takes the picture by value because it overwrites the writer, date and time. Report expects
  // exactly these three values, so change both together.
  void WritePicture(const std::string& name, vantotest::VntPicture picture) const {
    picture.writer = "TESTER";
    picture.date = "90/01/02";
    picture.time = "12:00:00";
    sandbox.Write(name, vantotest::EncodeVnt(picture));
  }

  // Prints `picture` and returns the stream; the run must succeed.
  std::string Print(const vantotest::VntPicture& picture) {
    WritePicture("PIC.VNT", picture);
    // The argument has no dot, so the program itself adds .VNT. The newline on standard input
    // answers "Push [RETURN]".
    const ProcessResult run = sandbox.Run("prnout", {"PIC"}, "\n");
    // EXPECT and not ASSERT: GoogleTest's fatal checks return without a value and do not compile
    // in a function that returns a string.
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string stream = Printed();
    // One pass is 3 bytes of colour selection, 6 of bit image command, 3 x 1280 of data and a CR,
    // 3,850 in all. Four passes and a line feed make the 15,401 bytes of a band.
    EXPECT_EQ(stream.size(), 770064u) << "14 set-up bytes and 50 bands of 15,401";
    return stream;
  }

  Sandbox sandbox;
};

// The header report as the program prints it. The writer's name is padded to 8 characters, which
// leaves two blanks after TESTER, and the second corner is the plain width and height, not the
// last pixel's coordinates.
std::string Report(int width, int height) {
  return "Produced by TESTER  \nMaked Date 90/01/02\nMaked Time 12:00:00\nData Area (0,0)-(" +
         std::to_string(width) + "," + std::to_string(height) + ")\nPush [RETURN] \n";
}

TEST_F(PrnoutRun, WhitePictureSendsFiftyBandsWithoutADot) {
  const std::string stream = Print(vantotest::FilledPicture(320, 200, false, 31));
  // Print returns only the printer stream, so a second run is needed to see the screen output. It
  // also leaves a second capture for the truncation check at the end.
  const ProcessResult again = sandbox.Run("prnout", {"PIC"}, "\n");
  // A 320 x 200 picture shows 40 letters per colour in the order red, green, blue. Pictures of a
  // few pixels show none, only the three "...End" lines, as the file name test expects.
  const std::string letters = std::string(40, 'R') + "...End\n" + std::string(40, 'G') +
                              "...End\n" + std::string(40, 'B') + "...End\n";
  EXPECT_EQ(again.out, Report(320, 200) + letters) << "nothing is written while printing";

  std::string expected = kSetUpBytes;
  // Blank bands are still sent in full, with all four passes, so the length of the stream does not
  // depend on the picture.
  for (int band = 0; band < 50; ++band)
    expected += vantotest::Band(vantotest::EveryColumn(0, 0, 0));
  EXPECT_EQ(expected.size(), 770064u);
  // Compared inside EXPECT_TRUE because EXPECT_EQ would dump both strings of 770,064 bytes on a
  // failure.
  EXPECT_TRUE(stream == expected) << "the stream differs from the protocol's";
  EXPECT_EQ(stream.substr(0, 14), kSetUpBytes);
  EXPECT_EQ(stream.substr(14, 3), "\033C6") << "the first band opens with yellow";
  EXPECT_EQ(stream.back(), '\n') << "the last byte is the 50th band's line feed";
  // Had the second run appended, the file would now be 1,540,128 bytes long.
  EXPECT_EQ(Printed(), stream) << "a second run truncates the capture";
}

TEST_F(PrnoutRun, BlackPictureInksEveryColourDotAndNoBlackOne) {
  const std::string stream = Print(vantotest::FilledPicture(320, 200, false, 0));
  std::string expected = kSetUpBytes;
  for (int band = 0; band < 50; ++band) {
    // Sample 0 gives level 31, which inks every cell of the matrix in yellow, magenta and cyan.
    // Black comes from these three on top of each other.
    expected += vantotest::Band(vantotest::EveryColumn(0xFF, 0xFF, 0xFF));
  }
  EXPECT_TRUE(stream == expected) << "the stream differs from the protocol's";
}

// 160 x 50 gives scale factors 8 and 24: source pixel (i, 0) prints as columns 8i..8i+7 of
// the first band, three whole 8 x 8 cells.
TEST_F(PrnoutRun, SamplesPrintTwiceTheirLevelPerCell) {
  struct Case {
    std::uint8_t sample;
    int dotsPer64;  // 2 x level, 64 for level 31
  };
  // Sample 24 looks up index 7, which is level 7 and so 14 dots. Sample 25 looks up index 6, which
  // is level 5 and so only 10: the step between neighbours is uneven where the table is one low.
  const std::vector<Case> cases = {{31, 0},  {30, 0},  {29, 4}, {26, 10}, {25, 10}, {24, 14},
                                   {16, 30}, {15, 32}, {8, 46}, {1, 60},  {0, 64}};
  vantotest::VntPicture picture = vantotest::FilledPicture(160, 50, false, 31);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Index i is pixel (i, 0), as samples are stored row by row. Equal values in the three planes
    // give each ink the same level.
    picture.red[i] = picture.green[i] = picture.blue[i] = cases[i].sample;
  }
  const std::string stream = Print(picture);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    for (const int ink : {kYellow, kMagenta, kCyan}) {
      int dots = 0;
      for (std::size_t x = 8 * i; x < 8 * i + 8; ++x) {
        dots += std::popcount(ColumnDots(stream, 0, ink, x));
      }
      // A band is 24 rows high, three matrix cells, so the 8 columns of a pixel hold three times
      // the dots of one cell. Sample 25 gives 3 x 10 = 30.
      EXPECT_EQ(dots, 3 * cases[i].dotsPer64)
          << "sample " << int{cases[i].sample} << " ink " << ink;
    }
  }
  // Samples 30 and 31, and 25 and 26, have the same level, so the same dots.
  for (const int ink : {kYellow, kMagenta, kCyan}) {
    // Cases 0 and 1 occupy columns 0..7 and 8..15, cases 3 and 4 columns 24..31 and 32..39. The
    // pairs lie 8 columns apart, one matrix width, so equal levels must give identical dots and
    // not just equal counts.
    for (std::size_t x = 0; x < 8; ++x) {
      EXPECT_EQ(ColumnDots(stream, 0, ink, x), ColumnDots(stream, 0, ink, 8 + x));
      EXPECT_EQ(ColumnDots(stream, 0, ink, 24 + x), ColumnDots(stream, 0, ink, 32 + x));
    }
  }
  // The fourth pass is sent but stays empty, even under the pixel of sample 0.
  for (int band = 0; band < 50; ++band) {
    for (std::size_t x = 0; x < 1280; ++x)
      ASSERT_EQ(ColumnDots(stream, band, kBlack, x), 0u);
  }
}

// Level 5 (sample 25) inks the cells where the matrix entry is 0 to 9, in each ink's own
// orientation. The entries 0..9 stand at (u, v) = (3,3) (7,7) (3,4) (7,0) (2,4) (6,0)
// (2,3) (6,7) (3,2) (7,6); yellow reads (u, v), magenta (u, 7 - v), cyan (7 - u, 7 - v).
TEST_F(PrnoutRun, InksUseTheMatrixInMirrorOrientations) {
  using Cells = std::set<std::pair<int, int>>;
  const Cells yellow = {{3, 3}, {7, 7}, {3, 4}, {7, 0}, {2, 4},
                        {6, 0}, {2, 3}, {6, 7}, {3, 2}, {7, 6}};
  const Cells magenta = {{3, 4}, {7, 0}, {3, 3}, {7, 7}, {2, 3},
                         {6, 7}, {2, 4}, {6, 0}, {3, 5}, {7, 1}};
  const Cells cyan = {{4, 4}, {0, 0}, {4, 3}, {0, 7}, {5, 3},
                      {1, 7}, {5, 4}, {1, 0}, {4, 5}, {0, 1}};
  const std::string stream = Print(vantotest::FilledPicture(320, 200, false, 25));
  for (const auto& [ink, cells] :
       {std::pair{kYellow, yellow}, {kMagenta, magenta}, {kCyan, cyan}}) {
    // The first, a middle and the last band. As 24 is a multiple of 8, the pattern starts afresh
    // at each band's top row.
    for (const int band : {0, 27, 49}) {
      for (std::size_t x = 0; x < 1280; ++x) {
        const std::uint32_t dots = ColumnDots(stream, band, ink, x);
        for (int row = 0; row < 24; ++row) {
          const int y = band * 24 + row;
          const bool expected = cells.contains({static_cast<int>(x % 8), y % 8});
          // The shift binds tighter than the &, so this tests bit `row` of the column, with bit 0
          // as the band's top row.
          ASSERT_EQ((dots >> row & 1) != 0, expected) << "ink " << ink << " at " << x << "," << y;
        }
      }
    }
  }
}

// 53 x 1200 gives scale factors 24 and 1, so one source row is one dot row. Black rows 1,
// 10 and 23 land in the first band's bytes 0, 1 and 2; row 24 opens the second band.
TEST_F(PrnoutRun, ColumnBytesHoldRowsTopFirstFromBitZero) {
  vantotest::VntPicture picture = vantotest::FilledPicture(53, 1200, false, 31);
  for (const int row : {1, 10, 23, 24}) {
    for (int x = 0; x < 53; ++x) {
      const std::size_t i = static_cast<std::size_t>(row * 53 + x);
      picture.red[i] = picture.green[i] = picture.blue[i] = 0;
    }
  }
  const std::string stream = Print(picture);
  for (const int ink : {kYellow, kMagenta, kCyan}) {
    for (std::size_t x = 0; x < 1280; ++x) {
      const bool inPicture = x < 53 * 24;  // columns 1272..1279 lie beyond the picture
      // Skips the set-up, the passes before this ink and the 9 command bytes ahead of the data.
      // The bytes are read raw here, so that their order within a column is tested without the
      // help of ColumnDots.
      const std::size_t at = 14 + static_cast<std::size_t>(ink) * vantotest::kPassBytes + 9 + 3 * x;
      // Row 1 is bit 1 of byte 0 (02h), row 10 is bit 2 of byte 1 (04h) and row 23 is bit 7 of
      // byte 2 (80h). The explicit length lets a string consist of zero bytes.
      ASSERT_EQ(stream.substr(at, 3),
                inPicture ? std::string("\x02\x04\x80", 3) : std::string(3, '\0'))
          << "band 0, ink " << ink << ", column " << x;
      // Row 24 is row 0 of band 1, hence bit 0 alone.
      ASSERT_EQ(ColumnDots(stream, 1, ink, x), inPicture ? 1u : 0u) << "band 1, column " << x;
      for (int band = 2; band < 50; ++band)
        ASSERT_EQ(ColumnDots(stream, band, ink, x), 0u);
    }
  }
}

// 3 x 7 gives 426 and 171: raster columns 1278 and 1279 and rows 1197..1199 lie beyond
// the picture and print white, which is bits 21..23 of the last band.
TEST_F(PrnoutRun, RasterBeyondThePicturePrintsWhite) {
  const std::string stream = Print(vantotest::FilledPicture(3, 7, false, 0));
  for (const int ink : {kYellow, kMagenta, kCyan}) {
    for (int band = 0; band < 50; ++band) {
      // The last band starts at row 49 x 24 = 1176 and the picture ends with row 1196. That leaves
      // 21 inked rows, bits 0 to 20.
      const std::uint32_t inked = band < 49 ? 0xFFFFFFu : 0x1FFFFFu;
      for (std::size_t x = 0; x < 1280; ++x) {
        ASSERT_EQ(ColumnDots(stream, band, ink, x), x < 1278 ? inked : 0u)
            << "ink " << ink << ", band " << band << ", column " << x;
      }
    }
  }
}

TEST_F(PrnoutRun, FileNameFromTheArgumentOrThePrompt) {
  // Each file has its own size, so the header report tells which one was opened.
  WritePicture("PIC.VNT", vantotest::FilledPicture(2, 1, false, 31));
  // Opened below as "PIC.DAT", so the case of a name does not matter to the program.
  WritePicture("pic.dat", vantotest::FilledPicture(4, 1, false, 31));
  WritePicture(".VNT", vantotest::FilledPicture(3, 1, false, 31));
  std::filesystem::create_directory(sandbox.Dir() / "sub.d");
  // The dot in the directory name stops the program from adding .VNT, so this file must exist
  // without an extension.
  WritePicture("sub.d/pic", vantotest::FilledPicture(5, 1, false, 31));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // With no argument the first line is the file name and the second answers "Push [RETURN]".
    // With an argument only the latter is read.
    std::string input;
    std::string out;
  };
  const std::string prompt = "プリントアウトしたいファイル名を入力してね。\n";
  const std::string ends = "...End\n...End\n...End\n";
  const std::vector<Case> cases = {
      {"no dot: .VNT added", {"pic"}, "\n", Report(2, 1) + ends},
      {"a dot: as given", {"PIC.DAT"}, "\n", Report(4, 1) + ends},
      {"second argument ignored", {"pic.dat", "PIC"}, "\n", Report(4, 1) + ends},
      {"a dot in the directory", {"sub.d/pic"}, "\n", Report(5, 1) + ends},
      {"name at the prompt", {}, "pic\n\n", prompt + Report(2, 1) + ends},
      {"empty line at the prompt", {}, "\n\n", prompt + Report(3, 1) + ends},
  };
  for (const Case& c : cases) {
    // Without this the size check could pass on the page an earlier case left behind.
    std::filesystem::remove(PrinterPath());
    const ProcessResult run = sandbox.Run("prnout", c.args, c.input);
    EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
    EXPECT_EQ(run.out, c.out) << c.name;
    EXPECT_EQ(Printed().size(), 770064u) << c.name;
  }
}

TEST_F(PrnoutRun, FailuresComeWithTheirLineExitCodeAndPrinterBytes) {
  std::string wrongDigit = vantotest::EncodeVnt(vantotest::FilledPicture(4, 4));
  // Changes one character of the signature and leaves the rest of the file valid, so nothing else
  // can cause the refusal.
  wrongDigit[2] = '2';
  sandbox.Write("wrong.vnt", wrongDigit);
  std::filesystem::create_directory(sandbox.Dir() / "folder.vnt");
  // Patches the size into the header of a 1 x 1 picture, high byte first: 320 is 01h 40h. The
  // 1,000 bytes behind it keep the file from ending at its header, so the refusal comes from the
  // size and not from a read past the end.
  const auto sized = [&](const char* name, int width, int height) {
    std::string header = vantotest::VntHeader(vantotest::FilledPicture(1, 1));
    header[53] = static_cast<char>(width >> 8);
    header[54] = static_cast<char>(width);
    header[55] = static_cast<char>(height >> 8);
    header[56] = static_cast<char>(height);
    sandbox.Write(name, header + std::string(1000, '\0'));
  };
  sized("zerow.vnt", 0, 100);
  sized("zeroh.vnt", 100, 0);
  sized("wide.vnt", 1281, 10);
  sized("tall.vnt", 10, 1201);
  sized("many.vnt", 320, 201);

  const std::string tooBig = " cannot be printed: at most 1280 x 1200 and 64000 pixels\n";
  struct Case {
    const char* name;
    std::string arg;
    std::string out;
    int exitCode;
    bool setUpSent;  // false: no byte reached the printer
  };
  // The cases show the order of work: a file that cannot be opened stops the run before the
  // printer is touched, while signature and size are judged after the set-up bytes have gone out.
  // The size refusals also come before the header report, as `out` holds no other line.
  const std::vector<Case> cases = {
      {"no such file", "nothere", "？？？　そんなファイルないよ　？？？\n", 2, false},
      {"no such path", "nodir/pic", "？？？　パスが変なの．．．   ？？？\n", 3, false},
      {"a directory", "folder.vnt", "？？？　良くわかんないけどエラーなの．．．　？？？\n", 1,
       false},
      {"wrong signature", "wrong", "Only Use VANTO Ver.3\n", 1, true},
      {"width 0", "zerow", "Picture size 0 x 100" + tooBig, 1, true},
      {"height 0", "zeroh", "Picture size 100 x 0" + tooBig, 1, true},
      {"width 1281", "wide", "Picture size 1281 x 10" + tooBig, 1, true},
      {"height 1201", "tall", "Picture size 10 x 1201" + tooBig, 1, true},
      {"64,320 samples", "many", "Picture size 320 x 201" + tooBig, 1, true},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(PrinterPath());
    const ProcessResult run = sandbox.Run("prnout", {c.arg}, "\n");
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
    EXPECT_EQ(run.out, c.out) << c.name;
    EXPECT_FALSE(run.timedOut) << c.name;
    if (c.setUpSent) {
      EXPECT_EQ(Printed(), kSetUpBytes) << c.name;
    } else {
      // The capture was removed before the run, so its absence shows that the program did not even
      // create it.
      EXPECT_FALSE(std::filesystem::exists(PrinterPath())) << c.name;
    }
  }
}

// A 16 x 16 picture of changing samples is several 250-byte blocks; a file one byte short
// would decode the last code byte from what the buffer still holds of the block before.
TEST_F(PrnoutRun, FileEndingBeforeTheLastSampleIsErrorHundredBeforeAnyBand) {
  vantotest::VntPicture picture = vantotest::FilledPicture(16, 16);
  // The factors are odd, so each plane goes through all 32 values before it repeats and
  // neighbouring samples differ. This makes the encoded file long enough to span several blocks.
  for (std::size_t i = 0; i < picture.red.size(); ++i) {
    picture.red[i] = static_cast<std::uint8_t>(i * 7 % 32);
    picture.green[i] = static_cast<std::uint8_t>(i * 11 % 32);
    picture.blue[i] = static_cast<std::uint8_t>(i * 13 % 32);
  }
  const std::string file = vantotest::EncodeVnt(picture);
  ASSERT_GT(file.size(), 500u);
  ASSERT_NE(file.size() % 250, 0u) << "the end lies inside a block";
  sandbox.Write("early.vnt", file.substr(0, file.size() - 1));
  sandbox.Write("header.vnt", file.substr(0, 60));
  for (const char* name : {"early", "header"}) {
    std::filesystem::remove(PrinterPath());
    const ProcessResult run = sandbox.Run("prnout", {name}, "\n");
    EXPECT_EQ(run.exitCode, 100) << name;
    ASSERT_NE(run.out.rfind("Runtime error"), std::string::npos) << name << ": " << run.out;
    // Other output may stand before the error, so the text is cut at its last occurrence. The
    // single newline then proves that nothing follows the error line.
    const std::string last = run.out.substr(run.out.rfind("Runtime error"));
    EXPECT_TRUE(last.starts_with("Runtime error 100 at ")) << name << ": " << run.out;
    EXPECT_EQ(std::count(last.begin(), last.end(), '\n'), 1) << "one line";
    // The picture is decoded to its end before the first band goes out, so a short file costs no
    // partly printed page.
    EXPECT_EQ(Printed(), kSetUpBytes) << name << ": no band was sent";
  }
  // The counterpart: the same bytes uncut do print, so the one missing byte alone caused the
  // error.
  sandbox.Write("whole.vnt", file);
  const ProcessResult whole = sandbox.Run("prnout", {"whole"}, "\n");
  EXPECT_EQ(whole.exitCode, 0) << "the complete file prints: " << whole.out;
}

TEST_F(PrnoutRun, TooLittleMemoryGivesTheLargestBlockAndPrintsNothing) {
  sandbox.SetEnv("VANTO_DOS_FREE", "11999");
  // No file called "any" exists and no input is given. Exit code 1 instead of 2 shows that memory
  // is checked before the file is opened.
  const ProcessResult run = sandbox.Run("prnout", {"any"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "Not Enough Memory.\n11999\n");
  EXPECT_FALSE(std::filesystem::exists(PrinterPath()));
}

// Uses a plain Sandbox, because the PrnoutRun fixture would set the very variable that has to be
// absent here.
TEST(PrnoutPrinter, WithoutVantoPrinterThePageGoesToPrintoutPrn) {
  Sandbox sandbox;
  sandbox.UnsetEnv("VANTO_PRINTER");
  sandbox.Write("PIC.VNT", vantotest::EncodeVnt(vantotest::FilledPicture(1, 1, false, 31)));
  const ProcessResult run = sandbox.Run("prnout", {"PIC"}, "\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(std::filesystem::file_size(sandbox.Dir() / "printout.prn"), 770064u);
}

TEST(PrnoutPrinter, APrinterThatCannotBeOpenedEndsTheRunWithOneLine) {
  Sandbox sandbox;
  sandbox.SetEnv("VANTO_PRINTER", (sandbox.Dir() / "nodir" / "page.prn").string());
  // A valid picture, so that the missing directory in the printer's path is the only thing that
  // can fail.
  sandbox.Write("PIC.VNT", vantotest::EncodeVnt(vantotest::FilledPicture(1, 1, false, 31)));
  const ProcessResult run = sandbox.Run("prnout", {"PIC"}, "\n");
  EXPECT_EQ(run.exitCode, 1);
  // This message goes to standard error, unlike the refusals of a picture file, which the program
  // prints on standard output.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(run.err.find("nodir/page.prn"), std::string::npos) << run.err;
}

}  // namespace
