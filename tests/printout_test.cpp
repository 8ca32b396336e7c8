// pc98 printout, the virtual colour dot printer: hand-made streams, the page of a picture
// printed by prnout, and the command line. Also pc98 monitor's hand-over to pc98-monitor.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <tuple>

#include "tests/support/png_file.h"
#include "tests/support/printer_stream.h"
#include "tests/support/process.h"
#include "tests/support/vnt_encoder.h"
#include "tools/pc98/printout.h"

namespace {

using pc98tool::PrintedPage;
using vantotest::ProcessResult;
using vantotest::Sandbox;
namespace DotColour = pc98tool::DotColour;

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (const int value : values)
    bytes += static_cast<char>(value);
  return bytes;
}

// Prints `stream`; false with `error` when it is refused or cut off.
bool Render(const std::string& stream, PrintedPage& page, std::string& error) {
  const auto printed = pc98tool::RenderPrinterStream(
      std::span(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size()), page);
  error = !printed ? printed.Message() : printed->ending;
  return printed && printed->complete;
}

// Magenta over cyan at the top left gives blue; column bytes run top row first from bit 0;
// the head moves on after a bit image and back at CR; LF moves the paper one band.
TEST(PrintoutStream, DotsLandWhereTheBytesSayAndInksMix) {
  const std::string stream =
      vantotest::kSetUpBytes + "\033C3\033J0002" + Bytes({0x01, 0x80, 0x00, 0x00, 0x00, 0x80}) +
      "\033J0001" + Bytes({0x00, 0x00, 0x01}) + "\r" + "\033C5\033J0001" +
      Bytes({0x03, 0x00, 0x00}) + "\r\n" + "\033C6\033J0001" + Bytes({0x01, 0x00, 0x00}) + "\r\n";
  PrintedPage page;
  std::string error;
  ASSERT_TRUE(Render(stream, page, error)) << error;
  ASSERT_EQ(page.rows, 1200);
  const std::vector<std::tuple<int, int, std::uint8_t>> inked = {
      {0, 0, DotColour::Blue},      // magenta, then cyan
      {0, 1, DotColour::Cyan},      // cyan only
      {0, 15, DotColour::Magenta},  // second byte, bit 7
      {1, 23, DotColour::Magenta},  // third byte, bit 7
      {2, 16, DotColour::Magenta},  // the next image starts where the last ended
      {0, 24, DotColour::Yellow},   // the second band
  };
  int coloured = 0;
  for (int y = 0; y < page.rows; ++y) {
    for (int x = 0; x < 1280; ++x)
      coloured += page.At(x, y) != DotColour::White;
  }
  EXPECT_EQ(coloured, static_cast<int>(inked.size())) << "the rest of the paper stays white";
  for (const auto& [x, y, colour] : inked)
    EXPECT_EQ(page.At(x, y), colour) << x << "," << y;
}

TEST(PrintoutStream, AllThreeInksGiveBlackAndMoreBandsGiveALongerPage) {
  std::string stream = vantotest::kSetUpBytes;
  for (int band = 0; band < 51; ++band) {
    for (const char* ink : {"6", "3", "5"}) {
      stream += std::string("\033C") + ink + "\033J0001" + Bytes({0xFF, 0xFF, 0xFF}) + "\r";
    }
    stream += "\n";
  }
  PrintedPage page;
  std::string error;
  ASSERT_TRUE(Render(stream, page, error)) << error;
  EXPECT_EQ(page.rows, 51 * 24);
  for (int y = 0; y < page.rows; ++y) {
    ASSERT_EQ(page.At(0, y), DotColour::Black) << y;
    ASSERT_EQ(page.At(1, y), DotColour::White) << y;
  }
}

