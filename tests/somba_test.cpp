// somba run as a program: palette file, rectangle from a mouse script, the two numbers from
// a pipe, and the ramp read back from the machine's screen.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "platform/machine/machine_file.h"
#include "ramps/somba/diffused_ramp.h"
#include "ramps/somba/palette_file.h"
#include "tests/support/host_status.h"
#include "tests/support/process.h"
#include "tests/support/screen_files.h"

namespace {

using vantotest::ProcessResult;
using vantotest::Sandbox;
using vantotest::ScreenPicture;

const std::string kPrompts = "グラデーション開始パレット番号：グラデーション終了パレット番号：";

// A palette file of entries (r, g, b) as raw bytes.
std::string PaletteBytes(const std::array<pc98::PaletteLevels, 16>& entries,
                         std::uint8_t high = 0) {
  std::string bytes;
  for (const auto& e : entries) {
    for (std::uint8_t level : {e.red, e.green, e.blue})
      bytes += static_cast<char>(level | high);
  }
  return bytes;
}

std::array<pc98::PaletteLevels, 16> GreyEntries() {
  std::array<pc98::PaletteLevels, 16> entries;
  for (std::uint8_t i = 0; i < 16; ++i)
    entries[i] = {i, i, i};
  return entries;
}

// The loaded picture: a pattern, so that a stray or left-over pixel shows.
ScreenPicture Background() {
  ScreenPicture picture = vantotest::PlainPicture(0);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x)
      picture.frame.At(x, y) = static_cast<std::uint8_t>((x / 7 + y / 5) % 16);
  }
  return picture;
}

// Every pixel outside x1..x2, y1..y2 as in `before`.
void ExpectOutsideUnchanged(const ScreenPicture& before, const ScreenPicture& after, int x1, int y1,
                            int x2, int y2) {
  ScreenPicture expected = before;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x)
      expected.frame.At(x, y) = after.frame.At(x, y);
  }
  EXPECT_EQ(vantotest::Differences(expected, after), "");
}

std::set<int> RowIndices(const ScreenPicture& picture, int y, int x1, int x2) {
  std::set<int> indices;
  for (int x = x1; x <= x2; ++x)
    indices.insert(picture.frame.At(x, y));
  return indices;
}

TEST(SombaLevels, SquaredScaleAndBack) {
  const int expectedT[16] = {0,    68,   273,  614,  1092, 1707,  2458,  3345,
                             4369, 5530, 6827, 8260, 9830, 11537, 13380, 15360};
  for (int level = 0; level < 16; ++level) {
    SCOPED_TRACE(level);
    EXPECT_EQ(somba::SquaredLevel(level * 1024), expectedT[level]);
    const int back = level == 1 ? 1022 : level == 3 ? 3071 : level == 4 ? 4095 : level * 1024;
    EXPECT_EQ(somba::LevelFromSquared(expectedT[level]), back);
  }
  EXPECT_EQ(somba::LevelFromSquared(7680), 10861) << "halfway between 0 and 15: about 10.6";
}

TEST(SombaNames, DotRuleForTheExtension) {
  EXPECT_EQ(somba::PaletteFileName("grey"), "grey.RGB");
  EXPECT_EQ(somba::PaletteFileName("grey.pal"), "grey.pal");
  EXPECT_EQ(somba::PaletteFileName("d.x/grey"), "d.x/grey") << "a dot anywhere counts";
}

