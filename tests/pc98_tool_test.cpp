// The machine tool run as a program on a machine file of its own: shot, load, reset, the
// refusals and the help. PNG files are made here with libpng directly, and read back with
// the tests' own reader.
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/machine/machine_file.h"
#include "tests/support/host_status.h"
#include "tests/support/png_file.h"
#include "tests/support/process.h"

namespace {

using vantotest::PngFile;
using vantotest::ProcessResult;
using vantotest::Sandbox;

constexpr int kWidth = 640;
constexpr int kHeight = 400;

// The PNG to write: one byte per sample in `samples` (1 channel, or 3 for RGB).
struct TestPng {
  int width = kWidth;
  int height = kHeight;
  int colourType = PNG_COLOR_TYPE_PALETTE;
  int bitDepth = 8;
  std::vector<png_color> palette;
  std::vector<png_byte> samples;
};

// Nothing with a destructor is created here after setjmp.
bool WritePngFile(const char* path, const TestPng* picture) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_check_for_invalid_index(png, 0);  // the refusal of such files is tested
  png_set_IHDR(png, info, picture->width, picture->height, picture->bitDepth, picture->colourType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!picture->palette.empty()) {
    png_set_PLTE(png, info, picture->palette.data(), static_cast<int>(picture->palette.size()));
  }
  png_write_info(png, info);
  if (picture->bitDepth < 8) png_set_packing(png);
  const int channels = picture->colourType == PNG_COLOR_TYPE_RGB ? 3 : 1;
  for (int y = 0; y < picture->height; ++y) {
    png_write_row(
        png, picture->samples.data() + static_cast<std::size_t>(y) * picture->width * channels);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

// Changes within a plane byte, so that the bit order of the planes shows.
int Pattern(int x, int y) {
  return (x / 3 + y / 25) % 16;
}

TestPng PatternPng(int bitDepth, int paletteSize) {
  TestPng picture;
  picture.bitDepth = bitDepth;
  for (int i = 0; i < paletteSize; ++i) {
    const auto v = static_cast<png_byte>(i * 17);
    picture.palette.push_back({v, static_cast<png_byte>(255 - v), v});
  }
  picture.samples.resize(static_cast<std::size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      picture.samples[y * kWidth + x] = static_cast<png_byte>(Pattern(x, y) % paletteSize);
    }
  }
  return picture;
}

std::filesystem::path WritePng(const Sandbox& sandbox, const std::string& name,
                               const TestPng& picture) {
  const std::filesystem::path path = sandbox.Dir() / name;
  EXPECT_TRUE(WritePngFile(path.c_str(), &picture)) << name;
  return path;
}

PngFile Shot(const Sandbox& sandbox) {
  const std::filesystem::path out = sandbox.Dir() / "shot.png";
  const ProcessResult run = sandbox.Run("pc98", {"shot", out.string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, out.string() + "\n") << "the written path is printed";
  EXPECT_EQ(run.err, "");
  const PngFile png = vantotest::ReadPng(out);
  EXPECT_EQ(png.error, "");
  EXPECT_EQ(png.bitDepth, 8) << "an 8-bit indexed PNG";
  EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(png.width, 640);
  EXPECT_EQ(png.height, 400);
  return png;
}

// The palette levels of `levels` as the PLTE entries of a shot.
std::vector<std::array<int, 3>> Times17(const std::array<pc98::PaletteLevels, 16>& levels) {
  std::vector<std::array<int, 3>> rgb;
  for (const auto& entry : levels)
    rgb.push_back({entry.red * 17, entry.green * 17, entry.blue * 17});
  return rgb;
}

std::vector<std::array<int, 3>> AsInts(const std::vector<png_color>& palette) {
  std::vector<std::array<int, 3>> rgb;
  for (const auto& entry : palette)
    rgb.push_back({entry.red, entry.green, entry.blue});
  return rgb;
}

bool IsOneErrorLine(const std::string& err) {
  return err.rfind("pc98: ", 0) == 0 && err.size() > 7 && err.find('\n') == err.size() - 1;
}

TEST(Pc98Tool, ResetThenShotIsBlankWithTheDefaultPalette) {
  Sandbox sandbox;
  {
    pc98::MachineFile machine;
    ASSERT_TRUE(vantotest::Succeeded(machine.Open(sandbox.MachinePath())));
    for (auto& page : machine.State().pages) {
      for (auto& plane : page)
        plane.fill(0xC3);
    }
    machine.State().palette[3] = {1, 2, 3};
    machine.State().displayPage = 1;
    machine.State().graphicsOn = 1;
  }
  const ProcessResult reset = sandbox.Run("pc98", {"reset"});
  EXPECT_EQ(reset.exitCode, 0) << reset.err;
  EXPECT_EQ(reset.out + reset.err, "");

  const PngFile png = Shot(sandbox);
  EXPECT_EQ(png.bitDepth, 8);
  EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(AsInts(png.palette), Times17(pc98::DefaultPalette()));
  EXPECT_EQ(png.pixels, std::vector<png_byte>(640 * 400, 0));

  pc98::MachineFile machine;
  ASSERT_TRUE(vantotest::Succeeded(machine.Open(sandbox.MachinePath())));
  EXPECT_EQ(machine.State().graphicsOn, 0);
  // Only the machine file and the shot: the temporary file was renamed into place.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sandbox.Dir()), {}), 2);
}

TEST(Pc98Tool, LoadThenShotRoundTripsIndicesAndRoundsThePalette) {
  Sandbox sandbox;
  TestPng picture = PatternPng(8, 16);
  // 8-bit values and the levels they round to, (v + 8) / 17 capped at 15.
  picture.palette[0] = {0, 8, 9};       // 0, 0, 1
  picture.palette[1] = {255, 250, 17};  // 15, 15, 1
  picture.palette[2] = {25, 26, 42};    // 1, 2, 2
  picture.palette[3] = {43, 60, 76};    // 3, 4, 4
  std::array<pc98::PaletteLevels, 16> expected = {{{0, 0, 1}, {15, 15, 1}, {1, 2, 2}, {3, 4, 4}}};
  for (std::uint8_t i = 4; i < 16; ++i) {
    expected[i] = {i, static_cast<std::uint8_t>(15 - i), i};  // from (17i, 255 - 17i, 17i)
  }
  const std::filesystem::path in = WritePng(sandbox, "in.png", picture);
  {
    pc98::MachineFile machine;
    ASSERT_TRUE(vantotest::Succeeded(machine.Open(sandbox.MachinePath())));
    machine.State().displayPage = 1;
    machine.State().drawPage = 1;
    for (auto& plane : machine.State().pages[1])
      plane.fill(0x5A);
  }
  const ProcessResult load = sandbox.Run("pc98", {"load", in.string()});
  EXPECT_EQ(load.exitCode, 0) << load.err;
  EXPECT_EQ(load.out + load.err, "");

  {
    pc98::MachineFile machine;
    ASSERT_TRUE(vantotest::Succeeded(machine.Open(sandbox.MachinePath())));
    const pc98::MachineState& state = machine.State();
    EXPECT_EQ(state.displayPage, 0);
    EXPECT_EQ(state.drawPage, 0);
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(state.palette[i].red, expected[i].red) << i;
      EXPECT_EQ(state.palette[i].green, expected[i].green) << i;
      EXPECT_EQ(state.palette[i].blue, expected[i].blue) << i;
    }
    // Pixels worked out by hand: byte y * 80 + x / 8, bit 0x80 >> (x % 8), plane p = 1 << p.
    struct PlanePixel {
      int offset;
      std::uint8_t mask;
      int index;
    };
    for (const PlanePixel& pixel : {
             PlanePixel{0, 0x80, 0},       // (0, 0)
             PlanePixel{2410, 0x04, 13},   // (85, 30): 28 + 1
             PlanePixel{10420, 0x40, 10},  // (161, 130): (53 + 5) % 16
             PlanePixel{31999, 0x01, 4},   // (639, 399): (213 + 15) % 16
             PlanePixel{31925, 0x80, 12},  // (40, 399): 13 + 15 - 16
         }) {
      for (int plane = 0; plane < 4; ++plane) {
        const bool set = (state.pages[0][plane][pixel.offset] & pixel.mask) != 0;
        EXPECT_EQ(set, ((pixel.index >> plane) & 1) != 0)
            << "offset " << pixel.offset << " plane " << plane;
      }
    }
    // x = 8..15 of row 0 have indices 2 3 3 3 4 4 4 5.
    EXPECT_EQ(state.pages[0][0][1], 0x71);
    EXPECT_EQ(state.pages[0][1][1], 0xF0);
    EXPECT_EQ(state.pages[0][2][1], 0x0F);
    EXPECT_EQ(state.pages[0][3][1], 0x00);
    for (const auto& plane : state.pages[1]) {
      EXPECT_EQ(plane, [] {
        pc98::PlaneBytes b;
        b.fill(0x5A);
        return b;
      }()) << "page 1 untouched";
    }
  }

  const PngFile png = Shot(sandbox);
  EXPECT_EQ(AsInts(png.palette), Times17(expected));
  EXPECT_EQ(png.pixels, picture.samples);

  // A shot shows the display page: page 1, whose planes are all 0x5A (0 1 0 1 1 0 1 0).
  {
    pc98::MachineFile machine;
    ASSERT_TRUE(vantotest::Succeeded(machine.Open(sandbox.MachinePath())));
    machine.State().displayPage = 1;
  }
  const PngFile page1 = Shot(sandbox);
  ASSERT_EQ(page1.pixels.size(), 640u * 400u);
  EXPECT_EQ(std::vector<png_byte>(page1.pixels.begin(), page1.pixels.begin() + 8),
            (std::vector<png_byte>{0, 15, 0, 15, 15, 0, 15, 0}));
  EXPECT_EQ(page1.pixels[399 * 640 + 633], 15);
}

TEST(Pc98Tool, LoadsLowBitDepthsAndKeepsTheRestOfThePalette) {
  Sandbox sandbox;
  for (const auto& [depth, entries] : {std::pair{1, 2}, std::pair{2, 3}, std::pair{4, 11}}) {
    SCOPED_TRACE("bit depth " + std::to_string(depth));
    ASSERT_EQ(sandbox.Run("pc98", {"reset"}).exitCode, 0);
    const TestPng picture = PatternPng(depth, entries);
    const std::filesystem::path in = WritePng(sandbox, "low.png", picture);
    const ProcessResult load = sandbox.Run("pc98", {"load", in.string()});
    EXPECT_EQ(load.exitCode, 0) << load.err;
    const PngFile png = Shot(sandbox);
    EXPECT_EQ(png.pixels, picture.samples);
    std::array<pc98::PaletteLevels, 16> expected = pc98::DefaultPalette();
    for (int i = 0; i < entries; ++i) {
      expected[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(15 - i),
                     static_cast<std::uint8_t>(i)};
    }
    EXPECT_EQ(AsInts(png.palette), Times17(expected));
  }
}

TEST(Pc98Tool, RefusesOtherFilesAndLeavesTheMachineAlone) {
  Sandbox sandbox;
  WritePng(sandbox, "good.png", PatternPng(8, 16));
  ASSERT_EQ(sandbox.Run("pc98", {"load", (sandbox.Dir() / "good.png").string()}).exitCode, 0);
  const std::string machineBefore = vantotest::ReadFile(sandbox.MachinePath());

  TestPng small = PatternPng(8, 16);
  small.width = 320;
  small.height = 200;
  small.samples.resize(320 * 200);
  TestPng rgb = PatternPng(8, 16);
  rgb.colourType = PNG_COLOR_TYPE_RGB;
  rgb.palette.clear();
  rgb.samples.resize(rgb.samples.size() * 3);
  TestPng longPalette = PatternPng(8, 17);
  TestPng beyondPalette = PatternPng(8, 4);
  beyondPalette.samples[7 * kWidth + 5] = 6;
  WritePng(sandbox, "small.png", small);
  WritePng(sandbox, "rgb.png", rgb);
  WritePng(sandbox, "long.png", longPalette);
  WritePng(sandbox, "beyond.png", beyondPalette);
  const std::string good = vantotest::ReadFile(sandbox.Dir() / "good.png");
  sandbox.Write("cut.png", good.substr(0, good.size() / 2));
  sandbox.Write("text.png", "hello, not a picture\n");
  sandbox.Write("empty.png", "");
  std::filesystem::create_directory(sandbox.Dir() / "dir.png");

  struct Case {
    const char* file;
    const char* says;
  };
  for (const Case& c :
       {Case{"small.png", "320 x 200"}, Case{"rgb.png", "RGB"}, Case{"long.png", "17 entries"},
        Case{"beyond.png", "pixel (5, 7)"}, Case{"cut.png", "truncated"},
        Case{"text.png", "not a PNG"}, Case{"empty.png", "not a PNG"},
        Case{"missing.png", "No such file"}, Case{"dir.png", "directory"}}) {
    SCOPED_TRACE(c.file);
    const ProcessResult run = sandbox.Run("pc98", {"load", (sandbox.Dir() / c.file).string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(IsOneErrorLine(run.err)) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_TRUE(vantotest::ReadFile(sandbox.MachinePath()) == machineBefore) << "machine changed";
  }
}

TEST(Pc98Tool, RefusesAForeignMachineFile) {
  Sandbox sandbox;
  WritePng(sandbox, "good.png", PatternPng(8, 16));
  const std::string foreign(1000, 'x');
  sandbox.Write("machine.pc98", foreign);
  const std::filesystem::path out = sandbox.Dir() / "out.png";
  for (const std::vector<std::string>& args : {std::vector<std::string>{"reset"},
                                               {"shot", out.string()},
                                               {"load", (sandbox.Dir() / "good.png").string()}}) {
    SCOPED_TRACE(args[0]);
    const ProcessResult run = sandbox.Run("pc98", args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(IsOneErrorLine(run.err)) << run.err;
    EXPECT_NE(run.err.find("not a machine file"), std::string::npos) << run.err;
    EXPECT_EQ(vantotest::ReadFile(sandbox.MachinePath()), foreign);
  }
  EXPECT_FALSE(std::filesystem::exists(out));
}

// shot --with-text has pc98-monitor draw the picture; a monitor killed by a signal is a
// failure that says so. pc98 takes the monitor beside itself: a copy of pc98 here has one
// that kills itself.
TEST(Pc98Tool, ShotWithTextSaysThatTheMonitorWasKilled) {
  Sandbox sandbox;
  namespace fs = std::filesystem;
  fs::create_directory(sandbox.Dir() / "bin");
  const fs::path pc98 = sandbox.Dir() / "bin" / "pc98";
  fs::copy_file(vantotest::ProgramPath("pc98"), pc98);
  const fs::path monitor = sandbox.Write("bin/pc98-monitor", "#!/bin/sh\nkill -KILL $$\n");
  fs::permissions(pc98, fs::perms::owner_all);
  fs::permissions(monitor, fs::perms::owner_all);
  const ProcessResult run = sandbox.Run(pc98.string(), {"shot", "--with-text", "out.png"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(IsOneErrorLine(run.err)) << run.err;
  EXPECT_NE(run.err.find("signal"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(sandbox.Dir() / "out.png"));
}

TEST(Pc98Tool, HelpAndUsage) {
  Sandbox sandbox;
  const ProcessResult help = sandbox.Run("pc98", {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* command : {"shot", "load", "reset"}) {
    EXPECT_NE(help.out.find(command), std::string::npos) << command;
    const ProcessResult commandHelp = sandbox.Run("pc98", {command, "--help"});
    EXPECT_EQ(commandHelp.exitCode, 0) << command;
    EXPECT_NE(commandHelp.out.find(std::string("Usage: pc98 ") + command), std::string::npos);
  }
  // A wrong command line is exit code 2, as for every tool of the suite.
  const ProcessResult none = sandbox.Run("pc98", {});
  EXPECT_EQ(none.exitCode, 2);
  EXPECT_NE(none.err.find("Usage: pc98"), std::string::npos);
  const ProcessResult unknown = sandbox.Run("pc98", {"frobnicate"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.err.find("unknown command"), std::string::npos);
  const ProcessResult missing = sandbox.Run("pc98", {"shot"});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_TRUE(IsOneErrorLine(missing.err)) << missing.err;
}

}  // namespace
