// vnt2png run as a program: exact and grey pixels, text chunks, --as-shown against view16
// and pc98 shot, thumbnails, batches and their summary, --jobs, existing PNGs.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/png_file.h"
#include "tests/support/process.h"
#include "tests/support/vnt_encoder.h"
#include "tools/pc98/png_screen.h"
#include "tools/vnt2png/raster.h"

namespace {

namespace fs = std::filesystem;
using vantotest::FindOnPath;
using vantotest::Lines;
using vantotest::ProcessResult;
using vantotest::Sandbox;
using vantotest::VntPicture;

// The rule for widening a 5-bit sample: v * 8 + v div 4.
int Widened(int v) {
  return v * 8 + v / 4;
}

using vantotest::PngFile;
using vantotest::ReadPng;

// A three-plane picture whose samples are made by `sample(plane, x, y)`.
template <typename Sample>
VntPicture MadePicture(int width, int height, Sample sample) {
  VntPicture picture = vantotest::FilledPicture(static_cast<std::uint16_t>(width),
                                                static_cast<std::uint16_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * width + x);
      picture.red[i] = static_cast<std::uint8_t>(sample(0, x, y));
      picture.green[i] = static_cast<std::uint8_t>(sample(1, x, y));
      picture.blue[i] = static_cast<std::uint8_t>(sample(2, x, y));
    }
  }
  return picture;
}

// A one-plane picture of the given samples, row after row.
VntPicture GreyPicture(int width, int height, const std::vector<std::uint8_t>& samples) {
  VntPicture picture = vantotest::FilledPicture(static_cast<std::uint16_t>(width),
                                                static_cast<std::uint16_t>(height), true);
  picture.red = samples;
  return picture;
}

std::set<std::string> FileNames(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

TEST(Vnt2png, WidensEverySampleOfAHandMadePicture) {
  // Hand-worked values of the rule, before the rule itself is trusted below.
  for (const auto& [v, expected] : std::vector<std::pair<int, int>>{
           {0, 0}, {1, 8}, {3, 24}, {4, 33}, {16, 132}, {30, 247}, {31, 255}}) {
    EXPECT_EQ(Widened(v), expected) << v;
  }
  Sandbox sandbox;
  // Every sample value in every plane, in different places in each.
  const auto sample = [](int plane, int x, int y) {
    return plane == 0 ? x : plane == 1 ? 31 - x : (x + 11 * y) % 32;
  };
  VntPicture picture = MadePicture(32, 3, sample);
  sandbox.Write("PIC.VNT", vantotest::EncodeVnt(picture));
  const ProcessResult run = sandbox.Run("vnt2png", {"PIC.VNT"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "1 converted, 0 skipped, 0 refused\n");
  EXPECT_EQ(run.err, "");

  const PngFile png = ReadPng(sandbox.Dir() / "PIC.png");
  ASSERT_EQ(png.error, "");
  ASSERT_EQ(png.width, 32);
  ASSERT_EQ(png.height, 3);
  EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_RGB);
  EXPECT_EQ(png.bitDepth, 8);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 32; ++x) {
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(png.At(x, y, c), Widened(sample(c, x, y))) << x << "," << y << " plane " << c;
      }
    }
  }
}

TEST(Vnt2png, OnePlanePictureBecomesGrey) {
  Sandbox sandbox;
  std::vector<std::uint8_t> samples;
  for (int x = 0; x < 32; ++x)
    samples.push_back(static_cast<std::uint8_t>(x));
  for (int x = 0; x < 32; ++x)
    samples.push_back(static_cast<std::uint8_t>(31 - x));
  sandbox.Write("GREY.VNT", vantotest::EncodeVnt(GreyPicture(32, 2, samples)));
  const ProcessResult run = sandbox.Run("vnt2png", {"GREY.VNT"});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  const PngFile png = ReadPng(sandbox.Dir() / "GREY.png");
  ASSERT_EQ(png.error, "");
  ASSERT_EQ(png.colourType, PNG_COLOR_TYPE_GRAY);
  EXPECT_EQ(png.bitDepth, 8);
  ASSERT_EQ(png.width, 32);
  ASSERT_EQ(png.height, 2);
  for (int x = 0; x < 32; ++x) {
    EXPECT_EQ(png.At(x, 0), Widened(x)) << x;
    EXPECT_EQ(png.At(x, 1), Widened(31 - x)) << x;
  }
}

