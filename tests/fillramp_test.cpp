// fillramp: the sine table and drag angle, and the program run with a mouse script and
// numbers from a pipe, its fill and ramp read back from the machine's screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "platform/machine/machine_file.h"
#include "ramps/fillramp/direction.h"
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

TEST(FillrampDirection, SineTableAndDragAngles) {
  const fillramp::SineTable sine = fillramp::BuildSineTable();
  EXPECT_EQ(sine[0], 0);
  EXPECT_EQ(sine[45], 724);
  EXPECT_EQ(sine[60], 886);
  EXPECT_EQ(sine[300], -886);
  EXPECT_EQ(sine[90], 1024);
  EXPECT_EQ(sine[270], -1024);
  EXPECT_EQ(sine[180], 0);

  struct Case {
    vanto::Selection drag;
    int angle;
  };
  for (const Case& c : {
           Case{{100, 100, 200, 100}, 0},    // right
           Case{{100, 100, 100, 20}, 90},    // up
           Case{{100, 100, 100, 100}, 90},   // no movement
           Case{{100, 100, 10, 100}, 180},   // left
           Case{{100, 100, 100, 101}, 270},  // down
           Case{{100, 100, 200, 150}, 334},  // arctan(-0.5) = -26.57 degrees, truncated to -26
           Case{{100, 100, 0, 150}, 206},    // 26 + 180
           Case{{100, 100, 0, 50}, 154},     // -26 + 180
           Case{{100, 100, 101, 0}, 89},     // arctan(100) = 89.4 degrees
       }) {
    EXPECT_EQ(fillramp::DragAngle(c.drag), c.angle)
        << c.drag.x1 << "," << c.drag.y1 << " -> " << c.drag.x2 << "," << c.drag.y2;
  }
}

struct Drag {
  int x1, y1, x2, y2;
};

struct FillrampRun {
  ProcessResult result;
  ScreenPicture shot;
};

FillrampRun RunFillramp(Sandbox& sandbox, const ScreenPicture& before, const Drag& drag,
                        const std::string& answers) {
  vantotest::LoadScreen(sandbox, before);
  vantotest::UseMouseScript(sandbox, vantotest::ClickMoveClick(drag.x1, drag.y1, drag.x2, drag.y2));
  FillrampRun run{sandbox.Run("fillramp", {}, answers), {}};
  run.shot = vantotest::ShotScreen(sandbox);
  return run;
}

// `before` with every pixel of colour `region` in the rectangle replaced as `pixel` says.
ScreenPicture Repainted(const ScreenPicture& before, int left, int top, int right, int bottom,
                        std::uint8_t region, const std::function<std::uint8_t(int, int)>& pixel) {
  ScreenPicture picture = before;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      if (before.frame.At(x, y) == region) picture.frame.At(x, y) = pixel(x, y);
    }
  }
  return picture;
}

// A region's ramp from its projections P: v = (P - minP) (B - A) div (maxP - minP) + A.
std::function<std::uint8_t(int, int)> Ramp(std::function<int(int, int)> projection, int minP,
                                           int maxP, int start, int end) {
  return [=](int x, int y) {
    const std::int64_t a = start * 16, b = end * 16;
    return Dithered((projection(x, y) - minP) * (b - a) / (maxP - minP) + a, x, y);
  };
}

// A full-width band from x = 0 to 639: dragged right, P = x (S[90] = 1024, S[180] = 0) and
// the band runs from 0 at its left end to 15 at its right; dragged left, P = -x. A full-
// height column from y = 0 to 399: dragged down (270 degrees) P = y, start at the top; a
// click without moving is 90 degrees, P = -y, start at the bottom. Nothing outside the
// region changes, the rubber line included.
TEST(Fillramp, RampsAlongTheFourDirectionsToTheScreenEdges) {
  Sandbox sandbox;
  ScreenPicture band = vantotest::PlainPicture(0);
  band.Fill(0, 100, 639, 119, 3);
  ScreenPicture column = vantotest::PlainPicture(0);
  column.Fill(200, 0, 239, 399, 5);
  struct Case {
    const char* name;
    const ScreenPicture& before;
    Drag drag;
    std::uint8_t region;
    std::function<int(int, int)> projection;
    int minP, maxP;
  };
  for (const Case& c : {
           Case{"right", band, {320, 110, 400, 110}, 3, [](int x, int) { return x; }, 0, 639},
           Case{"left", band, {320, 110, 200, 110}, 3, [](int x, int) { return -x; }, -639, 0},
           Case{"down", column, {220, 200, 220, 300}, 5, [](int, int y) { return y; }, 0, 399},
           Case{"still", column, {220, 200, 220, 200}, 5, [](int, int y) { return -y; }, -399, 0},
       }) {
    SCOPED_TRACE(c.name);
    const FillrampRun run = RunFillramp(sandbox, c.before, c.drag, "0\n15\n");
    EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
    EXPECT_EQ(run.result.out, kRampPrompts);
    const ScreenPicture expected =
        Repainted(c.before, 0, 0, 639, 399, c.region, Ramp(c.projection, c.minP, c.maxP, 0, 15));
    EXPECT_EQ(vantotest::Differences(expected, run.shot), "");
  }
  // The two ends by hand: index 0 at the start, 15 at the end.
  const FillrampRun right = RunFillramp(sandbox, band, {320, 110, 400, 110}, "0\n15\n");
  EXPECT_EQ(right.shot.frame.At(0, 100), 0);
  EXPECT_EQ(right.shot.frame.At(639, 119), 15);
}