TEST(PrintoutStream, StreamsItDoesNotUnderstandNameTheOffset) {
  const std::string setUp = vantotest::kSetUpBytes;
  struct Case {
    const char* name;
    std::string stream;
    std::string errorStart;
  };
  const std::vector<Case> cases = {
      {"text", "A", "offset 0: byte 41h (\"A\") is not a printer command"},
      {"unknown escape", setUp + "\033X", "offset 14: ESC 58h (\"X\")"},
      {"unknown SUB", "\032Q", "offset 0: SUB 51h (\"Q\")"},
      {"count not digits", setUp + "\033J12x4", "offset 14: ESC \"J\" needs four digits"},
      {"past the right edge", setUp + "\033J1281" + std::string(3 * 1281, '\0'),
       "offset 14: a bit image of 1281 columns at column 0 runs past"},
      {"colour digit 8", setUp + "\033C8", "offset 14: ESC \"C\" needs a colour digit 0-7"},
      {"another line pitch", "\033T20", "offset 0: ESC \"T20\": only the line pitch 16"},
      {"page too long", setUp + "\033J0000" + std::string(2730, '\n') + "\033J0000",
       "offset 2750: the page is longer than 65520 dot rows"},
  };
  for (const Case& c : cases) {
    PrintedPage page;
    std::string error;
    EXPECT_FALSE(Render(c.stream, page, error)) << c.name;
    EXPECT_TRUE(error.starts_with(c.errorStart)) << c.name << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
  }
}

// A stream cut off inside a command prints what came before it, whole columns of a cut
// bit image included, and says where it ended and in what.
TEST(PrintoutStream, AStreamCutOffPrintsWhatCameBeforeAndSaysWhereItEnded) {
  const std::string setUp = vantotest::kSetUpBytes;                                // 14 bytes
  const std::string image = "\033C5\033J0001" + Bytes({0x01, 0x00, 0x00}) + "\r";  // 13 bytes
  struct Case {
    const char* name;
    std::string stream;
    std::string ending;
    int cyanColumns;  // columns of the top row that got cyan
  };
  const std::vector<Case> cases = {
      {"inside the set-up", "\033T1", "offset 3 inside ESC \"T\" that began at offset 0", 0},
      {"a lone ESC", setUp + "\033", "offset 15 inside ESC that began at offset 14", 0},
      {"a lone SUB", setUp + "\032", "offset 15 inside SUB that began at offset 14", 0},
      {"inside the ink", setUp + image + "\033C",
       "offset 29 inside ESC \"C\" that began at offset 27", 1},
      {"inside the count", setUp + image + "\033J12",
       "offset 31 inside ESC \"J\" that began at offset 27", 1},
      {"inside a column", setUp + "\033C5\033J0003" + Bytes({1, 0, 0, 1, 0}),
       "offset 28 inside a bit image of 3 columns (1 printed) that began at offset 17", 1},
      {"between columns", setUp + "\033C5\033J0003" + Bytes({1, 0, 0, 1, 0, 0}),
       "offset 29 inside a bit image of 3 columns (2 printed) that began at offset 17", 2},
  };
  for (const Case& c : cases) {
    PrintedPage page;
    std::string ending;
    EXPECT_FALSE(Render(c.stream, page, ending)) << c.name;
    EXPECT_EQ(ending, "the stream ends at " + c.ending) << c.name;
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(page.At(x, 0), x < c.cyanColumns ? DotColour::Cyan : DotColour::White)
          << c.name << ", column " << x;
    }
  }
  // Digits that cannot begin a count are not a cut: the stream is refused.
  PrintedPage page;
  std::string error;
  EXPECT_FALSE(Render(setUp + "\033J1x", page, error));
  EXPECT_EQ(error, "offset 14: ESC \"J\" needs four digits of column count");
}

// A page PNG read back as colour codes: bit 0 blue, bit 1 red, bit 2 green.
struct PagePicture {
  bool indexed = false;
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  std::uint8_t Code(int x, int y) const {
    const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return static_cast<std::uint8_t>((p[2] == 255) | (p[0] == 255) << 1 | (p[1] == 255) << 2);
  }
};

bool ReadPage(const std::filesystem::path& path, PagePicture& page) {
  const vantotest::PngFile png = vantotest::ReadPng(path);
  if (!png.error.empty()) return false;
  page.indexed = png.colourType == PNG_COLOR_TYPE_PALETTE;
  page.width = png.width;
  page.height = png.height;
  page.rgb.clear();
  for (int y = 0; y < png.height; ++y) {
    for (int x = 0; x < png.width; ++x) {
      const png_color colour = png.Colour(x, y);
      page.rgb.insert(page.rgb.end(), {colour.red, colour.green, colour.blue});
    }
  }
  return true;
}

