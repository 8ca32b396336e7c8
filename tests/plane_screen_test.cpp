// The plane screen against a picture of colour indices read back from plane memory by the
// hardware's own layout: byte y*80 + x/8 of each plane, bit 0x80 >> (x%8).
#include "lib/planescreen/plane_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lib/planescreen/memory_machine.h"
#include "platform/machine/graphics_board.h"
#include "platform/machine/machine_state.h"

namespace {

using pc98::kScreenHeight;
using pc98::kScreenWidth;
using Point = std::pair<int, int>;
using PointSet = std::set<Point>;

// One page of plane memory, read and written pixel by pixel through the layout rule alone.
// Whole pages compare as bytes, which keeps the many full-screen comparisons cheap.
struct Picture {
  // Indexed by plane, then by byte offset. The braces zero it, so a default Picture is all colour
  // 0.
  pc98::GraphicsPage planes{};

  // A row is 640 / 8 = 80 bytes, so (322, 250) lies at 20000 + 40 = 20040. Nothing checks the
  // range: x = 640 would land on the first pixel of the next row.
  static int Offset(int x, int y) { return y * 80 + x / 8; }
  // The leftmost pixel of a byte is its top bit: x = 322 leaves 2, which gives 0x20.
  static std::uint8_t Bit(int x) { return static_cast<std::uint8_t>(0x80 >> (x % 8)); }
  // Plane n supplies bit n of the colour, so a pixel set in planes 1 and 3 alone reads as 0xA.
  int At(int x, int y) const {
    int colour = 0;
    for (int plane = 0; plane < 4; ++plane) {
      if (planes[plane][Offset(x, y)] & Bit(x)) colour |= 1 << plane;
    }
    return colour;
  }
  // Writes all four planes, clearing where the colour has a 0 bit, so nothing of the old colour
  // stays. The other seven pixels of each byte are kept.
  void Set(int x, int y, int colour) {
    for (int plane = 0; plane < 4; ++plane) {
      std::uint8_t& byte = planes[plane][Offset(x, y)];
      byte = (colour >> plane & 1) ? static_cast<std::uint8_t>(byte | Bit(x))
                                   : static_cast<std::uint8_t>(byte & ~Bit(x));
    }
  }
  // 15 minus a colour flips its four bits (0xA becomes 5). Because the points are a set, a corner
  // shared by two edges is flipped once and does not cancel itself.
  void Invert(const PointSet& points) {
    for (const auto& [x, y] : points)
      Set(x, y, 15 - At(x, y));
  }
  void Fill(const PointSet& points, int colour) {
    for (const auto& [x, y] : points)
      Set(x, y, colour);
  }
};

// Returns a copy, so a page read before a drawing call can be compared with the page after it.
Picture ReadPage(const pc98::MachineState& state, int page) {
  return Picture{state.pages[page]};
}

// The pixels where two pictures differ.
PointSet Changed(const Picture& before, const Picture& after) {
  PointSet points;
  // 80 bytes in each of 400 rows make 32000.
  for (int offset = 0; offset < 32000; ++offset) {
    int differing = 0;
    for (int plane = 0; plane < 4; ++plane) {
      // A bit stays set if any one of the planes differs there, so a pixel counts once however
      // many planes changed.
      differing |= before.planes[plane][offset] ^ after.planes[plane][offset];
    }
    for (int bit = 0; bit < 8; ++bit) {
      // The reverse of Offset and Bit: offset 161 with bit 5 gives x = 1 * 8 + 5 = 13 and y = 2.
      if (differing & (0x80 >> bit)) points.insert({offset % 80 * 8 + bit, offset / 80});
    }
  }
  return points;
}

// Compares the raw bytes first and builds the set of differing points only on failure, because
// building it for every full-screen check would be slow.
testing::AssertionResult SamePicture(const Picture& expected, const Picture& actual) {
  if (expected.planes == actual.planes) return testing::AssertionSuccess();
  const PointSet differing = Changed(expected, actual);
  auto failure = testing::AssertionFailure() << differing.size() << " pixels differ:";
  int shown = 0;
  for (const auto& [x, y] : differing) {
    // Eight points are enough to see a pattern. The set is ordered by x and then y, so they are
    // the leftmost ones.
    if (++shown > 8) break;
    failure << " (" << x << "," << y << ") expected " << expected.At(x, y) << " got "
            << actual.At(x, y);
  }
  return failure;
}

// Both ends belong to the row and may come in either order. Equal ends give one point.
PointSet Row(int xa, int xb, int y) {
  PointSet points;
  for (int x = std::min(xa, xb); x <= std::max(xa, xb); ++x)
    points.insert({x, y});
  return points;
}

PointSet Column(int ya, int yb, int x) {
  PointSet points;
  for (int y = std::min(ya, yb); y <= std::max(ya, yb); ++y)
    points.insert({x, y});
  return points;
}

// The four edges share their corners, and the set keeps each of them once: 10,10 to 20,15 has 11 +
// 11 + 6 + 6 - 4 = 30 points. With y1 equal to y2 it shrinks to a single row, with x1 equal to x2
// to a single column.
PointSet Outline(int x1, int y1, int x2, int y2) {
  PointSet points = Row(x1, x2, y1);
  points.merge(Row(x1, x2, y2));
  points.merge(Column(y1, y2, x1));
  points.merge(Column(y1, y2, x2));
  return points;
}

// The line rule written out step by step, to compare against for arbitrary end points.
PointSet ReferenceLine(int x1, int y1, int x2, int y2) {
  // Working from left to right makes a line the same pixels from whichever end it is given. Both
  // coordinates must be swapped together, or the slope would change sign.
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  PointSet points;
  // A line whose ends coincide has no pixels at all, not one.
  if (x1 == x2 && y1 == y2) return points;
  // dx is never negative after the swap. m is the height without its sign, and s carries the
  // direction of y.
  const int dx = x2 - x1, m = std::abs(y2 - y1), s = y2 > y1 ? 1 : -1;
  if (dx == 0) return Column(y1, y2, x1);
  if (m == 0) return Row(x1, x2, y1);
  int x = x1, y = y1;
  if (m == dx) {
    for (int k = 0; k <= dx; ++k)
      points.insert({x1 + k, y1 + s * k});
  } else if (m < dx) {
    // For 0,0 to 5,2, e starts at 1 and m is 2. It becomes 3, then 5, which reaches dx: back to 0,
    // and y steps at x = 2. Then 2, 4 and 6, so y steps again at x = 5. Each point is put in
    // before stepping, so both ends are included.
    for (int e = m / 2; x <= x2;) {
      points.insert({x, y});
      ++x;
      e += m;
      // One subtraction is enough because m is less than dx here. The comma keeps both changes
      // under the if.
      if (e >= dx) e -= dx, y += s;
    }
  } else {
    // The same rule with the axes exchanged: y moves on every pass and x only when e reaches m.
    // The end test depends on s, because y may run up or down.
    for (int e = dx / 2; s > 0 ? y <= y2 : y >= y2;) {
      points.insert({x, y});
      y += s;
      e += dx;
      if (e >= m) e -= m, ++x;
    }
  }
  return points;
}

// The test framework builds a new fixture for each test, so no test sees the screen, ports or
// random numbers of another.
class PlaneScreenTest : public testing::Test {
 protected:
  // Random bytes in every plane of both pages, so that a stray or missing bit shows.
  void Scribble() {
    for (auto& page : state_->pages) {
      for (auto& plane : page) {
        for (auto& byte : plane)
          byte = static_cast<std::uint8_t>(random_());
      }
    }
  }
  // A copy of the page as it is now; later drawing does not alter it.
  Picture Page(int page) const { return ReadPage(*state_, page); }
  // Both bounds can come up.
  int Random(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  std::int16_t RandomX() { return static_cast<std::int16_t>(Random(0, kScreenWidth - 1)); }
  std::int16_t RandomY() { return static_cast<std::int16_t>(Random(0, kScreenHeight - 1)); }

  // Must stay the first member: the three below refer into it and are initialised in the order
  // they are declared.
  vanto::MemoryMachine machine_;
  pc98::MachineState* const state_ = machine_.state.get();
  pc98::GraphicsBoard& board_ = machine_.board;
  vanto::PlaneScreen& screen_ = machine_.screen;
  // A fixed seed, so a failing random case comes up again on the next run.
  std::mt19937 random_{98};
};

TEST_F(PlaneScreenTest, PutPixelSetsTheLayoutBitOfEachPlane) {
  struct Case {
    int x, y, colour, offset, mask;
  };
  // The expected offset and mask are written out by hand, so this test does not lean on Picture.
  // For (13, 2) the offset is 2 * 80 + 1 = 161 and the mask 0x80 >> 5 = 0x04.
  const Case cases[] = {
      {0, 0, 0x1, 0, 0x80},         {7, 0, 0x2, 0, 0x01},         {8, 0, 0x4, 1, 0x80},
      {13, 2, 0xA, 161, 0x04},      {639, 0, 0xF, 79, 0x01},      {0, 1, 0x8, 80, 0x80},
      {639, 399, 0x5, 31999, 0x01}, {322, 250, 0xC, 20040, 0x20},
  };
  for (const Case& c : cases) {
    // Each case needs empty planes, because the count below allows one non-zero byte at most.
    pc98::PowerOn(*state_);
    screen_.PutPixel(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y),
                     static_cast<std::uint8_t>(c.colour));
    for (int plane = 0; plane < 4; ++plane) {
      const auto& bytes = state_->pages[0][plane];
      const int expected = (c.colour >> plane & 1) ? c.mask : 0;
      EXPECT_EQ(bytes[c.offset], expected) << "(" << c.x << "," << c.y << ") plane " << plane;
      // Counting the zeros shows that no other byte of the plane was touched.
      EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), 32000 - (expected ? 1 : 0))
          << "(" << c.x << "," << c.y << ") plane " << plane;
    }
  }
}