TEST(Vnt2png, HeaderTextsBecomeTextChunksInUtf8) {
  Sandbox sandbox;
  VntPicture picture = vantotest::FilledPicture(4, 4, false, 7);
  picture.text16 = "COFFEE \xB1";               // half-width katakana A at the end
  picture.writer = "\x83\x65\x83\x58\x83\x67";  // "テスト" in Shift-JIS, padded with 2 spaces
  picture.date = "90/01/02";
  picture.time = "12:00:00";
  sandbox.Write("TEXT.VNT", vantotest::EncodeVnt(picture));
  picture.text16 = "";
  picture.writer = "PLAIN";
  picture.date = "";
  sandbox.Write("PLAIN.VNT", vantotest::EncodeVnt(picture));
  ASSERT_EQ(sandbox.Run("vnt2png", {"TEXT.VNT", "PLAIN.VNT"}).exitCode, 0);

  const auto texts = [](const PngFile& png) {
    std::map<std::string, vantotest::TextChunk> byKey;
    for (const vantotest::TextChunk& chunk : png.texts)
      byKey[chunk.key] = chunk;
    return byKey;
  };
  auto chunks = texts(ReadPng(sandbox.Dir() / "TEXT.png"));
  ASSERT_TRUE(chunks.count("Author"));
  EXPECT_EQ(chunks["Author"].text, "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88");  // UTF-8 "テスト"
  EXPECT_TRUE(chunks["Author"].international) << "not Latin-1: an iTXt chunk";
  ASSERT_TRUE(chunks.count("Title"));
  EXPECT_EQ(chunks["Title"].text, "COFFEE \xEF\xBD\xB1");  // U+FF71
  EXPECT_TRUE(chunks["Title"].international);
  ASSERT_TRUE(chunks.count("Creation Time"));
  EXPECT_EQ(chunks["Creation Time"].text, "90/01/02 12:00:00");
  EXPECT_FALSE(chunks["Creation Time"].international) << "ASCII: a tEXt chunk";

  // Empty fields give no chunk; a time without a date stands alone.
  chunks = texts(ReadPng(sandbox.Dir() / "PLAIN.png"));
  EXPECT_EQ(chunks.count("Title"), 0u);
  EXPECT_EQ(chunks["Author"].text, "PLAIN");
  EXPECT_FALSE(chunks["Author"].international);
  EXPECT_EQ(chunks["Creation Time"].text, "12:00:00");
}

