// view16's colour choice and error-diffusion drawing, on a machine state in memory.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "lib/planescreen/memory_machine.h"
#include "tests/support/memory_console.h"
#include "view16/cluster.h"
#include "view16/console_progress.h"
#include "view16/render.h"

namespace {

using vanto::Palette16;
using view16::CellIndex;
using view16::ColourHistogram;

// Three planes of exactly width * height samples, so that a read past the picture is an
// AddressSanitizer error rather than a quiet read of spare bytes.
struct Planes {
  Planes(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b)
      : red(static_cast<std::size_t>(width * height), r),
        green(static_cast<std::size_t>(width * height), g),
        blue(static_cast<std::size_t>(width * height), b) {}
  // Hands out the vectors' current data pointers, so a test fills or replaces the planes before
  // taking the view.
  vanto::SamplePlanes View() { return {{red.data(), green.data(), blue.data()}}; }
  std::vector<std::uint8_t> red, green, blue;
};

using Screen = vanto::MemoryMachine;

// Entries beyond the list stay (0,0,0). The list must not hold more than the palette's 16 entries,
// since the copy has no bound of its own.
Palette16 PaletteOf(std::initializer_list<pc98::PaletteLevels> entries) {
  Palette16 palette{};
  std::copy(entries.begin(), entries.end(), palette.begin());
  return palette;
}

TEST(Histogram, CellsDropTheLowestSampleBit) {
  Planes planes(4, 1, 0, 0, 0);
  // Halving takes pixels 0 and 1 to (15,15,15) and pixels 2 and 3 to (0,0,0), although no two
  // pixels have the same samples in all three planes.
  planes.red = {30, 31, 0, 1};
  planes.green = {31, 30, 1, 0};
  planes.blue = {31, 31, 0, 0};
  ColourHistogram histogram;
  view16::BuildHistogram(planes.View(), 4, histogram);
  EXPECT_EQ(histogram[CellIndex(15, 15, 15)], 2u) << "30 and 31 share cell 15";
  EXPECT_EQ(histogram[CellIndex(0, 0, 0)], 2u) << "0 and 1 share cell 0";
}

// The order of the cells matters: the 8 has to be met before the 10. The first scan then yields
// the 10, and the second is expected to yield the 7 even though the 8 is larger. No other cell is
// filled, so the remaining seeds are black.
TEST(ChooseSeeds, ACellThatLedAScanIsNeverASeed) {
  ColourHistogram histogram{};
  histogram[CellIndex(1, 0, 0)] = 8;  // leads the first scan until the 10 is met
  histogram[CellIndex(2, 0, 0)] = 10;
  histogram[CellIndex(3, 0, 0)] = 7;
  const Palette16 seeds = view16::ChooseSeeds(histogram);
  EXPECT_EQ(seeds[0].red, 2);
  EXPECT_EQ(seeds[1].red, 3);
  for (int i = 2; i < 16; ++i) {
    EXPECT_EQ(seeds[i].red + seeds[i].green + seeds[i].blue, 0) << i;
  }
}

// From (2,0,2), entry 2 at (4,0,0) and entry 5 at (0,0,4) both have the squared distance 4 + 4 =
// 8. The filler entries are bright, so they cannot win the first lookup.
TEST(NearestPaletteIndex, TiesGoToTheLowestEntry) {
  Palette16 palette =
      PaletteOf({{15, 15, 15}, {15, 0, 15}, {4, 0, 0}, {15, 15, 0}, {0, 15, 15}, {0, 0, 4}});
  for (int i = 6; i < 16; ++i)
    palette[i] = {15, 15, 15};
  EXPECT_EQ(view16::NearestPaletteIndex(palette, 2, 0, 2), 2) << "entries 2 and 5 both 8 away";
  palette[0] = palette[6] = {9, 9, 9};
  EXPECT_EQ(view16::NearestPaletteIndex(palette, 9, 9, 9), 0) << "duplicates: the lowest";
}

TEST(RefinePalette, TruncatedMeansAndEmptyEntriesKept) {
  ColourHistogram histogram{};
  histogram[CellIndex(1, 0, 0)] = 3;
  histogram[CellIndex(2, 0, 0)] = 3;
  histogram[CellIndex(15, 15, 15)] = 1;
  // Entries 1 and 3 are duplicates of (0,0,0): every cell near black goes to entry 1.
  Palette16 palette = PaletteOf({{14, 14, 14}, {0, 0, 0}, {7, 7, 7}, {0, 0, 0}});
  for (int i = 4; i < 16; ++i)
    palette[i] = {14, 14, 14};
  // Cells (1,0,0) and (2,0,0) are equally near to entries 1 and 3, and the lower index takes both.
  // The white cell is at distance 3 from entry 0 and from entries 4 to 15, so entry 0 takes it.
  EXPECT_TRUE(view16::RefinePalette(histogram, palette));
  EXPECT_EQ(palette[1].red, 1) << "(3 * 1 + 3 * 2) / 6 drops the fraction";
  EXPECT_EQ(palette[0].red, 15) << "entry 0 took the white cell";
  EXPECT_EQ(palette[2].red, 7) << "an entry no cell chose keeps its colour";
  EXPECT_EQ(palette[3].red, 0) << "a duplicate never chosen keeps its colour";
  EXPECT_EQ(palette[4].red, 14);
  // Entry 1 is now (1,0,0), still nearer to both dark cells than entry 3, so the same mean comes
  // out. Entry 0 already equals its single cell.
  EXPECT_FALSE(view16::RefinePalette(histogram, palette)) << "nothing moves the second time";
}

// The callback reports a change on every pass, so the run can end only by recognising a repeated
// palette. The starting palette equals what the second pass produces, yet four passes are
// expected: the start does not count as an earlier result. One star is printed per pass.
TEST(RefineUntilStable, EndsWhenAPassBringsBackAnEarlierPalette) {
  const Palette16 a = PaletteOf({{1, 1, 1}}), b = PaletteOf({{2, 2, 2}}),
                  c = PaletteOf({{3, 3, 3}});
  // Passes produce c, a, b, a, b, ...: the fourth pass brings back the second one's palette.
  const std::vector<Palette16> produced = {c, a, b, a, b, a};
  std::size_t next = 0;
  Palette16 palette = a;
  vantotest::MemoryConsole console;
  view16::ConsoleShowProgress progress(console.Get());
  const int passes = view16::RefineUntilStable(
      palette,
      [&](Palette16& p) {
        // The checked access throws if refinement goes on past the six prepared palettes, instead
        // of looping without end.
        p = produced.at(next++);
        return true;
      },
      progress);
  EXPECT_EQ(passes, 4);
  EXPECT_EQ(console.Output(), "****");
  EXPECT_EQ(palette[0].red, 1);
}

TEST(ClusterPalette, OneColourPictureConsoleAndRegisters) {
  Planes planes(16, 10, 21, 9, 30);  // cell (10, 4, 15)
  Screen screen;
  vantotest::MemoryConsole console;
  view16::ConsoleShowProgress progress(console.Get());
  view16::ClusteredPalette result;
  view16::ClusterPalette(planes.View(), 16, 10, screen.screen, progress, result);
  // A single star, because the one filled cell is already the mean of its entry and the first pass
  // moves nothing.
  std::string expected = "Checking Data...\nNow Clustering...\n*\nFinished.\n0: (10,4,15)\n";
  for (int i = 1; i < 16; ++i)
    expected += std::to_string(i) + ": (0,0,0)\n";
  expected += "Now Creating Table...\n";
  EXPECT_EQ(console.Output(), expected);
  EXPECT_EQ(screen.state->palette[0].red, 10);
  EXPECT_EQ(screen.state->palette[0].green, 4);
  EXPECT_EQ(screen.state->palette[0].blue, 15);
  EXPECT_EQ(screen.state->palette[7].red, 0) << "every register is loaded";
  EXPECT_EQ(result.nearestColourTable[CellIndex(10, 4, 15)], 0);
  // Entries 1 to 15 are all black here, and the tie goes to the lowest.
  EXPECT_EQ(result.nearestColourTable[CellIndex(0, 0, 0)], 1) << "nearest to black: entry 1";
}

class Renderer : public testing::Test {
 protected:
  // A palette of black (0) and white (1) and the table that goes with it.
  void SetUp() override {
    // Entries 2 to 15 repeat black, and ties go to the lowest index, so the table holds just 0 and
    // 1. The tests rely on this when they compare pixels with 0 or 1.
    colours.palette = PaletteOf({{0, 0, 0}, {15, 15, 15}});
    for (int i = 2; i < 16; ++i)
      colours.palette[i] = {0, 0, 0};
    // A cell number holds red, green and blue in four bits each, red on top: 0xA4F is (10,4,15). A
    // grey q of 8 or more maps to white and 7 or less to black.
    for (int cell = 0; cell < view16::kCellCount; ++cell) {
      colours.nearestColourTable[cell] =
          view16::NearestPaletteIndex(colours.palette, cell >> 8, cell >> 4 & 15, cell & 15);
    }
  }
  view16::ClusteredPalette colours;
  Screen screen;
};

// Errors are kept as [channel][row][x + 2], with row 2 for the row being drawn. Pixel 0 is
// therefore found in slot 2 and pixel 2 in slot 4.
TEST_F(Renderer, FirstPixelUsesItsOwnSamplesHalved) {
  Planes planes(1, 1, 16, 16, 16);
  view16::PictureRenderer renderer(planes.View(), 1, 1, colours, screen.screen);
  renderer.DiffusePixel(0, 0, 16, 16, 16);  // q = 8: nearer white (dist 147) than black (192)
  EXPECT_EQ(screen.screen.GetPixel(0, 0), 1);
  renderer.DiffusePixel(2, 0, 14, 14, 14);  // q = 7: black; the neighbour's error 16 - 30 is 2 away
  EXPECT_EQ(screen.screen.GetPixel(2, 0), 0);
  EXPECT_EQ(renderer.errorRows[0][2][2], 16 - 30) << "stored error: source sample - 2 * 15";
  EXPECT_EQ(renderer.errorRows[0][2][4], 14) << "black stores the sample itself";
}

// The correction is the weighted error sum S divided by 20, with the fraction dropped. For an
// error of -30 above, S is -150 and the correction -7; for 31, S is 155 and the correction 7. The
// results leave the sample range on either side, so both ends of the clamp are reached.
TEST_F(Renderer, CorrectionDropsTheFractionAndClamps) {
  Planes planes(1, 1, 0, 0, 0);
  struct Case {
    std::int16_t above;  // error row 1 at the pixel: weight 5
    std::int16_t sample;
    int expectedIndex;
  };
  // S = 5 * above, the same in all three channels.
  const Case cases[] = {
      {-30, 0, 0},  // v = 0 - 7 = -7, q = -3 -> 0 (black)
      {31, 31, 1},  // v = 31 + 7 = 38, q = 19 -> 15 (white)
  };
  for (const Case& c : cases) {
    Screen fresh;
    view16::PictureRenderer renderer(planes.View(), 1, 1, colours, fresh.screen);
    // Slot 12 belongs to pixel 10, and row 1 is the screen row above it.
    for (int channel = 0; channel < 3; ++channel)
      renderer.errorRows[channel][1][12] = c.above;
    renderer.DiffusePixel(10, 5, c.sample, c.sample, c.sample);
    EXPECT_EQ(fresh.screen.GetPixel(10, 5), c.expectedIndex) << c.above;
    // Works for both colours because index 1 has level 15 and index 0 has level 0: the white case
    // stores 31 - 30 = 1, the black one 0.
    EXPECT_EQ(renderer.errorRows[0][2][12], c.sample - 2 * 15 * c.expectedIndex)
        << "the stored error ignores the correction";
  }
  // Sample 15 is q = 7 (black) unless the correction adds at least 1.
  struct SumCase {
    std::int16_t above, left;  // weights 5 and 3
    bool white;
  };
  // Sample 15 sits just under the threshold, so a correction of +1 shows as a white pixel. The
  // sums on either side of zero check that the division truncates: -7 / 20 must be 0, where
  // rounding down would give -1.
  const SumCase sums[] = {
      {-2, 1, false},  // S = -10 + 3 = -7: -7 / 20 = 0, no correction
      {6, 3, true},    // S = 30 + 9 = 39: +1 -> v = 16, q = 8, white
      {3, 1, false},   // S = 15 + 3 = 18: 0
      {-5, 0, false},  // S = -25: -1 toward zero
  };
  for (const SumCase& c : sums) {
    Screen fresh;
    view16::PictureRenderer renderer(planes.View(), 1, 1, colours, fresh.screen);
    for (int channel = 0; channel < 3; ++channel) {
      renderer.errorRows[channel][1][12] = c.above;
      // The left neighbour, pixel 9, is in the current row and therefore in row 2.
      renderer.errorRows[channel][2][11] = c.left;
    }
    renderer.DiffusePixel(10, 5, 15, 15, 15);
    EXPECT_EQ(fresh.screen.GetPixel(10, 5), c.white ? 1 : 0) << c.above << "," << c.left;
  }
}

// The two values sit in different slots, so a row copied to the wrong place would show. Row 2 has
// to come out as zero, ready for the next screen row.
TEST_F(Renderer, ErrorRowsMoveUpOneRow) {
  Planes planes(1, 1, 0, 0, 0);
  view16::PictureRenderer renderer(planes.View(), 1, 1, colours, screen.screen);
  renderer.errorRows[1][1][7] = 4;
  renderer.errorRows[1][2][8] = -3;
  renderer.ShiftErrorRows();
  EXPECT_EQ(renderer.errorRows[1][0][7], 4);
  EXPECT_EQ(renderer.errorRows[1][1][8], -3);
  EXPECT_EQ(renderer.errorRows[1][2][8], 0);
}

TEST_F(Renderer, SourceSamplesAreReplicatedByTheScaleFactors) {
  // 320 x 200 of white and black source pixels alternating in both directions: with a
  // white error of +1 and a black one of 0, no correction reaches a whole step, so every
  // screen pixel shows its source pixel in a 2 x 2 block.
  Planes planes(320, 200, 0, 0, 0);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const std::uint8_t v = (x + y) % 2 ? 31 : 0;
      const std::size_t i = static_cast<std::size_t>(y * 320 + x);
      planes.red[i] = planes.green[i] = planes.blue[i] = v;
    }
  }
  view16::PictureRenderer renderer(planes.View(), 320, 200, colours, screen.screen);
  renderer.RenderPicture(2, 2);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      ASSERT_EQ(screen.screen.GetPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)),
                (x / 2 + y / 2) % 2)
          << x << "," << y;
    }
  }
  // 320 * 200 samples: the cursor moves once per source row, even though each row is drawn on two
  // screen rows.
  EXPECT_EQ(renderer.planeCursor, 64000);
}