TEST_F(PlaneScreenTest, PixelOperationsOverAnyBackground) {
  Scribble();
  // The model gets every operation the screen gets, and the two are compared as whole pages at the
  // end.
  Picture expected = Page(0);
  for (int i = 0; i < 4000; ++i) {
    const std::int16_t x = RandomX(), y = RandomY();
    const auto colour = static_cast<std::uint8_t>(Random(0, 15));
    // Read before the pixel is changed, so GetPixel meets both the scribbled background and the
    // results of earlier operations.
    ASSERT_EQ(screen_.GetPixel(x, y), expected.At(x, y)) << "(" << x << "," << y << ")";
    switch (i % 3) {
      case 0:
        screen_.PutPixel(x, y, colour);
        expected.Set(x, y, colour);
        break;
      case 1:
        screen_.OrPixel(x, y, colour);
        expected.Set(x, y, expected.At(x, y) | colour);
        break;
      default:
        screen_.XorPixel(x, y);
        expected.Set(x, y, 15 - expected.At(x, y));
        break;
    }
  }
  EXPECT_TRUE(SamePicture(expected, Page(0)));
  // The page has been compared already, so this sweep is for GetPixel. Every seventh row, 58 in
  // all, still covers each x.
  for (int y = 0; y < kScreenHeight; y += 7) {
    for (int x = 0; x < kScreenWidth; ++x) {
      ASSERT_EQ(screen_.GetPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)),
                expected.At(x, y));
    }
  }
}