// --as-shown must give exactly the screen that view16 leaves, as pc98 shot saves it.
TEST(Vnt2pngAsShown, EqualsPc98ShotAfterView16) {
  struct Case {
    const char* name;
    std::string file;
  };
  const auto gradient = [](int plane, int x, int y) {
    return plane == 0 ? x / 4 % 32 : plane == 1 ? y / 2 % 32 : (x + y) % 32;
  };
  const std::vector<Case> cases = {
      {"PHOTO.VNT", vantotest::ReadFile(vantotest::SourcePath("samples/PHOTO.VNT"))},
      {"BARS.VNT", vantotest::ReadFile(vantotest::SourcePath("samples/BARS.VNT"))},
      // 640 div 100 and 400 div 64 leave a band on the right and one below undrawn.
      {"GRAD.VNT", vantotest::EncodeVnt(MadePicture(100, 64, gradient))},
      {"WIDE.VNT", vantotest::EncodeVnt(MadePicture(640, 100, gradient))},
      {"DOT.VNT", vantotest::EncodeVnt(vantotest::FilledPicture(1, 1, false, 20))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    sandbox.Write(c.name, c.file);
    const ProcessResult view = sandbox.Run("view16", {c.name}, "\n");
    ASSERT_EQ(view.exitCode, 0) << view.out;
    ASSERT_EQ(sandbox.Run("pc98", {"shot", "shot.png"}).exitCode, 0);
    const ProcessResult run = sandbox.Run("vnt2png", {"--as-shown", c.name});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const auto shotRead = pc98tool::ReadIndexedPng((sandbox.Dir() / "shot.png").string());
    ASSERT_TRUE(shotRead) << shotRead.Message();
    const std::string ours = (sandbox.Dir() / fs::path(c.name).replace_extension(".png")).string();
    const auto shownRead = pc98tool::ReadIndexedPng(ours);
    ASSERT_TRUE(shownRead) << shownRead.Message();
    const pc98tool::IndexedPng &shot = *shotRead, &shown = *shownRead;
    EXPECT_EQ(shown.palette, shot.palette);
    EXPECT_TRUE(std::equal(shown.frame.Data(), shown.frame.Data() + pc98::IndexedFrame::kPixels,
                           shot.frame.Data()))
        << "the frames differ";
  }
}

TEST(Vnt2pngAsShown, KeepsView16sLimits) {
  Sandbox sandbox;
  sandbox.Write("WIDE.VNT", vantotest::EncodeVnt(vantotest::FilledPicture(641, 1)));
  sandbox.Write("BIG.VNT", vantotest::EncodeVnt(vantotest::FilledPicture(320, 201)));
  // Varied samples, so that the one plane is long enough to pass for the red one.
  std::vector<std::uint8_t> grey;
  for (int i = 0; i < 64 * 40; ++i)
    grey.push_back(static_cast<std::uint8_t>(i * 7 % 32));
  sandbox.Write("GREY.VNT", vantotest::EncodeVnt(GreyPicture(64, 40, grey)));
  // view16 itself refuses the first two and runs out of samples in the third.
  EXPECT_EQ(sandbox.Run("view16", {"WIDE.VNT"}, "\n").exitCode, 1);
  EXPECT_EQ(sandbox.Run("view16", {"BIG.VNT"}, "\n").exitCode, 1);
  EXPECT_EQ(sandbox.Run("view16", {"GREY.VNT"}, "\n").exitCode, 100);

  const ProcessResult run =
      sandbox.Run("vnt2png", {"--as-shown", "WIDE.VNT", "BIG.VNT", "GREY.VNT"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "0 converted, 0 skipped, 3 refused\n");
  const std::vector<std::string> lines = Lines(run.err);
  ASSERT_EQ(lines.size(), 3u) << run.err;
  std::set<std::string> sorted(lines.begin(), lines.end());
  EXPECT_EQ(sorted,
            (std::set<std::string>{
                "vnt2png: BIG.VNT: picture size 320 x 201 cannot be shown: at most 640 x 400 and "
                "64000 pixels",
                "vnt2png: GREY.VNT: truncated: the file ends in the green plane (a one-plane "
                "picture: view16 reads three planes whatever planeMode says)",
                "vnt2png: WIDE.VNT: picture size 641 x 1 cannot be shown: at most 640 x 400 and "
                "64000 pixels"}));
  // Without --as-shown all three are pictures like any other.
  EXPECT_EQ(sandbox.Run("vnt2png", {"--force", "WIDE.VNT", "BIG.VNT", "GREY.VNT"}).exitCode, 0);
}

TEST(Vnt2pngThumbnail, SizesKeepTheAspect) {
  using vnt2png::Size;
  using vnt2png::ThumbnailSize;
  struct Case {
    Size picture;
    int limit;
    Size expected;
  };
  const Case cases[] = {
      {{320, 200}, 128, {128, 80}},  {{200, 320}, 100, {63, 100}},   // 62.5 rounds up
      {{640, 400}, 256, {256, 160}}, {{320, 200}, 320, {320, 200}},  // long enough already
      {{64, 40}, 256, {64, 40}},                                     // never enlarged
      {{1000, 1}, 10, {10, 1}},                                      // a side never becomes 0
      {{65535, 65535}, 1, {1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ThumbnailSize(c.picture, c.limit), c.expected)
        << c.picture.width << "x" << c.picture.height << " at most " << c.limit;
  }
}

TEST(Vnt2pngThumbnail, AveragesTheCoveredArea) {
  Sandbox sandbox;
  // 3 x 1 to 2 x 1: each target pixel covers 1.5 source pixels, so it takes its first (or
  // last) source pixel whole and half of the middle one: (2 * 0 + 255) / 3 = 85 and
  // (255 + 2 * 132) / 3 = 173.
  sandbox.Write("THREE.VNT", vantotest::EncodeVnt(GreyPicture(3, 1, {0, 31, 16})));
  // 8 x 4 to 4 x 2: the mean of each 2 x 2 block; (0 + 0 + 0 + 74) / 4 = 18.5 rounds to 19.
  const auto blocks = [](int plane, int x, int y) {
    const bool corner = x % 2 == 1 && y % 2 == 1;
    return plane == 0 ? (corner ? 9 : 0) : plane == 1 ? 31 : (x / 2 + y / 2) % 2 == 0 ? 4 : 0;
  };
  sandbox.Write("BLOCKS.VNT", vantotest::EncodeVnt(MadePicture(8, 4, blocks)));
  ASSERT_EQ(sandbox.Run("vnt2png", {"--size", "2", "THREE.VNT"}).exitCode, 0);
  ASSERT_EQ(sandbox.Run("vnt2png", {"--size=4", "BLOCKS.VNT"}).exitCode, 0);

  const PngFile three = ReadPng(sandbox.Dir() / "THREE.png");
  ASSERT_EQ(three.colourType, PNG_COLOR_TYPE_GRAY);
  ASSERT_EQ(three.width, 2);
  ASSERT_EQ(three.height, 1);
  EXPECT_EQ(three.At(0, 0), 85);
  EXPECT_EQ(three.At(1, 0), 173);

  const PngFile thumb = ReadPng(sandbox.Dir() / "BLOCKS.png");
  ASSERT_EQ(thumb.width, 4);
  ASSERT_EQ(thumb.height, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(thumb.At(x, y, 0), 19);
      EXPECT_EQ(thumb.At(x, y, 1), 255);
      EXPECT_EQ(thumb.At(x, y, 2), (x + y) % 2 == 0 ? 33 : 0) << x << "," << y;
    }
  }
}

TEST(Vnt2pngThumbnail, OfTheShownScreenAveragesItsColours) {
  Sandbox sandbox;
  sandbox.Write("PHOTO.VNT", vantotest::ReadFile(vantotest::SourcePath("samples/PHOTO.VNT")));
  ASSERT_EQ(sandbox.Run("vnt2png", {"--as-shown", "PHOTO.VNT"}).exitCode, 0);
  ASSERT_EQ(
      sandbox.Run("vnt2png", {"--as-shown", "--size", "320", "-o", "t", "PHOTO.VNT"}).exitCode, 0);
  const auto read = pc98tool::ReadIndexedPng((sandbox.Dir() / "PHOTO.png").string());
  ASSERT_TRUE(read) << read.Message();
  const pc98tool::IndexedPng& shown = *read;
  const PngFile thumb = ReadPng(sandbox.Dir() / "t" / "PHOTO.png");
  ASSERT_EQ(thumb.colourType, PNG_COLOR_TYPE_RGB);
  ASSERT_EQ(thumb.width, 320);
  ASSERT_EQ(thumb.height, 200);
  // Half the size: each pixel the rounded mean of a 2 x 2 block of palette colours.
  for (int y = 0; y < 200; y += 7) {
    for (int x = 0; x < 320; x += 5) {
      int sums[3] = {};
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          const pc98::Rgb8 colour = shown.palette[shown.frame.At(2 * x + dx, 2 * y + dy)];
          sums[0] += colour.red;
          sums[1] += colour.green;
          sums[2] += colour.blue;
        }
      }
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(thumb.At(x, y, c), (sums[c] + 2) / 4) << x << "," << y;
    }
  }
}