// Dragged downwards over a grey palette from 0 to 15: the top row is entry 0 and the middle
// row (50/101 of the way on squared levels, t = 7603, U = 10807, level 10.55) entry 10; the
// bottom row (t = 15207, U = 15283, level 14.9) mixes 14 and 15. Dragged upwards the anchor
// row is the bottom one: the top row gets 15 exactly and the bottom row (t = 153, U = 1533)
// entry 1. Answers out of range are read again without a new prompt, and palette bytes
// above 15 count by their low four bits, so the third run draws what the first did.
TEST(Somba, GreyRampDownAndUp) {
  Sandbox sandbox;
  sandbox.Write("GREY.RGB", PaletteBytes(GreyEntries()));
  sandbox.Write("high.pal", PaletteBytes(GreyEntries(), 0xF0));
  const ScreenPicture before = Background();

  vantotest::LoadScreen(sandbox, before);
  vantotest::UseMouseScript(sandbox, vantotest::ClickMoveClick(100, 50, 299, 150));
  const ProcessResult down = sandbox.Run("somba", {"grey"}, "16\n-1\n0\n99\n-5\n15\n");
  EXPECT_EQ(down.exitCode, 0) << down.out << down.err;
  EXPECT_EQ(down.out, kPrompts) << "each prompt once";
  const ScreenPicture downShot = vantotest::ShotScreen(sandbox);
  EXPECT_EQ(RowIndices(downShot, 50, 100, 299), std::set<int>{0});
  EXPECT_EQ(RowIndices(downShot, 100, 100, 299), std::set<int>{10});
  EXPECT_EQ(RowIndices(downShot, 150, 100, 299), (std::set<int>{14, 15}));
  ExpectOutsideUnchanged(before, downShot, 100, 50, 299, 150);
  for (std::uint8_t i = 0; i < 16; ++i) {
    EXPECT_EQ(downShot.palette[i].red, i);
    EXPECT_EQ(downShot.palette[i].blue, i);
  }

  vantotest::LoadScreen(sandbox, before);
  vantotest::UseMouseScript(sandbox, vantotest::ClickMoveClick(299, 150, 100, 50));
  const ProcessResult up = sandbox.Run("somba", {"grey"}, "0\n15\n");
  EXPECT_EQ(up.exitCode, 0) << up.out << up.err;
  const ScreenPicture upShot = vantotest::ShotScreen(sandbox);
  EXPECT_EQ(RowIndices(upShot, 50, 100, 299), std::set<int>{15});
  EXPECT_EQ(RowIndices(upShot, 150, 100, 299), std::set<int>{1});
  ExpectOutsideUnchanged(before, upShot, 100, 50, 299, 150);

  vantotest::LoadScreen(sandbox, before);
  vantotest::UseMouseScript(sandbox, vantotest::ClickMoveClick(100, 50, 299, 150));
  const ProcessResult high = sandbox.Run("somba", {"high.pal"}, "0\n15\n");
  EXPECT_EQ(high.exitCode, 0) << high.out << high.err;
  const ScreenPicture highShot = vantotest::ShotScreen(sandbox);
  EXPECT_EQ(vantotest::Differences(downShot, highShot), "");
  EXPECT_EQ(highShot.palette[9].green, 9) << "the ports keep four bits";
}

// Entries 4..7 hold the ramp; every other entry is exactly the colour wanted in the second
// row, so any use of them shows. Start 7 (white) and end 4 (black) over two rows: row 0
// takes entry 7 exactly; row 1 wants t = 7680 on every channel, level (10, 10, 10). Its
// first pixel owes nothing, and the weighted distances 36 dg^2 + 9 dr^2 + db^2 are 4600 for
// entry 4 (0,0,0), 576 for 5 (10,6,10), 360 for 6 (4,10,4) and 1150 for 7 (15,15,15):
// entry 6, where an unweighted distance would choose 5.
TEST(Somba, WeightedChoiceAmongTheEntriesBetweenTheNumbers) {
  Sandbox sandbox;
  std::array<pc98::PaletteLevels, 16> entries;
  entries.fill({10, 10, 10});
  entries[4] = {0, 0, 0};
  entries[5] = {10, 6, 10};
  entries[6] = {4, 10, 4};
  entries[7] = {15, 15, 15};
  sandbox.Write("ramp.rgb", PaletteBytes(entries));
  vantotest::LoadScreen(sandbox, Background());
  vantotest::UseMouseScript(sandbox, vantotest::ClickMoveClick(10, 20, 40, 21));
  const ProcessResult run = sandbox.Run("somba", {"RAMP"}, "7\n4\n");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  const ScreenPicture shot = vantotest::ShotScreen(sandbox);
  EXPECT_EQ(RowIndices(shot, 20, 10, 40), std::set<int>{7});
  EXPECT_EQ(shot.frame.At(10, 21), 6);
  for (int index : RowIndices(shot, 21, 10, 40)) {
    EXPECT_TRUE(index >= 4 && index <= 7) << index;
  }
}