TEST_F(PlaneScreenTest, OrPixelAndXorPixelColours) {
  screen_.PutPixel(100, 100, 2);
  // Planes 0 and 2 are added to plane 1: 2 | 5 = 7.
  screen_.OrPixel(100, 100, 5);
  EXPECT_EQ(screen_.GetPixel(100, 100), 7);
  for (int colour = 0; colour < 16; ++colour) {
    screen_.PutPixel(200, 50, static_cast<std::uint8_t>(colour));
    screen_.XorPixel(200, 50);
    EXPECT_EQ(screen_.GetPixel(200, 50), 15 - colour);
  }
}

TEST_F(PlaneScreenTest, OrPixels8EqualsEightOrPixels) {
  Scribble();
  Picture expected = Page(0);
  for (int i = 0; i < 2000; ++i) {
    // Always a multiple of 8, from 0 to 632, so the eight pixels share one byte in each plane.
    const auto x = static_cast<std::int16_t>(Random(0, 79) * 8);
    const std::int16_t y = RandomY();
    std::uint8_t colours[8];
    for (int k = 0; k < 8; ++k) {
      colours[k] = static_cast<std::uint8_t>(Random(0, 15));
      // colours[k] belongs to the pixel at x + k, the first one being the leftmost.
      expected.Set(x + k, y, expected.At(x + k, y) | colours[k]);
    }
    screen_.OrPixels8(x, y, colours);
  }
  EXPECT_TRUE(SamePicture(expected, Page(0)));
}