// Good and bad files in one run: the bad ones each get one line naming them, the summary
// counts both, the exit code is 1, and only the good ones leave a PNG.
TEST(Vnt2pngBatch, GoodAndBadFiles) {
  Sandbox sandbox;
  const std::string good = vantotest::EncodeVnt(
      MadePicture(16, 8, [](int plane, int x, int y) { return (plane * 7 + x + y) % 32; }));
  sandbox.Write("GOOD.VNT", good);
  sandbox.Write("GREY.VNT", vantotest::EncodeVnt(GreyPicture(2, 2, {0, 10, 20, 31})));
  std::string hugeHeader = vantotest::VntHeader(vantotest::FilledPicture(1, 1));
  hugeHeader[53] = hugeHeader[55] = '\x4E';  // 20000 x 20000
  hugeHeader[54] = hugeHeader[56] = '\x20';
  std::string claimsMore = good;
  claimsMore[56] = '\x40';  // height 64, where the samples are for 8 rows
  std::string badCase = good;
  badCase[0] = 'q';

  struct Bad {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  const std::vector<Bad> bad = {
      {"TEXT.VNT", "just some text\n", "not a VANTO 3 picture (it does not begin with Q_3)"},
      {"LOWER.VNT", badCase, "not a VANTO 3 picture (it does not begin with Q_3)"},
      {"TWO.VNT", "Q_", "not a VANTO 3 picture (shorter than the signature Q_3)"},
      {"EMPTY.VNT", "", "empty file, not a picture"},
      {"HEADER.VNT", good.substr(0, 60), "truncated: the file ends inside the 128-byte header"},
      {"CUT.VNT", good.substr(0, good.size() - 20), "truncated: the file ends in the blue plane"},
      {"NOWIDTH.VNT", vantotest::EncodeVnt(vantotest::FilledPicture(0, 5)),
       "picture size 0 x 5 has no pixels"},
      {"HUGE.VNT", hugeHeader + std::string(1000, '\xFF'),
       "picture size 20000 x 20000 is too large: at most 268435456 pixels"},
      {"MORE.VNT", claimsMore, "truncated: the file ends in the red plane"},
  };
  std::vector<std::string> args = {"GOOD.VNT"};
  for (const Bad& b : bad) {
    sandbox.Write(b.name, b.bytes);
    args.push_back(b.name);
  }
  fs::create_directory(sandbox.Dir() / "DIR.VNT");
  args.push_back("DIR.VNT");
  args.push_back("MISSING.VNT");
  args.push_back("GREY.VNT");

  const ProcessResult run = sandbox.Run("vnt2png", args);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "2 converted, 0 skipped, 11 refused\n");
  std::set<std::string> expected;
  for (const Bad& b : bad)
    expected.insert(std::string("vnt2png: ") + b.name + ": " + b.reason);
  expected.insert("vnt2png: DIR.VNT: is a directory, not a picture");
  expected.insert("vnt2png: MISSING.VNT: cannot open: No such file or directory");
  const std::vector<std::string> lines = Lines(run.err);
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), expected);
  EXPECT_EQ(lines.size(), expected.size()) << "one line each";

  std::set<std::string> files = {"GOOD.VNT", "GOOD.png", "GREY.VNT", "GREY.png", "DIR.VNT"};
  for (const Bad& b : bad)
    files.insert(b.name);
  EXPECT_EQ(FileNames(sandbox.Dir()), files) << "no PNG of a bad file, no temporary file left";
  EXPECT_EQ(ReadPng(sandbox.Dir() / "GREY.png").At(1, 1), 255);
}

