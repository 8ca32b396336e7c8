// dithramp run as a program: rectangle from a mouse script, numbers from a pipe, the
// dithered ramp read back from the machine's screen.
#include <gtest/gtest.h>

#include <string>

#include "platform/machine/machine_file.h"
#include "tests/support/host_status.h"
#include "tests/support/process.h"
#include "tests/support/ramp_model.h"
#include "tests/support/screen_files.h"

namespace {

using vantotest::Dithered;
using vantotest::kRampPrompts;
using vantotest::ProcessResult;
using vantotest::Sandbox;
using vantotest::ScreenPicture;

ScreenPicture Background() {
  ScreenPicture picture = vantotest::PlainPicture(0);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x)
      picture.frame.At(x, y) = static_cast<std::uint8_t>((x * 3 + y) % 16);
  }
  return picture;
}

struct Drag {
  int x1, y1, x2, y2;
};

// Runs dithramp on the background with the drag and answers; returns the screen after.
ScreenPicture RunDithramp(Sandbox& sandbox, const Drag& drag, const std::string& answers) {
  vantotest::LoadScreen(sandbox, Background());
  vantotest::UseMouseScript(sandbox, vantotest::ClickMoveClick(drag.x1, drag.y1, drag.x2, drag.y2));
  const ProcessResult run = sandbox.Run("dithramp", {}, answers);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out, kRampPrompts);
  return vantotest::ShotScreen(sandbox);
}

// The background with rows top..bottom, columns left..right as `row(x, y)` says.
template <typename Row>
ScreenPicture Expected(int left, int top, int right, int bottom, Row row) {
  ScreenPicture picture = Background();
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x)
      picture.frame.At(x, y) = row(x, y);
  }
  return picture;
}

// Each row k of the rectangle is the value A + k (B - A) div (h - 1) sixteenths, h its
// height: 0 to 15 over 16 rows is one whole number per row, bands without dither; 0 to 1
// over 17 rows has 8/16 in its middle row, index 1 where the threshold is 8 or more, a
// checkerboard; dragged upwards the start number is at the bottom. 0 to 20 caps at 15;
// a negative value turns into 15 through the unsigned shift.
TEST(Dithramp, RampsAsWorkedOut) {
  Sandbox sandbox;
  struct Case {
    const char* name;
    Drag drag;
    const char* answers;
    int left, top, right, bottom;
    std::int64_t first, last;  // the values of the top and bottom rows, in sixteenths
  };
  for (const Case& c : {
           Case{"0 to 1 down", {10, 200, 40, 216}, "0\n1\n", 10, 200, 40, 216, 0, 16},
           Case{"0 to 1 up", {40, 216, 10, 200}, "0\n1\n", 10, 200, 40, 216, 16, 0},
           Case{"0 to 20", {600, 0, 639, 399}, "0\n20\n", 600, 0, 639, 399, 0, 320},
           Case{"-1 to 2", {0, 390, 639, 399}, "-1\n2\n", 0, 390, 639, 399, -16, 32},
           Case{"one column", {300, 10, 300, 40}, "0\n15\n", 300, 10, 300, 40, 0, 240},
       }) {
    SCOPED_TRACE(c.name);
    const ScreenPicture shot = RunDithramp(sandbox, c.drag, c.answers);
    const int rows = c.bottom - c.top;
    const ScreenPicture expected = Expected(c.left, c.top, c.right, c.bottom, [&](int x, int y) {
      return Dithered(c.first + (y - c.top) * (c.last - c.first) / rows, x, y);
    });
    EXPECT_EQ(vantotest::Differences(expected, shot), "");
  }
}

TEST(Dithramp, BandsAndCheckerboardByHand) {
  Sandbox sandbox;
  const ScreenPicture bands = RunDithramp(sandbox, {37, 100, 100, 115}, "0\n15\n");
  for (int k = 0; k < 16; ++k) {
    for (int x = 37; x <= 100; ++x)
      ASSERT_EQ(bands.frame.At(x, 100 + k), k) << x;
  }
  const ScreenPicture checks = RunDithramp(sandbox, {10, 200, 40, 216}, "0\n1\n");
  for (int x = 10; x <= 40; ++x) {
    EXPECT_EQ(checks.frame.At(x, 200), 0);
    EXPECT_EQ(checks.frame.At(x, 208), x % 2) << "row 208 is y mod 4 = 0: thresholds 0 8 2 10";
    EXPECT_EQ(checks.frame.At(x, 216), 1);
  }
}

// A selection of no height draws nothing; the rubber band, drawn and erased on every pass
// while the pointer went to the corners of the screen, leaves the picture as it was.
TEST(Dithramp, FlatSelectionLeavesTheScreenAsItWas) {
  Sandbox sandbox;
  vantotest::LoadScreen(sandbox, Background());
  vantotest::UseMouseScript(sandbox,
                            "0 10 300 0\n100 10 300 1\n200 10 300 0\n"
                            "300 639 399 0\n400 0 0 0\n500 -50 900 0\n"
                            "600 200 300 0\n700 200 300 1\n");
  const ProcessResult run = sandbox.Run("dithramp", {}, "0\n15\n");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(vantotest::Differences(Background(), vantotest::ShotScreen(sandbox)), "");
}

// The numbers have no range: their sixteenths wrap as 32-bit numbers, and every pixel
// stays a palette number inside the rectangle.
TEST(Dithramp, AnswersOfAnySize) {
  Sandbox sandbox;
  const ScreenPicture shot = RunDithramp(sandbox, {5, 5, 60, 90}, "2147483647\n-2147483647\n");
  ScreenPicture expected = Background();
  expected.Fill(5, 5, 60, 90, 0);
  ScreenPicture seen = shot;
  seen.Fill(5, 5, 60, 90, 0);
  EXPECT_EQ(vantotest::Differences(expected, seen), "");
}

TEST(Dithramp, NoDriverAndScriptFailures) {
  Sandbox sandbox;
  vantotest::LoadScreen(sandbox, Background());
  sandbox.SetEnv("VANTO_MOUSE", "none");
  const ProcessResult none = sandbox.Run("dithramp", {});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.out, "マウスドライバを組み込んでください。\n");
  EXPECT_EQ(vantotest::Differences(Background(), vantotest::ShotScreen(sandbox)), "");

  const std::string path =
      vantotest::UseMouseScript(sandbox, "# start\n0 10 10 0\n\n100 10 10 x\n");
  const ProcessResult bad = sandbox.Run("dithramp", {});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err.rfind("dithramp: mouse script " + path + ": line 4: ", 0), 0u) << bad.err;
  EXPECT_NE(bad.err.find("100 10 10 x"), std::string::npos) << bad.err;
  {
    pc98::MachineFile machine;
    ASSERT_TRUE(vantotest::Succeeded(machine.Open(sandbox.MachinePath())));
    EXPECT_EQ(machine.State().graphicsOn, 0) << "the driver is opened before graphics";
  }

  // A script that never finishes the selection ends 2 s after its last line.
  vantotest::UseMouseScript(sandbox, "0 10 10 0\n100 10 10 1\n200 10 10 0\n300 50 60 0\n");
  const ProcessResult ended = sandbox.Run("dithramp", {}, "", 10000);
  EXPECT_FALSE(ended.timedOut);
  EXPECT_EQ(ended.exitCode, 1);
  EXPECT_EQ(ended.out, "mouse script ended\n");
}

}  // namespace