TEST_F(PlaneScreenTest, XorHLineInvertsExactlyTheRun) {
  // {x1, x2}: lengths 1, 8, 9, 16, 17 on and off byte boundaries, runs inside one byte,
  // ends on multiples of 8, the full width, and the ends given right to left.
  const std::pair<int, int> runs[] = {
      {0, 0},   {5, 5},     {7, 7},     {8, 8},  {639, 639}, {0, 7},   {8, 15},    {3, 10},
      {7, 14},  {0, 8},     {8, 16},    {7, 15}, {1, 9},     {0, 15},  {8, 23},    {4, 19},
      {0, 16},  {15, 31},   {9, 25},    {2, 5},  {1, 6},     {16, 24}, {16, 631},  {3, 636},
      {0, 639}, {632, 639}, {631, 639}, {10, 3}, {639, 0},   {23, 8},  {100, 100},
  };
  Scribble();
  for (const auto& [x1, x2] : runs) {
    const int y = Random(0, kScreenHeight - 1);
    // Page 1 is kept as well, to show that a run does not spill into the page that is not drawn
    // on.
    const Picture before = Page(0), otherPage = Page(1);
    screen_.XorHLine(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(x2),
                     static_cast<std::int16_t>(y));
    Picture expected = before;
    // Row puts the ends in order, so a run given right to left must invert the same pixels.
    expected.Invert(Row(x1, x2, y));
    EXPECT_TRUE(SamePicture(expected, Page(0))) << "run " << x1 << ".." << x2 << " row " << y;
    EXPECT_TRUE(SamePicture(otherPage, Page(1)));
  }
}

TEST_F(PlaneScreenTest, XorVLineInvertsExactlyTheColumn) {
  const std::pair<int, int> runs[] = {
      {0, 0}, {399, 399}, {0, 399}, {10, 20}, {20, 10}, {398, 399}, {0, 1}, {200, 200},
  };
  Scribble();
  for (const auto& [y1, y2] : runs) {
    // Columns 0 and 7 are the top and bottom bits of the first byte, 8 begins the next byte, 333
    // lies inside one, and 639 is the last on the screen.
    for (const int x : {0, 7, 8, 333, 639}) {
      const Picture before = Page(0);
      screen_.XorVLine(static_cast<std::int16_t>(y1), static_cast<std::int16_t>(y2),
                       static_cast<std::int16_t>(x));
      Picture expected = before;
      expected.Invert(Column(y1, y2, x));
      EXPECT_TRUE(SamePicture(expected, Page(0))) << "column " << x << " rows " << y1 << ".." << y2;
    }
  }
}