TEST(Vnt2pngBatch, UsageErrorsConvertNothing) {
  Sandbox sandbox;
  sandbox.Write("A.VNT", vantotest::EncodeVnt(vantotest::FilledPicture(2, 2)));
  sandbox.Write("B.VNT", vantotest::EncodeVnt(vantotest::FilledPicture(2, 2)));
  sandbox.Write("FILE", "x");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--quiet"},
      {"--bogus", "A.VNT"},
      {"--size", "0", "A.VNT"},
      {"--size", "x", "A.VNT"},
      {"--size"},
      {"--jobs", "-1", "A.VNT"},
      {"--jobs", "257", "A.VNT"},
      {"--force=yes", "A.VNT"},
      {"--output", "a.png", "A.VNT", "B.VNT"},
      {"--output", "a.png", "-o", "d", "A.VNT"},
      {"--output", "a.png", "-r", "A.VNT"},
      {"--force", "--update", "A.VNT"},
      {"-"},
      {"-o", "d", "-"},
      {"-qx", "A.VNT"},
      {"--jobs"},
      {"A.VNT", "--size=", "B.VNT"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const auto& arg : args)
      shown += " " + arg;
    SCOPED_TRACE("vnt2png" + shown);
    const ProcessResult run = sandbox.Run("vnt2png", args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("vnt2png: ", 0), 0u) << run.err;
    EXPECT_FALSE(fs::exists(sandbox.Dir() / "A.png"));
  }
  const ProcessResult help = sandbox.Run("vnt2png", {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: vnt2png", 0), 0u) << help.out;
}

// The same files with one thread and with eight: the same PNGs, byte for byte, and the
// same messages (in whatever order they came).
TEST(Vnt2pngBatch, EightJobsWriteWhatOneJobWrites) {
  Sandbox sandbox;
  std::vector<std::string> args;
  for (const char* sample : {"PHOTO", "ASTRO", "BARS", "GREYRAMP", "GREY1"}) {
    const std::string bytes =
        vantotest::ReadFile(vantotest::SourcePath(std::string("samples/") + sample + ".VNT"));
    for (int copy = 0; copy < 4; ++copy) {
      const std::string name = sample + std::to_string(copy) + ".VNT";
      sandbox.Write(name, bytes);
      args.push_back(name);
    }
  }
  for (int i = 0; i < 20; ++i) {
    const std::string name = "MADE" + std::to_string(i) + ".VNT";
    const int width = 1 + i * 7, height = 1 + (i * 13) % 50;
    sandbox.Write(name, vantotest::EncodeVnt(MadePicture(width, height, [i](int p, int x, int y) {
                    return (p * i + x * y) % 32;
                  })));
    args.push_back(name);
  }
  sandbox.Write("BAD.VNT", "not a picture");
  args.push_back("BAD.VNT");

  std::vector<std::string> one = {"--jobs", "1", "-o", "one"}, eight = {"-j8", "-o", "eight"};
  one.insert(one.end(), args.begin(), args.end());
  eight.insert(eight.end(), args.begin(), args.end());
  const ProcessResult single = sandbox.Run("vnt2png", one);
  const ProcessResult parallel = sandbox.Run("vnt2png", eight);
  EXPECT_EQ(single.exitCode, 1);
  EXPECT_EQ(parallel.exitCode, 1);
  EXPECT_EQ(single.out, "40 converted, 0 skipped, 1 refused\n");
  EXPECT_EQ(parallel.out, single.out);
  EXPECT_EQ(parallel.err, single.err) << "one refusal: the same line";

  const std::set<std::string> names = FileNames(sandbox.Dir() / "one");
  EXPECT_EQ(names.size(), 40u);
  EXPECT_EQ(FileNames(sandbox.Dir() / "eight"), names);
  for (const std::string& name : names) {
    EXPECT_EQ(vantotest::ReadFile(sandbox.Dir() / "eight" / name),
              vantotest::ReadFile(sandbox.Dir() / "one" / name))
        << name;
  }
}

// A PNG that exists is skipped, not refused: a second run over the same pictures converts
// nothing, changes nothing and succeeds. --update converts what is newer than its PNG,
// --force everything.
TEST(Vnt2pngBatch, ExistingPngsAreSkippedUpdatedOrReplaced) {
  Sandbox sandbox;
  for (const char* name : {"A", "B", "C"}) {
    sandbox.Write(std::string(name) + ".VNT",
                  vantotest::EncodeVnt(vantotest::FilledPicture(3, 2, false, 31)));
  }
  sandbox.Write("A.png", "precious");
  const ProcessResult first = sandbox.Run("vnt2png", {"A.VNT", "B.VNT", "C.VNT"});
  EXPECT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.out, "2 converted, 1 skipped, 0 refused\n");
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(vantotest::ReadFile(sandbox.Dir() / "A.png"), "precious");

  const ProcessResult again = sandbox.Run("vnt2png", {"-v", "A.VNT", "B.VNT", "C.VNT"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.out, "0 converted, 3 skipped, 0 refused\n") << "-v lists conversions only";

  // B's picture changes after its PNG was made; A's PNG is newer than its picture.
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(sandbox.Dir() / "A.VNT", now - std::chrono::hours(2));
  fs::last_write_time(sandbox.Dir() / "A.png", now - std::chrono::hours(1));
  fs::last_write_time(sandbox.Dir() / "B.png", now - std::chrono::hours(1));
  fs::last_write_time(sandbox.Dir() / "C.png", now + std::chrono::hours(1));
  const ProcessResult update = sandbox.Run("vnt2png", {"-uv", "A.VNT", "B.VNT", "C.VNT"});
  EXPECT_EQ(update.exitCode, 0) << update.err;
  EXPECT_EQ(update.out, "B.VNT -> B.png\n1 converted, 2 skipped, 0 refused\n");
  EXPECT_EQ(vantotest::ReadFile(sandbox.Dir() / "A.png"), "precious");

  // A symbolic link counts as a file that exists, even when it leads nowhere.
  fs::create_directory(sandbox.Dir() / "out");
  fs::create_symlink("nowhere", sandbox.Dir() / "out" / "A.png");
  EXPECT_EQ(sandbox.Run("vnt2png", {"-o", "out", "A.VNT"}).out,
            "0 converted, 1 skipped, 0 refused\n");
  EXPECT_TRUE(fs::is_symlink(sandbox.Dir() / "out" / "A.png"));

  const ProcessResult forced = sandbox.Run("vnt2png", {"--force", "A.VNT", "B.VNT"});
  EXPECT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_EQ(forced.out, "2 converted, 0 skipped, 0 refused\n");
  const PngFile png = ReadPng(sandbox.Dir() / "A.png");
  ASSERT_EQ(png.error, "");
  EXPECT_EQ(png.width, 3);
  EXPECT_EQ(png.At(2, 1, 1), 255);
  EXPECT_EQ(FileNames(sandbox.Dir()),
            (std::set<std::string>{"A.VNT", "A.png", "B.VNT", "B.png", "C.VNT", "C.png", "out"}))
      << "no temporary file left";
}

// Without --recursive, pictures of different folders that would write one PNG stop the run
// before anything is written; a picture named like its own PNG is refused.
TEST(Vnt2pngBatch, TwoPicturesOfOnePngAndAPictureNamedLikeItsPng) {
  Sandbox sandbox;
  fs::create_directories(sandbox.Dir() / "a");
  fs::create_directories(sandbox.Dir() / "b");
  sandbox.Write("a/X.VNT", vantotest::EncodeVnt(vantotest::FilledPicture(1, 1, false, 0)));
  sandbox.Write("b/X.vnt", vantotest::EncodeVnt(vantotest::FilledPicture(1, 1, false, 31)));
  sandbox.Write("a/Y.VNT", vantotest::EncodeVnt(vantotest::FilledPicture(1, 1, false, 31)));
  const ProcessResult run =
      sandbox.Run("vnt2png", {"--force", "-o", "out", "a/Y.VNT", "a/X.VNT", "b/X.vnt"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "vnt2png: a/X.VNT and b/X.vnt would both write out/X.png; nothing converted\n");
  EXPECT_EQ(FileNames(sandbox.Dir() / "out"), std::set<std::string>{}) << "nothing written";

  const std::string picture = vantotest::EncodeVnt(vantotest::FilledPicture(1, 1));
  sandbox.Write("SAME.png", picture);
  const ProcessResult same = sandbox.Run("vnt2png", {"--force", "SAME.png"});
  EXPECT_EQ(same.exitCode, 1);
  EXPECT_EQ(same.err, "vnt2png: SAME.png: its PNG SAME.png would be the picture itself\n");
  EXPECT_EQ(vantotest::ReadFile(sandbox.Dir() / "SAME.png"), picture);
}

// A tree as archives hold them: nested folders, spaces, Japanese and accented names,
// extensions in any letter case, other files, a link back up the tree and a link to a
// folder elsewhere. -r walks it in name order; -o DIR keeps the folders, so the two A
// pictures do not collide.
TEST(Vnt2pngBatch, RecursiveWalksATreeInOrderAndMirrorsIt) {
  Sandbox sandbox;
  const fs::path root = sandbox.Dir() / "archive";
  for (const char* dir : {"archive/sub dir", "archive/写真/é", "elsewhere"})
    fs::create_directories(sandbox.Dir() / dir);
  int shade = 0;
  for (const char* name : {"archive/A.VNT", "archive/sub dir/A.vnt", "archive/写真/é/Ü b.Vnt",
                           "archive/写真/c.vNT", "elsewhere/E.VNT"}) {
    sandbox.Write(name, vantotest::EncodeVnt(vantotest::FilledPicture(
                            2, 1, false, static_cast<std::uint8_t>(shade += 5))));
  }
  sandbox.Write("archive/notes.txt", "not a picture");
  sandbox.Write("archive/A.png.bak", "not a picture either");
  fs::create_directory_symlink("..", root / "sub dir" / "up");
  fs::create_directory_symlink("../elsewhere", root / "linked");

  const ProcessResult run = sandbox.Run("vnt2png", {"-r", "-v", "-o", "out", "archive"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "archive/A.VNT -> out/A.png\n"
            "archive/linked/E.VNT -> out/linked/E.png\n"
            "archive/sub dir/A.vnt -> out/sub dir/A.png\n"
            "archive/写真/c.vNT -> out/写真/c.png\n"
            "archive/写真/é/Ü b.Vnt -> out/写真/é/Ü b.png\n"
            "5 converted, 0 skipped, 0 refused\n");
  EXPECT_EQ(ReadPng(sandbox.Dir() / "out/sub dir/A.png").At(0, 0, 0), Widened(10));
  EXPECT_EQ(ReadPng(sandbox.Dir() / "out/写真/é/Ü b.png").At(1, 0, 2), Widened(15));

  // Beside the pictures, and a second time with nothing to do.
  const ProcessResult beside = sandbox.Run("vnt2png", {"--recursive", "archive"});
  EXPECT_EQ(beside.out, "5 converted, 0 skipped, 0 refused\n") << beside.err;
  EXPECT_TRUE(fs::exists(root / "写真" / "c.png"));
  EXPECT_TRUE(fs::exists(sandbox.Dir() / "elsewhere" / "E.png"));
  EXPECT_EQ(sandbox.Run("vnt2png", {"-r", "archive"}).out, "0 converted, 5 skipped, 0 refused\n");

  // Without -r a directory is no picture.
  const ProcessResult flat = sandbox.Run("vnt2png", {"archive"});
  EXPECT_EQ(flat.exitCode, 1);
  EXPECT_EQ(flat.err, "vnt2png: archive: is a directory, not a picture\n");
}

// "-" reads the picture from standard input; --output - writes the PNG to standard output
// with nothing else there. Both give the PNG that a file-to-file conversion gives.
TEST(Vnt2pngBatch, StandardInputAndOutput) {
  Sandbox sandbox;
  const std::string picture = vantotest::EncodeVnt(
      MadePicture(9, 4, [](int plane, int x, int y) { return (plane * 11 + x * 3 + y) % 32; }));
  sandbox.Write("P.VNT", picture);
  ASSERT_EQ(sandbox.Run("vnt2png", {"-q", "P.VNT"}).exitCode, 0);
  const std::string expected = vantotest::ReadFile(sandbox.Dir() / "P.png");

  const ProcessResult piped = sandbox.Run("vnt2png", {"-v", "--output", "-", "-"}, picture);
  EXPECT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_EQ(piped.out, expected) << "the PNG alone";
  EXPECT_EQ(piped.err, "- -> -\n") << "-v goes to standard error then";

  const ProcessResult toFile = sandbox.Run("vnt2png", {"--output=in.png", "-"}, picture);
  EXPECT_EQ(toFile.out, "1 converted, 0 skipped, 0 refused\n") << toFile.err;
  EXPECT_EQ(vantotest::ReadFile(sandbox.Dir() / "in.png"), expected);

  const ProcessResult fromFile = sandbox.Run("vnt2png", {"--output=-", "P.VNT"});
  EXPECT_EQ(fromFile.out, expected);

  const ProcessResult bad = sandbox.Run("vnt2png", {"--output", "-", "-"}, "Q_3 and no more");
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, "vnt2png: -: truncated: the file ends inside the 128-byte header\n");
}

// An output directory that cannot be made or written is one line and exit code 1 before
// any picture is read (a missing picture would have its own line otherwise).
TEST(Vnt2pngBatch, UnusableOutputDirectoryStopsTheRunFirst) {
  Sandbox sandbox;
  sandbox.Write("FILE", "x");
  fs::create_directory(sandbox.Dir() / "ro");
  for (const std::string dir : {"FILE", "FILE/sub", "ro"}) {
    SCOPED_TRACE(dir);
    if (dir == "ro") {
      // A read-only mount is what stops root too; without one, the mode bits do.
      if (geteuid() == 0) continue;
      fs::permissions(sandbox.Dir() / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    }
    const ProcessResult run = sandbox.Run("vnt2png", {"-o", dir, "MISSING.VNT"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_EQ(run.err.find("MISSING"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.rfind("vnt2png: ", 0), 0u) << run.err;
  }
  fs::permissions(sandbox.Dir() / "ro", fs::perms::owner_all);
  EXPECT_EQ(FileNames(sandbox.Dir() / "ro"), std::set<std::string>{}) << "no probe left";
}

// Short options bundle and long options take their value after "=", as getopt_long reads
// them; options and files may come in any order, and "--" ends the options.
TEST(Vnt2pngBatch, OptionsReadAsGetoptLongReadsThem) {
  Sandbox sandbox;
  sandbox.Write("A.VNT", vantotest::EncodeVnt(vantotest::FilledPicture(20, 10)));
  sandbox.Write("-B.VNT", vantotest::EncodeVnt(vantotest::FilledPicture(20, 10)));
  struct Case {
    std::vector<std::string> args;
    std::string out;
    std::vector<std::string> files;
  };
  const std::vector<Case> cases = {
      {{"-qf", "A.VNT"}, "", {"A.png"}},
      {{"A.VNT", "-fq"}, "", {"A.png"}},
      {{"-fj2", "--size=5", "-oout", "A.VNT"},
       "1 converted, 0 skipped, 0 refused\n",
       {"out/A.png"}},
      {{"-fs", "5", "--output-dir=o2", "--", "-B.VNT"},
       "1 converted, 0 skipped, 0 refused\n",
       {"o2/-B.png"}},
      {{"--force", "--jobs", "auto", "--output=t.png", "A.VNT"},
       "1 converted, 0 skipped, 0 refused\n",
       {"t.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const ProcessResult run = sandbox.Run("vnt2png", c.args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
    for (const std::string& file : c.files)
      EXPECT_TRUE(fs::exists(sandbox.Dir() / file)) << file;
  }
  EXPECT_EQ(ReadPng(sandbox.Dir() / "out/A.png").width, 5) << "--size=5 within the bundle";
}

TEST(Vnt2pngBatch, ProgressLineOnlyOnATerminal) {
  Sandbox sandbox;
  std::vector<std::string> args;
  for (int i = 0; i < 3; ++i) {
    const std::string name = "P" + std::to_string(i) + ".VNT";
    sandbox.Write(name, vantotest::EncodeVnt(vantotest::FilledPicture(4, 4)));
    args.push_back(name);
  }
  const ProcessResult piped = sandbox.Run("vnt2png", args);
  EXPECT_EQ(piped.exitCode, 0);
  EXPECT_EQ(piped.err, "") << "no progress line into a pipe";

  // script(1) runs the program on a terminal of its own and copies what it writes.
  const std::string script = FindOnPath("script");
  if (script.empty()) GTEST_SKIP() << "no script (Debian package bsdutils) for a terminal";
  std::string command = vantotest::ProgramPath("vnt2png").string() + " -o tty";
  for (const auto& arg : args)
    command += " " + arg;
  const ProcessResult onTerminal = sandbox.Run(script, {"-q", "-e", "-c", command, "/dev/null"});
  EXPECT_EQ(onTerminal.exitCode, 0) << onTerminal.out << onTerminal.err;
  EXPECT_NE(onTerminal.out.find("\r\033[Kvnt2png: 3/3 files, 0 refused"), std::string::npos)
      << onTerminal.out;
  EXPECT_NE(onTerminal.out.find("\r\033[K3 converted, 0 skipped, 0 refused"), std::string::npos)
      << "the progress line is cleared before the summary: " << onTerminal.out;
}

}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
// Under an address-space limit that holds one large picture but not two, four jobs convert
// all four pictures: each waits for room, and none that fits alone is refused. (The
// sanitizers reserve address space beyond any such limit, so they do not run this.)
// Four pictures BIG0.VNT to BIG3.VNT of 4000 x 4000 pixels (48 MB of sample planes each)
// written into the sandbox; their names, each after a space, for a command line.
std::string FourLargePictures(const Sandbox& sandbox) {
  const std::string picture = vantotest::EncodeVnt(vantotest::FilledPicture(4000, 4000, false, 9));
  std::string names;
  for (int i = 0; i < 4; ++i) {
    const std::string name = "BIG" + std::to_string(i) + ".VNT";
    sandbox.Write(name, picture);
    names += " " + name;
  }
  return names;
}

TEST(Vnt2pngBatch, JobsShareTheMemoryThereIs) {
  Sandbox sandbox;
  const std::string command = "ulimit -v 100000 && exec " +
                              vantotest::ProgramPath("vnt2png").string() + " -j4 -o out" +
                              FourLargePictures(sandbox);
  const ProcessResult run = sandbox.Run("/bin/sh", {"-c", command}, "", 60000);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "4 converted, 0 skipped, 0 refused\n");
  EXPECT_EQ(run.err, "");
  const PngFile png = ReadPng(sandbox.Dir() / "out" / "BIG3.png");
  EXPECT_EQ(png.width, 4000);
  EXPECT_EQ(png.At(3999, 3999, 2), Widened(9));
}

// The same four pictures, each opened once: the header the decoder reads is the one the
// memory is reserved by, and no picture runs out of memory to be tried again alone.
TEST(Vnt2pngBatch, JobsReadEachPictureOnceInTheMemoryThereIs) {
  const std::string strace = FindOnPath("strace");
  if (strace.empty()) GTEST_SKIP() << "no strace (Debian package strace) to see the opens";
  Sandbox sandbox;
  const std::string command =
      "ulimit -v 100000 && exec " + strace + " -f -qq -e trace=openat -o trace.txt " +
      vantotest::ProgramPath("vnt2png").string() + " -j4 -o out" + FourLargePictures(sandbox);
  const ProcessResult run = sandbox.Run("/bin/sh", {"-c", command}, "", 60000);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "4 converted, 0 skipped, 0 refused\n");
  const std::string trace = vantotest::ReadFile(sandbox.Dir() / "trace.txt");
  for (int i = 0; i < 4; ++i) {
    const std::string opened = "\"BIG" + std::to_string(i) + ".VNT\"";
    std::size_t count = 0;
    for (std::size_t at = trace.find(opened); at != std::string::npos;
         at = trace.find(opened, at + 1)) {
      ++count;
    }
    EXPECT_EQ(count, 1u) << opened << " in\n" << trace;
  }
}
#endif

// A FIFO among pictures converted at once is read once, by its conversion: the memory
// budget judges only regular files by their headers.
TEST(Vnt2pngBatch, AFifoAmongJobsIsReadOnce) {
  Sandbox sandbox;
  const std::string picture = vantotest::EncodeVnt(
      MadePicture(7, 5, [](int plane, int x, int y) { return (plane * 5 + x + 2 * y) % 32; }));
  sandbox.Write("P.VNT", picture);
  sandbox.Write("G.VNT", picture);
  ASSERT_EQ(mkfifo((sandbox.Dir() / "F.VNT").c_str(), 0600), 0);
  // The writer has its bytes waiting in the FIFO before vnt2png starts, and keeps it open
  // a moment longer.
  const std::string command = "(exec 3<>F.VNT; cat P.VNT >&3; sleep 1) & sleep 0.3; exec " +
                              vantotest::ProgramPath("vnt2png").string() +
                              " -j2 -o out F.VNT G.VNT";
  const ProcessResult run = sandbox.Run("/bin/sh", {"-c", command});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "2 converted, 0 skipped, 0 refused\n");
  EXPECT_EQ(vantotest::ReadFile(sandbox.Dir() / "out/F.png"),
            vantotest::ReadFile(sandbox.Dir() / "out/G.png"));
}