TEST_F(Renderer, ScreenBeyondThePictureIsDrawnFromSampleZero) {
  // 300 x 150: scale 2 x 2, so columns 600..639 and rows 300..399 have no source sample.
  Planes planes(300, 150, 31, 31, 31);
  view16::PictureRenderer renderer(planes.View(), 300, 150, colours, screen.screen);
  renderer.RenderPicture(2, 2);
  int whites = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      const int index =
          screen.screen.GetPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
      const bool inside = x < 600 && y < 300;
      if (inside) {
        // White stores 31 - 30 = +1, too little to disturb its neighbours inside the picture.
        ASSERT_EQ(index, 1) << x << "," << y;
      } else {
        ASSERT_EQ(index, 0) << x << "," << y;  // a +1 error never lifts 0 to 2
      }
      // Counting by adding indices works because a pixel here is either 0 or 1.
      whites += index;
    }
  }
  EXPECT_EQ(whites, 600 * 300);
}

}  // namespace

namespace {

// The row-at-a-time drawing must give exactly what DiffusePixel gives pixel by pixel.
TEST(RenderPicture, EqualsDiffusePixelForEveryPixel) {
  struct Size {
    std::uint16_t width, height;
  };
  // A fixed seed and a generator whose sequence the C++ standard defines make a failure
  // repeatable.
  std::mt19937 random(11);
  // The sizes differ in scale and in what is left over: 320x200 fills the screen at 2 x 2, 300x150
  // leaves a margin at 2 x 2, and 640x100 is scaled 1 x 4. 77x33 is scaled 8 x 12 and covers 616 x
  // 396, leaving margins on the right and at the bottom.
  for (const Size size : {Size{320, 200}, Size{300, 150}, Size{640, 100}, Size{77, 33}}) {
    Planes planes(size.width, size.height, 0, 0, 0);
    for (auto* plane : {&planes.red, &planes.green, &planes.blue}) {
      for (auto& sample : *plane)
        sample = static_cast<std::uint8_t>(random() % 32);
    }
    view16::ClusteredPalette colours;
    for (auto& entry : colours.palette) {
      entry = {static_cast<std::uint8_t>(random() % 16), static_cast<std::uint8_t>(random() % 16),
               static_cast<std::uint8_t>(random() % 16)};
    }
    for (int cell = 0; cell < view16::kCellCount; ++cell) {
      colours.nearestColourTable[cell] =
          view16::NearestPaletteIndex(colours.palette, cell >> 8, cell >> 4 & 15, cell & 15);
    }
    const auto scaleX = static_cast<std::int16_t>(640 / size.width);
    const auto scaleY = static_cast<std::int16_t>(400 / size.height);

    Screen fast, reference;
    view16::PictureRenderer rows(planes.View(), size.width, size.height, colours, fast.screen);
    rows.RenderPicture(scaleX, scaleY);
    view16::PictureRenderer pixels(planes.View(), size.width, size.height, colours,
                                   reference.screen);
    for (std::int16_t y = 0; y < 400; ++y) {
      // A source row is fetched on the first of its scaleY screen rows and reused for the rest.
      // With 77x33 the last fetch, at y = 396, is already past the 33 picture rows, and x / 8
      // reaches 79, so the margins are compared as well.
      if (y % scaleY == 0) pixels.FetchSourceRow();
      for (std::int16_t x = 0; x < 640; ++x) {
        const int i = x / scaleX;
        pixels.DiffusePixel(x, y, pixels.sourceRow[0][i], pixels.sourceRow[1][i],
                            pixels.sourceRow[2][i]);
      }
      // Has to follow every screen row, not every source row, because the errors belong to screen
      // pixels.
      pixels.ShiftErrorRows();
    }
    EXPECT_TRUE(fast.state->pages == reference.state->pages) << size.width << "x" << size.height;
    // The errors left after the last row are compared too, since a difference there would not show
    // in the pages.
    EXPECT_EQ(rows.errorRows, pixels.errorRows);
  }
}

}  // namespace