TEST_F(PlaneScreenTest, XorLineWorkedExamples) {
  struct Case {
    int x1, y1, x2, y2;
    PointSet pixels;
  };
  // The second case is the first with its ends exchanged and must give the same pixels. There e
  // starts at 1 div 2 = 0 and reaches 7 only after seven steps, so y changes at the last pixel.
  const Case cases[] = {
      {0, 0, 7, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 1}}},
      {7, 1, 0, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 1}}},
      {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}}},
      // Rising to the right: the error term is the same, y steps down.
      {0, 2, 5, 0, {{0, 2}, {1, 2}, {2, 1}, {3, 1}, {4, 1}, {5, 0}}},
      // Steep: e starts at dx div 2 = 1, x steps when it reaches 5.
      {0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 5}}},
      {0, 5, 2, 0, {{0, 5}, {0, 4}, {1, 3}, {1, 2}, {1, 1}, {2, 0}}},
      {2, 2, 5, 5, {{2, 2}, {3, 3}, {4, 4}, {5, 5}}},
      {5, 2, 2, 5, {{2, 5}, {3, 4}, {4, 3}, {5, 2}}},
      {4, 9, 4, 6, {{4, 6}, {4, 7}, {4, 8}, {4, 9}}},
      {9, 3, 6, 3, {{6, 3}, {7, 3}, {8, 3}, {9, 3}}},
      {12, 34, 12, 34, {}},
  };
  Scribble();
  for (const Case& c : cases) {
    const Picture before = Page(0);
    screen_.XorLine(static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1),
                    static_cast<std::int16_t>(c.x2), static_cast<std::int16_t>(c.y2));
    EXPECT_EQ(Changed(before, Page(0)), c.pixels)
        << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")";
    // Drawing the line again takes it off, so each case starts from the same scribbled screen.
    screen_.XorLine(static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1),
                    static_cast<std::int16_t>(c.x2), static_cast<std::int16_t>(c.y2));
  }
}

TEST_F(PlaneScreenTest, XorLineRandomLines) {
  Scribble();
  for (int i = 0; i < 300; ++i) {
    // Short lines often, so that the shallow, steep and diagonal cases all come up.
    const int reach = i % 2 ? 12 : 639;
    const int x1 = RandomX(), y1 = RandomY();
    // Clamping keeps the second end on the screen. It can also pull it onto the first end, which
    // gives the line without pixels.
    const int x2 = std::clamp(x1 + Random(-reach, reach), 0, kScreenWidth - 1);
    const int y2 = std::clamp(y1 + Random(-reach, reach), 0, kScreenHeight - 1);
    const Picture before = Page(0);
    screen_.XorLine(static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1),
                    static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2));
    const Picture after = Page(0);
    const std::string where = "(" + std::to_string(x1) + "," + std::to_string(y1) + ")-(" +
                              std::to_string(x2) + "," + std::to_string(y2) + ")";
    Picture expected = before;
    expected.Invert(ReferenceLine(x1, y1, x2, y2));
    ASSERT_TRUE(SamePicture(expected, after)) << where;
    const PointSet changed = Changed(before, after);
    // Lines whose ends coincide are left out, since they change nothing.
    if (x1 != x2 || y1 != y2) {
      // There is one pixel for each step along the longer direction, plus the starting one: 3,4 to
      // 10,20 has 16 + 1 = 17.
      const std::size_t length = std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1;
      EXPECT_EQ(changed.size(), length) << where;
      EXPECT_TRUE(changed.count({x1, y1}) && changed.count({x2, y2})) << where;
    }
    // The same line from the other end is the same pixels, so it rubs the first one out.
    screen_.XorLine(static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2),
                    static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1));
    ASSERT_TRUE(SamePicture(before, Page(0))) << where;
  }
}

TEST_F(PlaneScreenTest, XorLineSymmetricExample) {
  Scribble();
  const Picture before = Page(0);
  screen_.XorLine(3, 4, 10, 20);
  const Picture forward = Page(0);
  // The second drawing clears the line and the third, from the other end, must bring back exactly
  // what the first one drew.
  screen_.XorLine(3, 4, 10, 20);
  screen_.XorLine(10, 20, 3, 4);
  EXPECT_TRUE(SamePicture(forward, Page(0)));
  EXPECT_EQ(Changed(before, forward).size(), 17u);
}

