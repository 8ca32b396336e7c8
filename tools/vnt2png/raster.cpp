// Rows of the rasters, and the area-averaging reduction.
#include "tools/vnt2png/raster.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace vnt2png {

void SampleRaster::FillRow(int y, std::uint8_t* out) {
  vanto::ExpandRow(picture_, y, out, true);
}

void FrameRaster::FillRow(int y, std::uint8_t* out) {
  // One byte a pixel, so the width is also the byte count.
  std::memcpy(out, frame_.Row(y), pc98::kScreenWidth);
}

ColourRaster::ColourRaster(Raster& source) : source_(source), palette_(source.Palette()) {
  // Only an Indexed source needs the row of indices; for the others the buffer stays empty and
  // FillRow passes them through.
  if (source_.Format() == PixelFormat::Indexed)
    indices_.resize(static_cast<std::size_t>(source_.Width()));
}

PixelFormat ColourRaster::Format() const {
  return source_.Format() == PixelFormat::Indexed ? PixelFormat::Rgb : source_.Format();
}

void ColourRaster::FillRow(int y, std::uint8_t* out) {
  if (source_.Format() != PixelFormat::Indexed) {
    source_.FillRow(y, out);
    return;
  }
  source_.FillRow(y, indices_.data());
  for (const std::uint8_t index : indices_) {
    // The mask keeps the index below kPaletteEntries whatever the source delivers, which relies on
    // that count being a power of two.
    const pc98::Rgb8 colour = palette_[index & (pc98::kPaletteEntries - 1)];
    *out++ = colour.red;
    *out++ = colour.green;
    *out++ = colour.blue;
  }
}

Size ThumbnailSize(Size picture, int limit) {
  const int longer = std::max(picture.width, picture.height);
  if (longer <= limit) return picture;
  // 640 x 400 with limit 100 gives 100 x 63: the height is (400 * 100 * 2 + 640) / 1280 = 63, from
  // 62.5.
  const auto scaled = [&](int side) {
    // side * limit / longer to the nearest whole number, halves up.
    const std::int64_t rounded =
        (std::int64_t{side} * limit * 2 + longer) / (2 * std::int64_t{longer});
    // 1000 x 1 with limit 100 would round to a height of 0.
    return static_cast<int>(std::max<std::int64_t>(rounded, 1));
  };
  return {scaled(picture.width), scaled(picture.height)};
}

// Source pixel s covers [s * targetLength, (s + 1) * targetLength) and target pixel t covers
// [t * sourceLength, (t + 1) * sourceLength) of the same line of
// sourceLength * targetLength units, so every overlap is a whole number of units.
std::vector<std::vector<AreaAverageRaster::Share>> AreaAverageRaster::Shares(int sourceLength,
                                                                             int targetLength) {
  std::vector<std::vector<Share>> shares(static_cast<std::size_t>(targetLength));
  const std::int64_t source = sourceLength, target = targetLength;
  for (std::int64_t t = 0; t < target; ++t) {
    const std::int64_t begin = t * source, end = (t + 1) * source;
    // Three source pixels onto two: target 0 covers units 0 to 3 and takes weights 2 and 1 from
    // sources 0 and 1; target 1 starts at source 3 / 2 = 1 and takes 1 and 2 from sources 1 and 2.
    // Each target's weights add up to 3, the source length.
    for (std::int64_t s = begin / target; s < sourceLength && s * target < end; ++s) {
      const std::int64_t overlap = std::min(end, (s + 1) * target) - std::max(begin, s * target);
      if (overlap > 0) {
        shares[static_cast<std::size_t>(t)].push_back(
            {static_cast<int>(s), static_cast<std::uint32_t>(overlap)});
      }
    }
  }
  return shares;
}

// The share tables are worked out once and serve every row. The source is held by reference and
// must outlive this raster.
AreaAverageRaster::AreaAverageRaster(Raster& source, Size size)
    : source_(source),
      size_(size),
      channels_(BytesPerPixel(source.Format())),
      columns_(Shares(source.Width(), size.width)),
      rows_(Shares(source.Height(), size.height)),
      sourceRow_(static_cast<std::size_t>(source.Width()) * channels_),
      sums_(static_cast<std::size_t>(size.width) * channels_) {
  // A mean of palette indices is no colour; ColourRaster turns such a source into Rgb first.
  assert(source.Format() != PixelFormat::Indexed);
  assert(size.width <= source.Width() && size.height <= source.Height());
}

void AreaAverageRaster::FillRow(int y, std::uint8_t* out) {
  // Starting from zero makes each row independent of earlier calls, so rows can come in any order.
  std::fill(sums_.begin(), sums_.end(), 0);
  for (const Share& row : rows_[static_cast<std::size_t>(y)]) {
    // A source row cut by the edge between two target rows is fetched again for the second one.
    source_.FillRow(row.source, sourceRow_.data());
    std::uint64_t* sum = sums_.data();
    for (const std::vector<Share>& column : columns_) {
      for (int c = 0; c < channels_; ++c) {
        std::uint64_t total = 0;
        for (const Share& share : column) {
          total += std::uint64_t{share.weight} *
                   sourceRow_[static_cast<std::size_t>(share.source) * channels_ + c];
        }
        // The row is averaged across first and then weighted down, so a source pixel counts by
        // column weight times row weight.
        sum[c] += total * row.weight;
      }
      sum += channels_;
    }
  }
  // Each target pixel's weights add up to (source width) * (source height) units.
  const std::uint64_t area = std::uint64_t(source_.Width()) * std::uint64_t(source_.Height());
  for (std::size_t i = 0; i < sums_.size(); ++i) {
    // Adding half the area before dividing rounds to nearest. Samples 10, 20, 30 in one row
    // reduced to two pixels give sums 40 and 80 over area 3: (80 + 3) / 6 = 13 and (160 + 3) / 6 =
    // 27.
    out[i] = static_cast<std::uint8_t>((2 * sums_[i] + area) / (2 * area));
  }
}

}  // namespace vnt2png
