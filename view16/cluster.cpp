// Palette clustering of view16.
#include "view16/cluster.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace view16 {

// Reduces a picture to sixteen colours and a table that maps each coarse colour cell to one of
// them. ClusterPalette sets the order: the samples are counted once into a histogram, seeds are
// picked from it, and the refinement passes then work on the histogram alone, so their cost does
// not grow with the picture. The palette is edited in place in the caller's result. The table
// comes last because it is only right for the final entries, and it uses the same nearest search
// as the refinement.
std::uint8_t NearestPaletteIndex(const vanto::Palette16& palette, int r, int g, int b) {
  const auto distance = [&](const pc98::PaletteLevels& entry) {
    const int dr = entry.red - r, dg = entry.green - g, db = entry.blue - b;
    return dr * dr + dg * dg + db * db;
  };
  std::uint8_t best = 0;
  int bestDistance = distance(palette[0]);
  for (std::uint8_t i = 1; i < palette.size(); ++i) {
    const int d = distance(palette[i]);
    // The strict comparison means that of two equal entries the later one never wins a cell.
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

void BuildHistogram(const vanto::SamplePlanes& planes, std::uint32_t pixelCount,
                    ColourHistogram& histogram) {
  histogram.fill(0);
  const std::uint8_t* red = planes.plane[0];
  const std::uint8_t* green = planes.plane[1];
  const std::uint8_t* blue = planes.plane[2];
  for (std::uint32_t i = 0; i < pixelCount; ++i) {
    // Samples must lie in 0..31: the triple 31, 0, 16 becomes 15, 0, 8 and counts in cell 3848,
    // while a red of 32 would already index past the end.
    ++histogram[CellIndex(red[i] >> 1, green[i] >> 1, blue[i] >> 1)];
  }
}

vanto::Palette16 ChooseSeeds(const ColourHistogram& histogram) {
  std::array<bool, kCellCount> marked{};
  vanto::Palette16 seeds{};
  for (pc98::PaletteLevels& seed : seeds) {
    std::uint32_t best = 0;
    int chosen = 0;
    for (int cell = 0; cell < kCellCount; ++cell) {
      // With counts 5, 9, 7 in cell order, the first scan marks both 5 and 9 and picks 9, the
      // second picks 7, and the cell with 5 is lost. Empty cells never beat the starting 0, so
      // once no unmarked populated cell remains, the seed is cell 0, black.
      if (histogram[cell] > best && !marked[cell]) {
        marked[cell] = true;
        best = histogram[cell];
        chosen = cell;
      }
    }
    seed = {static_cast<std::uint8_t>(chosen >> 8), static_cast<std::uint8_t>(chosen >> 4 & 15),
            static_cast<std::uint8_t>(chosen & 15)};
  }
  return seeds;
}

bool RefinePalette(const ColourHistogram& histogram, vanto::Palette16& palette) {
  struct Accumulator {
    std::uint32_t count = 0, red = 0, green = 0, blue = 0;
  };
  // Sums are gathered apart from the palette, so every cell is assigned by the entries as they
  // stood when the pass began.
  std::array<Accumulator, 16> sums{};
  for (int cell = 0; cell < kCellCount; ++cell) {
    const std::uint32_t h = histogram[cell];
    if (h == 0) continue;
    const int r = cell >> 8, g = cell >> 4 & 15, b = cell & 15;
    Accumulator& sum = sums[NearestPaletteIndex(palette, r, g, b)];
    sum.count += h;
    sum.red += h * static_cast<std::uint32_t>(r);
    sum.green += h * static_cast<std::uint32_t>(g);
    sum.blue += h * static_cast<std::uint32_t>(b);
  }
  bool changed = false;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const Accumulator& sum = sums[i];
    // An entry that attracted no cell keeps its levels, which also avoids a division by zero.
    if (sum.count == 0) continue;
    // The mean is weighted by pixels and truncated: three pixels at red 4 and one at 7 give 19 / 4
    // = 4.
    const pc98::PaletteLevels mean = {static_cast<std::uint8_t>(sum.red / sum.count),
                                      static_cast<std::uint8_t>(sum.green / sum.count),
                                      static_cast<std::uint8_t>(sum.blue / sum.count)};
    if (mean.red != palette[i].red || mean.green != palette[i].green ||
        mean.blue != palette[i].blue) {
      changed = true;
      palette[i] = mean;
    }
  }
  return changed;
}

int RefineUntilStable(vanto::Palette16& palette, const std::function<bool(vanto::Palette16&)>& pass,
                      ClusterProgress& progress) {
  const auto same = [](const vanto::Palette16& a, const vanto::Palette16& b) {
    return std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
      return x.red == y.red && x.green == y.green && x.blue == y.blue;
    });
  };
  std::vector<vanto::Palette16> produced;
  for (int passes = 1;; ++passes) {
    const bool changed = pass(palette);
    progress.PassDone();
    // The starting palette is not in the list, so a cycle through it is noticed one pass later:
    // from A, passes giving B, A, B stop at the third.
    if (!changed || std::any_of(produced.begin(), produced.end(),
                                [&](const vanto::Palette16& p) { return same(p, palette); })) {
      return passes;
    }
    produced.push_back(palette);
  }
}

void ClusterPalette(const vanto::SamplePlanes& planes, std::uint16_t width, std::uint16_t height,
                    vanto::PlaneScreen& screen, ClusterProgress& progress,
                    ClusteredPalette& result) {
  progress.HistogramStarted();
  auto histogram = std::make_unique<ColourHistogram>();
  BuildHistogram(planes, std::uint32_t{width} * height, *histogram);
  vanto::Palette16& palette = result.palette;
  palette = ChooseSeeds(*histogram);

  progress.RefinementStarted();
  RefineUntilStable(
      palette, [&](vanto::Palette16& p) { return RefinePalette(*histogram, p); }, progress);
  progress.RefinementDone();

  for (std::uint8_t i = 0; i < palette.size(); ++i) {
    progress.EntryChosen(i, palette[i]);
    screen.SetPaletteEntry(i, palette[i].red, palette[i].green, palette[i].blue);
  }

  progress.TableStarted();
  for (int cell = 0; cell < kCellCount; ++cell) {
    result.nearestColourTable[cell] =
        NearestPaletteIndex(palette, cell >> 8, cell >> 4 & 15, cell & 15);
  }
}

}  // namespace view16