TEST_F(PlaneScreenTest, XorRectVariantsOnFixedRectangles) {
  struct Case {
    int x1, y1, x2, y2;
    // The pixels XorRectA and XorRectB should invert. The two agree for real rectangles and part
    // only when the rectangle is one row or one column: A inverts the whole line, B just its two
    // ends. A single point inverts nothing in either.
    PointSet a, b;
  };
  const PointSet box = Outline(10, 10, 20, 15);
  // The box is used in four cases, so its size is checked before anything relies on it.
  ASSERT_EQ(box.size(), 30u);
  // The first four cases name the same box from each of its corners.
  const Case cases[] = {
      {10, 10, 20, 15, box, box},
      {20, 15, 10, 10, box, box},
      {20, 10, 10, 15, box, box},
      {10, 15, 20, 10, box, box},
      {10, 10, 10, 15, Column(10, 15, 10), {{10, 10}, {10, 15}}},
      {10, 15, 10, 10, Column(10, 15, 10), {{10, 10}, {10, 15}}},
      {10, 10, 20, 10, Row(10, 20, 10), {{10, 10}, {20, 10}}},
      {30, 40, 30, 40, {}, {}},
      // Two rows or two columns: no pixels between the edges.
      {0, 0, 639, 1, Outline(0, 0, 639, 1), Outline(0, 0, 639, 1)},
      {7, 0, 8, 399, Outline(7, 0, 8, 399), Outline(7, 0, 8, 399)},
      {0, 0, 639, 399, Outline(0, 0, 639, 399), Outline(0, 0, 639, 399)},
  };
  Scribble();
  for (const Case& c : cases) {
    const auto x1 = static_cast<std::int16_t>(c.x1), y1 = static_cast<std::int16_t>(c.y1);
    const auto x2 = static_cast<std::int16_t>(c.x2), y2 = static_cast<std::int16_t>(c.y2);
    const std::string where = "(" + std::to_string(c.x1) + "," + std::to_string(c.y1) + ")-(" +
                              std::to_string(c.x2) + "," + std::to_string(c.y2) + ")";
    const Picture before = Page(0);
    Picture expected = before;
    expected.Invert(c.a);
    screen_.XorRectA(x1, y1, x2, y2);
    EXPECT_TRUE(SamePicture(expected, Page(0))) << "A " << where;
    // Takes A's figure off again, so that B is measured against the same `before`.
    screen_.XorRectA(x1, y1, x2, y2);
    expected = before;
    expected.Invert(c.b);
    screen_.XorRectB(x1, y1, x2, y2);
    EXPECT_TRUE(SamePicture(expected, Page(0))) << "B " << where;
    screen_.XorRectB(x1, y1, x2, y2);
    EXPECT_TRUE(SamePicture(before, Page(0))) << where;
  }
}

TEST_F(PlaneScreenTest, XorRectVariantsOnRandomRectangles) {
  Scribble();
  for (int i = 0; i < 200; ++i) {
    // A reach of 3 leaves only seven offsets, so rectangles of one row, one column or one point
    // come up often. With 639 they would be rare.
    const int reach = i % 2 ? 3 : 639;
    const int x1 = RandomX(), y1 = RandomY();
    const int x2 = std::clamp(x1 + Random(-reach, reach), 0, kScreenWidth - 1);
    const int y2 = std::clamp(y1 + Random(-reach, reach), 0, kScreenHeight - 1);
    // Both stay empty when the two corners coincide.
    PointSet a, b;
    if (x1 != x2 && y1 != y2) {
      a = b = Outline(x1, y1, x2, y2);
    } else if (x1 != x2 || y1 != y2) {
      a = Outline(x1, y1, x2, y2);
      // Flat rectangles are where B differs: only the two given corners are inverted.
      b = {{x1, y1}, {x2, y2}};
    }
    const std::string where = "(" + std::to_string(x1) + "," + std::to_string(y1) + ")-(" +
                              std::to_string(x2) + "," + std::to_string(y2) + ")";
    const auto sx1 = static_cast<std::int16_t>(x1), sy1 = static_cast<std::int16_t>(y1);
    const auto sx2 = static_cast<std::int16_t>(x2), sy2 = static_cast<std::int16_t>(y2);
    const Picture before = Page(0);
    Picture expected = before;
    expected.Invert(a);
    screen_.XorRectA(sx1, sy1, sx2, sy2);
    ASSERT_TRUE(SamePicture(expected, Page(0))) << "A " << where;
    screen_.XorRectA(sx1, sy1, sx2, sy2);
    ASSERT_TRUE(SamePicture(before, Page(0))) << "A twice " << where;
    expected = before;
    expected.Invert(b);
    screen_.XorRectB(sx1, sy1, sx2, sy2);
    ASSERT_TRUE(SamePicture(expected, Page(0))) << "B " << where;
    screen_.XorRectB(sx1, sy1, sx2, sy2);
    ASSERT_TRUE(SamePicture(before, Page(0))) << "B twice " << where;
  }
}