// A selection of no height draws nothing, though the dialogue is held and the palette
// loaded; the rubber band, drawn and erased on every move, leaves the picture as it was.
TEST(Somba, FlatSelectionLeavesTheScreenAsItWas) {
  Sandbox sandbox;
  sandbox.Write("grey.rgb", PaletteBytes(GreyEntries()));
  const ScreenPicture before = Background();
  vantotest::LoadScreen(sandbox, before);
  vantotest::UseMouseScript(sandbox,
                            "0 600 10 0\n100 600 10 1\n200 600 10 0\n"
                            "300 30 300 0\n400 0 399 0\n500 639 0 0\n"
                            "600 20 10 0\n700 20 10 1\n");
  const ProcessResult run = sandbox.Run("somba", {"grey"}, "0\n15\n");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out, kPrompts);
  EXPECT_EQ(vantotest::Differences(before, vantotest::ShotScreen(sandbox)), "");
}

TEST(Somba, RefusalsBeforeDrawing) {
  Sandbox sandbox;
  const ScreenPicture before = Background();
  vantotest::LoadScreen(sandbox, before);
  sandbox.Write("short.rgb", std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a", 10));
  vantotest::UseMouseScript(sandbox, vantotest::ClickMoveClick(1, 1, 50, 50));
  const std::string usage = "グラデーション表示プログラム\nUsage SOMBA RGBFileName[.RGB]\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* mouse;  // VANTO_MOUSE, or nullptr for the script
    int exitCode;
    std::string out;
  };
  for (const Case& c : {
           Case{"no argument", {}, nullptr, 1, usage},
           Case{"two arguments", {"a", "b"}, nullptr, 1, usage},
           Case{"missing file", {"none"}, nullptr, 1, "ＲＧＢファイルが見つかりません。\n"},
           Case{"no driver", {"grey"}, "none", 1, "マウスドライバを登録してください。\n"},
       }) {
    SCOPED_TRACE(c.name);
    if (c.mouse != nullptr) sandbox.SetEnv("VANTO_MOUSE", c.mouse);
    const ProcessResult run = sandbox.Run("somba", c.args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(vantotest::Differences(before, vantotest::ShotScreen(sandbox)), "");
  }

  // A short file stops at its first missing byte; the three whole entries are loaded.
  vantotest::UseMouseScript(sandbox, vantotest::ClickMoveClick(1, 1, 50, 50));
  const ProcessResult cut = sandbox.Run("somba", {"short.rgb"});
  EXPECT_EQ(cut.exitCode, 100);
  EXPECT_EQ(cut.out.rfind("Runtime error 100 at ", 0), 0u) << cut.out;
  pc98::MachineFile machine;
  ASSERT_TRUE(vantotest::Succeeded(machine.Open(sandbox.MachinePath())));
  EXPECT_EQ(machine.State().palette[2].red, 7);
  EXPECT_EQ(machine.State().palette[2].green, 8);
  EXPECT_EQ(machine.State().palette[2].blue, 9);
  EXPECT_EQ(machine.State().palette[3].red, 3) << "entry 3 is only partly read: left as it was";
  EXPECT_EQ(machine.State().graphicsOn, 1);

  // Without VANTO_MOUSE and without a monitor there is no driver either.
  sandbox.UnsetEnv("VANTO_MOUSE");
  const ProcessResult live = sandbox.Run("somba", {"grey"});
  EXPECT_EQ(live.exitCode, 1);
  EXPECT_EQ(live.out, "マウスドライバを登録してください。\n");
}

}  // namespace