// From (100, 100) to (200, 150) the angle is 334: IA = 64, IB = 154, and the projection
// (x S[64] + y S[154]) div 1024 runs down and to the right.
TEST(Fillramp, RampAlongTheDraggedAngle) {
  Sandbox sandbox;
  ScreenPicture before = vantotest::PlainPicture(0);
  before.Fill(60, 60, 260, 180, 6);
  const auto sine = [](int degrees) {
    return static_cast<int>(std::trunc(std::sin(degrees * std::numbers::pi / 180) * 1024));
  };
  const int along = sine(64), across = sine(154);
  const auto projection = [=](int x, int y) { return (x * along + y * across) / 1024; };
  int minP = projection(60, 60), maxP = minP;
  for (int y = 60; y <= 180; ++y) {
    for (int x = 60; x <= 260; ++x) {
      minP = std::min(minP, projection(x, y));
      maxP = std::max(maxP, projection(x, y));
    }
  }
  const FillrampRun run = RunFillramp(sandbox, before, {100, 100, 200, 150}, "2\n13\n");
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  const ScreenPicture expected =
      Repainted(before, 0, 0, 639, 399, 6, Ramp(projection, minP, maxP, 2, 13));
  EXPECT_EQ(vantotest::Differences(expected, run.shot), "");
}

// A one-row region shaded straight down has one projection only: it keeps the marker
// colour 15 - 3. Pixels of the seed's colour that touch a region only at a corner are not
// part of it; start = end paints the whole region in that number.
TEST(Fillramp, MarkerColourCornersAndOneNumber) {
  Sandbox sandbox;
  ScreenPicture row = vantotest::PlainPicture(0);
  row.Fill(100, 300, 199, 300, 3);
  row.Fill(200, 301, 200, 301, 3);
  row.Fill(99, 299, 99, 299, 3);
  const FillrampRun marker = RunFillramp(sandbox, row, {150, 300, 150, 350}, "0\n15\n");
  EXPECT_EQ(marker.result.exitCode, 0) << marker.result.out << marker.result.err;
  ScreenPicture expected = row;
  expected.Fill(100, 300, 199, 300, 12);
  EXPECT_EQ(vantotest::Differences(expected, marker.shot), "");

  ScreenPicture blocks = vantotest::PlainPicture(1);
  blocks.Fill(400, 50, 449, 89, 9);
  blocks.Fill(450, 90, 499, 129, 9);
  const FillrampRun one = RunFillramp(sandbox, blocks, {420, 70, 500, 20}, "7\n7\n");
  EXPECT_EQ(one.result.exitCode, 0) << one.result.out << one.result.err;
  expected = blocks;
  expected.Fill(400, 50, 449, 89, 7);
  EXPECT_EQ(vantotest::Differences(expected, one.shot), "");
}

// A bar with one-pixel teeth on every second column above and below: the bar's span pushes
// one seed per tooth. 250 teeth each side are 500 waiting seeds and fill; 320 each side
// overflow on the 501st push, before the bar is painted.
TEST(Fillramp, FillStackOf500Seeds) {
  Sandbox sandbox;
  const auto comb = [](int teeth) {
    ScreenPicture picture = vantotest::PlainPicture(0);
    picture.Fill(0, 200, 639, 200, 3);
    for (int i = 0; i < teeth; ++i) {
      picture.Fill(2 * i, 199, 2 * i, 199, 3);
      picture.Fill(2 * i, 201, 2 * i, 201, 3);
    }
    return picture;
  };
  const ScreenPicture fits = comb(250);
  const FillrampRun filled = RunFillramp(sandbox, fits, {300, 200, 400, 200}, "4\n4\n");
  EXPECT_EQ(filled.result.exitCode, 0) << filled.result.out << filled.result.err;
  EXPECT_EQ(filled.result.out, kRampPrompts);
  EXPECT_EQ(vantotest::Differences(Repainted(fits, 0, 199, 639, 201, 3, [](int, int) { return 4; }),
                                   filled.shot),
            "");

  const ScreenPicture ragged = comb(320);
  const FillrampRun overflow = RunFillramp(sandbox, ragged, {300, 200, 400, 200}, "4\n4\n");
  EXPECT_EQ(overflow.result.exitCode, 1);
  EXPECT_EQ(overflow.result.out, kRampPrompts + "Buffer Overflow\n");
  EXPECT_EQ(vantotest::Differences(ragged, overflow.shot), "");
}

// Answers of any size wrap as 32-bit numbers; the region alone changes.
TEST(Fillramp, AnswersOfAnySize) {
  Sandbox sandbox;
  ScreenPicture before = vantotest::PlainPicture(0);
  before.Fill(10, 10, 200, 100, 8);
  const FillrampRun run =
      RunFillramp(sandbox, before, {50, 50, 150, 90}, "-2147483647\n2147483647\n");
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  ScreenPicture seen = run.shot;
  seen.Fill(10, 10, 200, 100, 8);
  EXPECT_EQ(vantotest::Differences(before, seen), "");
}

TEST(Fillramp, NoDriver) {
  Sandbox sandbox;
  const ScreenPicture before = vantotest::PlainPicture(2);
  vantotest::LoadScreen(sandbox, before);
  sandbox.SetEnv("VANTO_MOUSE", "none");
  const ProcessResult run = sandbox.Run("fillramp", {});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "マウスドライバを組み込んでください。\n");
  EXPECT_EQ(vantotest::Differences(before, vantotest::ShotScreen(sandbox)), "");
  pc98::MachineFile machine;
  ASSERT_TRUE(vantotest::Succeeded(machine.Open(sandbox.MachinePath())));
  EXPECT_EQ(machine.State().graphicsOn, 0);
}

}  // namespace
