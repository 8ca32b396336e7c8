// Choosing the 16 palette colours of a picture: a 16 x 16 x 16 colour histogram, seeds
// from its most populated cells, k-means refinement, and the nearest-colour table.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "lib/imagefile/image_file.h"
#include "lib/planescreen/plane_screen.h"

namespace view16 {

inline constexpr int kCellLevels = 16;  // a colour cell is a sample with its lowest bit dropped
inline constexpr int kCellCount = kCellLevels * kCellLevels * kCellLevels;

using ColourHistogram = std::array<std::uint32_t, kCellCount>;  // indexed r * 256 + g * 16 + b
using NearestColourTable = std::array<std::uint8_t, kCellCount>;

inline int CellIndex(int r, int g, int b) {
  return r * 256 + g * 16 + b;
}

// The palette entry nearest to (r, g, b) by squared distance; ties go to the lowest index.
std::uint8_t NearestPaletteIndex(const vanto::Palette16& palette, int r, int g, int b);

// The histogram of the first width * height pixels of the planes.
void BuildHistogram(const vanto::SamplePlanes& planes, std::uint32_t pixelCount,
                    ColourHistogram& histogram);

// The 16 seeds by the greedy scan: every cell that takes the lead during a scan is marked
// and never becomes a seed afterwards.
vanto::Palette16 ChooseSeeds(const ColourHistogram& histogram);

// One refinement pass on `palette`; returns whether any entry changed.
bool RefinePalette(const ColourHistogram& histogram, vanto::Palette16& palette);

// What clustering reports as it goes. view16 shows it on the console
// ("view16/console_progress.h"); vnt2png leaves it empty.
class ClusterProgress {
 public:
  virtual ~ClusterProgress() = default;
  virtual void HistogramStarted() {}
  virtual void RefinementStarted() {}
  virtual void PassDone() {}  // after each refinement pass
  virtual void RefinementDone() {}
  // Each of the sixteen entries, in order, just before it is loaded into the palette.
  virtual void EntryChosen(std::uint8_t /*index*/, const pc98::PaletteLevels& /*levels*/) {}
  virtual void TableStarted() {}  // the nearest-colour table
};

// Runs refinement passes on `palette`, reporting each pass, until a pass changes
// nothing or brings back a palette that an earlier pass produced (integer means can make
// the passes cycle). Returns the number of passes.
int RefineUntilStable(vanto::Palette16& palette, const std::function<bool(vanto::Palette16&)>& pass,
                      ClusterProgress& progress);

struct ClusteredPalette {
  vanto::Palette16 palette{};
  NearestColourTable nearestColourTable{};
};

// The whole step; loads the palette registers through `screen`.
void ClusterPalette(const vanto::SamplePlanes& planes, std::uint16_t width, std::uint16_t height,
                    vanto::PlaneScreen& screen, ClusterProgress& progress,
                    ClusteredPalette& result);

}  // namespace view16