TEST_F(PlaneScreenTest, FillSpanColoursExactlyTheSpan) {
  struct Case {
    int xa, xb;
  };
  // 5..30 has a partial first byte, two whole bytes and a partial last byte; 7 apart is the
  // widest span done pixel by pixel, 8 apart the narrowest done by bytes.
  const Case cases[] = {
      {5, 30}, {30, 5},  {3, 10},  {0, 7},   {8, 15},    {9, 16},  {0, 8},   {7, 15},
      {8, 16}, {0, 15},  {7, 8},   {12, 12}, {0, 639},   {639, 0}, {1, 638}, {632, 639},
      {6, 17}, {15, 24}, {16, 31}, {16, 32}, {623, 639}, {0, 16},
  };
  Scribble();
  for (const Case& c : cases) {
    // 0 clears every plane and 15 sets every plane. 5 and 10 are each other's opposite, so each
    // plane is set by one and cleared by the other next to planes treated the other way.
    for (const int colour : {0, 5, 10, 15}) {
      const int y = RandomY();
      const Picture before = Page(0);
      screen_.FillSpan(c.xa, c.xb, y, colour);
      Picture expected = before;
      expected.Fill(Row(c.xa, c.xb, y), colour);
      EXPECT_TRUE(SamePicture(expected, Page(0)))
          << "span " << c.xa << ".." << c.xb << " row " << y << " colour " << colour;
    }
  }
}

TEST_F(PlaneScreenTest, FillSpanRandomSpans) {
  Scribble();
  Picture expected = Page(0);
  for (int i = 0; i < 2000; ++i) {
    // Every other span reaches at most 20 pixels to either side, which keeps many of them near the
    // change from pixels to bytes. The rest may be any length, in either direction.
    const int xa = RandomX(), xb = i % 2 ? std::clamp(xa + Random(-20, 20), 0, 639) : RandomX();
    const int y = RandomY(), colour = Random(0, 15);
    screen_.FillSpan(xa, xb, y, colour);
    expected.Fill(Row(xa, xb, y), colour);
  }
  // One comparison after all the spans: a wrong pixel stays wrong unless a later span covers it.
  EXPECT_TRUE(SamePicture(expected, Page(0)));
}

TEST_F(PlaneScreenTest, InvertingFiguresDrawnTwiceRestoreTheScreen) {
  Scribble();
  const Picture page0 = Page(0), page1 = Page(1);
  for (int i = 0; i < 400; ++i) {
    const auto x1 = RandomX(), y1 = RandomY(), x2 = RandomX(), y2 = RandomY();
    // The figure is chosen by i and its points are drawn outside this loop, so both passes make
    // exactly the same call.
    for (int pass = 0; pass < 2; ++pass) {
      switch (i % 6) {
        case 0:
          screen_.XorPixel(x1, y1);
          break;
        case 1:
          screen_.XorHLine(x1, x2, y1);
          break;
        case 2:
          screen_.XorVLine(y1, y2, x1);
          break;
        case 3:
          screen_.XorLine(x1, y1, x2, y2);
          break;
        case 4:
          screen_.XorRectA(x1, y1, x2, y2);
          break;
        default:
          screen_.XorRectB(x1, y1, x2, y2);
          break;
      }
    }
  }
  // Checked once at the end, when all 400 pairs must have cancelled out.
  EXPECT_TRUE(SamePicture(page0, Page(0)));
  EXPECT_TRUE(SamePicture(page1, Page(1)));
}