// A 4 x 2 picture of the eight full colours, printed by prnout and rendered by pc98
// printout: each colour covers 320 x 600 dots. An ink goes where its sample is 0, so a
// region's code is its own colour's bits (black: yellow, magenta and cyan, 6 & 3 & 5 = 0).
TEST(PrintoutPage, APrintedPictureShowsItsColours) {
  Sandbox sandbox;
  sandbox.SetEnv("VANTO_PRINTER", (sandbox.Dir() / "page.prn").string());
  vantotest::VntPicture picture = vantotest::FilledPicture(4, 2);
  const std::uint8_t codes[8] = {DotColour::White,   DotColour::Black, DotColour::Red,
                                 DotColour::Green,   DotColour::Blue,  DotColour::Cyan,
                                 DotColour::Magenta, DotColour::Yellow};
  for (int i = 0; i < 8; ++i) {
    picture.blue[i] = codes[i] & 1 ? 31 : 0;
    picture.red[i] = codes[i] & 2 ? 31 : 0;
    picture.green[i] = codes[i] & 4 ? 31 : 0;
  }
  sandbox.Write("COLOURS.VNT", vantotest::EncodeVnt(picture));
  ASSERT_EQ(sandbox.Run("prnout", {"colours"}, "\n").exitCode, 0);
  const ProcessResult run = sandbox.Run("pc98", {"printout", "page.prn", "page.png"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "page.png\n");
  PagePicture page;
  ASSERT_TRUE(ReadPage(sandbox.Dir() / "page.png", page));
  EXPECT_TRUE(page.indexed);
  ASSERT_EQ(page.width, 1280);
  ASSERT_EQ(page.height, 1200);
  for (int y = 0; y < 1200; ++y) {
    for (int x = 0; x < 1280; ++x) {
      ASSERT_EQ(page.Code(x, y), codes[(y / 600) * 4 + x / 320]) << x << "," << y;
    }
  }
}

// prnout's stream of a picture cut off at points through its bands, as when the printing
// program is killed: pc98 printout shows the bands printed before the cut exactly as the
// whole stream does, nothing after it, says where the stream ended, and exits with 1. A cut
// between two bands is a complete stream.
TEST(PrintoutPage, AnInterruptedPrintShowsThePartPrinted) {
  Sandbox sandbox;
  sandbox.SetEnv("VANTO_PRINTER", (sandbox.Dir() / "page.prn").string());
  vantotest::VntPicture picture = vantotest::FilledPicture(4, 2);
  for (int i = 0; i < 8; ++i) {
    picture.blue[i] = static_cast<std::uint8_t>(i * 4);
    picture.red[i] = static_cast<std::uint8_t>(31 - i * 4);
    picture.green[i] = static_cast<std::uint8_t>(i % 2 == 0 ? 8 : 24);
  }
  sandbox.Write("PIC.VNT", vantotest::EncodeVnt(picture));
  ASSERT_EQ(sandbox.Run("prnout", {"pic"}, "\n").exitCode, 0);
  const std::string stream = vantotest::ReadFile(sandbox.Dir() / "page.prn");
  ASSERT_EQ(sandbox.Run("pc98", {"printout", "page.prn", "whole.png"}).exitCode, 0);
  PagePicture whole;
  ASSERT_TRUE(ReadPage(sandbox.Dir() / "whole.png", whole));

  struct Cut {
    int band, pass;
    std::size_t dataByte;  // within the pass's bit image data; kPassBytes: after its band's LF
  };
  const std::vector<Cut> cuts = {{0, 0, 0},     {0, 0, 1},     {0, 2, 1000},
                                 {3, 1, 3839},  {7, 3, 2},     {12, 0, 77},
                                 {20, 1, 3838}, {25, 2, 1920}, {33, 0, 4},
                                 {41, 3, 3000}, {49, 2, 5},    {10, 3, vantotest::kPassBytes}};
  for (const Cut& cut : cuts) {
    const bool betweenBands = cut.dataByte == vantotest::kPassBytes;
    const std::size_t length =
        vantotest::kSetUpBytes.size() + static_cast<std::size_t>(cut.band) * vantotest::kBandBytes +
        (betweenBands
             ? vantotest::kBandBytes
             : static_cast<std::size_t>(cut.pass) * vantotest::kPassBytes + 9 + cut.dataByte);
    sandbox.Write("cut.prn", stream.substr(0, length));
    const ProcessResult run = sandbox.Run("pc98", {"printout", "cut.prn", "cut.png"});
    const std::string where =
        "cut in band " + std::to_string(cut.band) + " at " + std::to_string(length);
    if (betweenBands) {
      EXPECT_EQ(run.exitCode, 0) << where << ": " << run.err;
    } else {
      EXPECT_EQ(run.exitCode, 1) << where;
      EXPECT_TRUE(run.err.starts_with("pc98: cut.prn: the stream ends at offset " +
                                      std::to_string(length) +
                                      " inside a bit image of 1280 columns"))
          << run.err;
      EXPECT_NE(run.err.find("cut.png shows the part that was printed"), std::string::npos)
          << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    PagePicture page;
    ASSERT_TRUE(ReadPage(sandbox.Dir() / "cut.png", page)) << where;
    ASSERT_EQ(page.height, 1200);
    const int printedBands = betweenBands ? cut.band + 1 : cut.band;
    for (int y = 0; y < 1200; ++y) {
      for (int x = 0; x < 1280; x += 7) {
        if (y < printedBands * 24) {
          ASSERT_EQ(page.Code(x, y), whole.Code(x, y)) << where << ": " << x << "," << y;
        } else if (y >= (printedBands + 1) * 24) {
          ASSERT_EQ(page.Code(x, y), DotColour::White) << where << ": " << x << "," << y;
        }
      }
    }
  }
}

// One pixel of red 25, green 25, blue 31: cyan and magenta at level 5, no yellow. Matrix
// entries 0..9 stand at (u, v) = (3,3) (7,7) (3,4) (7,0) (2,4) (6,0) (2,3) (6,7) (3,2)
// (7,6); magenta takes them at (u, 7 - v), cyan at (7 - u, 7 - v), and the two sets do not
// meet.
TEST(PrintoutPage, MidLevelsShowTheirDitherCells) {
  using Cells = std::set<std::pair<int, int>>;
  const Cells magenta = {{3, 4}, {7, 0}, {3, 3}, {7, 7}, {2, 3},
                         {6, 7}, {2, 4}, {6, 0}, {3, 5}, {7, 1}};
  const Cells cyan = {{4, 4}, {0, 0}, {4, 3}, {0, 7}, {5, 3},
                      {1, 7}, {5, 4}, {1, 0}, {4, 5}, {0, 1}};
  Sandbox sandbox;
  sandbox.SetEnv("VANTO_PRINTER", (sandbox.Dir() / "page.prn").string());
  vantotest::VntPicture picture = vantotest::FilledPicture(1, 1);
  picture.red = {25};
  picture.green = {25};
  picture.blue = {31};
  sandbox.Write("DOT.VNT", vantotest::EncodeVnt(picture));
  ASSERT_EQ(sandbox.Run("prnout", {"dot"}, "\n").exitCode, 0);
  ASSERT_EQ(sandbox.Run("pc98", {"printout", "page.prn", "page.png"}).exitCode, 0);
  PagePicture page;
  ASSERT_TRUE(ReadPage(sandbox.Dir() / "page.png", page));
  for (int y = 0; y < 1200; ++y) {
    for (int x = 0; x < 1280; ++x) {
      const std::pair<int, int> cell{x % 8, y % 8};
      const std::uint8_t expected = cyan.contains(cell)      ? DotColour::Cyan
                                    : magenta.contains(cell) ? DotColour::Magenta
                                                             : DotColour::White;
      ASSERT_EQ(page.Code(x, y), expected) << x << "," << y;
    }
  }
}

TEST(PrintoutCommand, RefusalsAreOneLineAndLeaveNoPicture) {
  Sandbox sandbox;
  sandbox.Write("bad.prn", vantotest::kSetUpBytes + "hello");
  std::filesystem::create_directory(sandbox.Dir() / "folder.prn");
  struct Case {
    std::vector<std::string> args;
    std::string errorPart;
  };
  const std::vector<Case> cases = {
      {{"printout"}, "printout needs the arguments IN.prn OUT.png"},
      {{"printout", "bad.prn"}, "printout needs the arguments IN.prn OUT.png"},
      {{"printout", "missing.prn", "out.png"}, "missing.prn: No such file or directory"},
      {{"printout", "folder.prn", "out.png"}, "folder.prn: is a directory"},
      {{"printout", "bad.prn", "out.png"}, "bad.prn: offset 14: byte 68h (\"h\")"},
      {{"printout", "bad.prn", "nodir/out.png"}, "bad.prn: offset 14"},
  };
  for (const Case& c : cases) {
    const ProcessResult run = sandbox.Run("pc98", c.args);
    // A wrong command line is exit code 2, a stream that cannot be printed 1.
    EXPECT_EQ(run.exitCode, c.args.size() < 3 ? 2 : 1) << c.errorPart;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(run.err.starts_with("pc98: ")) << run.err;
    EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(sandbox.Dir() / "out.png"));
  sandbox.Write("good.prn", vantotest::kSetUpBytes);
  const ProcessResult unwritable = sandbox.Run("pc98", {"printout", "good.prn", "nodir/out.png"});
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_NE(unwritable.err.find("cannot write nodir/out.png"), std::string::npos) << unwritable.err;

  const ProcessResult help = sandbox.Run("pc98", {"--help"});
  EXPECT_NE(help.out.find("printout IN.prn OUT.png"), std::string::npos);
  EXPECT_NE(help.out.find("monitor"), std::string::npos);
  const ProcessResult commandHelp = sandbox.Run("pc98", {"printout", "--help"});
  EXPECT_EQ(commandHelp.exitCode, 0);
  EXPECT_TRUE(commandHelp.out.starts_with("Usage: pc98 printout IN.prn OUT.png"))
      << commandHelp.out;
}

// pc98 monitor hands its arguments, untouched and without a shell, to the pc98-monitor
// beside it or else on PATH. A copy of pc98 in a directory of its own, and echo standing
// in for the monitor, show which one ran and what it got.
class MonitorCommand : public ::testing::Test {
 protected:
  MonitorCommand() {
    std::filesystem::create_directory(sandbox.Dir() / "tool");
    std::filesystem::create_directory(sandbox.Dir() / "path");
    std::filesystem::create_directory(sandbox.Dir() / "empty");
    std::filesystem::copy_file(vantotest::ProgramPath("pc98"), Tool());
  }
  std::string Tool() const { return (sandbox.Dir() / "tool" / "pc98").string(); }
  void StandIn(const char* directory) const {
    std::filesystem::create_symlink("/bin/echo", sandbox.Dir() / directory / "pc98-monitor");
  }
  Sandbox sandbox;
};

TEST_F(MonitorCommand, RunsTheSiblingWithTheArgumentsAsGiven) {
  StandIn("tool");
  StandIn("path");
  sandbox.SetEnv("PATH", (sandbox.Dir() / "empty").string());
  const ProcessResult run = sandbox.Run(Tool(), {"monitor", "--machine", "a b;rm -rf c", "$HOME"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "--machine a b;rm -rf c $HOME\n");
}

TEST_F(MonitorCommand, FallsBackToPathAndFailsWithOneLineWithoutIt) {
  StandIn("path");
  sandbox.SetEnv("PATH",
                 (sandbox.Dir() / "empty").string() + "::" + (sandbox.Dir() / "path").string());
  const ProcessResult onPath = sandbox.Run(Tool(), {"monitor", "x"});
  EXPECT_EQ(onPath.exitCode, 0) << onPath.err;
  EXPECT_EQ(onPath.out, "x\n");

  sandbox.SetEnv("PATH", (sandbox.Dir() / "empty").string());
  const ProcessResult missing = sandbox.Run(Tool(), {"monitor"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;
  EXPECT_NE(missing.err.find("pc98-monitor not found"), std::string::npos) << missing.err;

  const ProcessResult help = sandbox.Run(Tool(), {"monitor", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: pc98 monitor")) << help.out;
}

}  // namespace