TEST_F(PlaneScreenTest, PortWrites) {
  std::vector<std::pair<int, int>> writes;
  // Records each write in the order it happens, so the comparisons below check the sequence as
  // well as the values.
  board_.SetPortObserver([&](pc98::PortWrite w) { writes.emplace_back(w.port, w.value); });

  // Red, green and blue are 15, 0 and 8, all different, so the list shows which port gets which:
  // 0xAA green, 0xAC red, 0xAE blue. The entry number goes to 0xA8 first and once more at the end.
  screen_.SetPaletteEntry(3, 15, 0, 8);
  const std::vector<std::pair<int, int>> palette = {
      {0xA8, 3}, {0xAA, 0}, {0xAC, 15}, {0xAE, 8}, {0xA8, 3}};
  EXPECT_EQ(writes, palette);
  EXPECT_EQ(state_->palette[3].red, 15);
  EXPECT_EQ(state_->palette[3].green, 0);
  EXPECT_EQ(state_->palette[3].blue, 8);

  // Emptied before each group, so that a list holds only the writes of the calls just made.
  writes.clear();
  screen_.SetDisplayPage(1);
  screen_.SetDrawPage(1);
  EXPECT_EQ(writes, (std::vector<std::pair<int, int>>{{0xA4, 1}, {0xA6, 1}}));
  EXPECT_EQ(state_->displayPage, 1);
  EXPECT_EQ(state_->drawPage, 1);

  writes.clear();
  screen_.StartGraphics();
  // A single port write is seen here; the other effects of the call are checked in the machine
  // state below.
  EXPECT_EQ(writes, (std::vector<std::pair<int, int>>{{0x6A, 1}}));
  EXPECT_EQ(state_->graphicsOn, 1);
  EXPECT_EQ(state_->displayArea, 0xC0);
  EXPECT_EQ(state_->analogMode, 1);
}

TEST_F(PlaneScreenTest, ClearBothPagesZeroesEverythingAndLeavesPageOneForDrawing) {
  Scribble();
  // Starts from page 0, so finding page 1 selected afterwards must be the work of the clearing.
  screen_.SetDrawPage(0);
  screen_.ClearBothPages();
  EXPECT_EQ(state_->drawPage, 1);
  for (const auto& page : state_->pages) {
    for (const auto& plane : page) {
      EXPECT_TRUE(std::all_of(plane.begin(), plane.end(), [](std::uint8_t b) { return b == 0; }));
    }
  }
}

TEST_F(PlaneScreenTest, DrawingReachesOnlyTheDrawPage) {
  Scribble();
  const Picture page0 = Page(0);
  // The displayed page has no say in where drawing goes.
  screen_.SetDisplayPage(0);
  // The displayed page and the drawn page differ on purpose, so that drawing on the displayed one
  // would show.
  screen_.SetDrawPage(1);
  Picture expected1 = Page(1);
  // A span, a pixel and an inverted run, none of which touches another, so the order in which the
  // model repeats them does not matter.
  screen_.FillSpan(0, 639, 200, 9);
  screen_.PutPixel(5, 5, 3);
  screen_.XorHLine(10, 300, 7);
  expected1.Fill(Row(0, 639, 200), 9);
  expected1.Set(5, 5, 3);
  expected1.Invert(Row(10, 300, 7));
  EXPECT_TRUE(SamePicture(page0, Page(0)));
  EXPECT_TRUE(SamePicture(expected1, Page(1)));
  // Reading follows the draw page too: page 1 has colour 3 here although page 0 is displayed.
  EXPECT_EQ(screen_.GetPixel(5, 5), 3);

  screen_.SetDisplayPage(1);
  screen_.SetDrawPage(0);
  // With the pages exchanged, the same point gives the scribbled colour that page 0 has kept.
  EXPECT_EQ(screen_.GetPixel(5, 5), page0.At(5, 5));
  screen_.XorRectA(0, 0, 639, 399);
  // The frame went to page 0, so page 1 must still match the model from before the exchange.
  EXPECT_TRUE(SamePicture(expected1, Page(1)));
}

}  // namespace
