// What a PNG is written from: a picture handed over row by row, so that nothing but the
// decoded samples needs to be held whole, and the thumbnail reduction over it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine/frame.h"
#include "tools/vnt2png/picture.h"

namespace vnt2png {

enum class PixelFormat {
  Grey,     // one byte a pixel
  Rgb,      // red, green, blue
  Indexed,  // one palette index a pixel
};

inline int BytesPerPixel(PixelFormat format) {
  return format == PixelFormat::Rgb ? 3 : 1;
}

class Raster {
 public:
  virtual ~Raster() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual PixelFormat Format() const = 0;
  // The palette of an Indexed raster; unused by the others.
  virtual pc98::Rgb8Palette Palette() const { return {}; }
  // Writes row y (0 <= y < Height()), Width() * BytesPerPixel(Format()) bytes. Rows may be
  // asked for in any order and more than once.
  virtual void FillRow(int y, std::uint8_t* out) = 0;
};

// A 5-bit sample as an 8-bit value: v * 8 + v / 4 (lib/imagefile/picture.h).
using vanto::ExpandSample;

// The picture's own samples: Grey for a one-plane picture, else Rgb.
class SampleRaster final : public Raster {
 public:
  explicit SampleRaster(const Picture& picture) : picture_(picture) {}
  int Width() const override { return picture_.width; }
  int Height() const override { return picture_.height; }
  PixelFormat Format() const override {
    return picture_.grey ? PixelFormat::Grey : PixelFormat::Rgb;
  }
  void FillRow(int y, std::uint8_t* out) override;

 private:
  const Picture& picture_;
};

// A 640 x 400 screen frame with its palette.
class FrameRaster final : public Raster {
 public:
  FrameRaster(const pc98::IndexedFrame& frame, const pc98::Rgb8Palette& palette)
      : frame_(frame), palette_(palette) {}
  int Width() const override { return pc98::kScreenWidth; }
  int Height() const override { return pc98::kScreenHeight; }
  PixelFormat Format() const override { return PixelFormat::Indexed; }
  pc98::Rgb8Palette Palette() const override { return palette_; }
  void FillRow(int y, std::uint8_t* out) override;

 private:
  const pc98::IndexedFrame& frame_;
  pc98::Rgb8Palette palette_;
};

// An Indexed raster with every index replaced by its palette colour; Grey and Rgb rasters
// are handed through as they are.
class ColourRaster final : public Raster {
 public:
  explicit ColourRaster(Raster& source);
  int Width() const override { return source_.Width(); }
  int Height() const override { return source_.Height(); }
  PixelFormat Format() const override;
  void FillRow(int y, std::uint8_t* out) override;

 private:
  Raster& source_;
  pc98::Rgb8Palette palette_;
  std::vector<std::uint8_t> indices_;
};

struct Size {
  int width;
  int height;
  friend bool operator==(const Size&, const Size&) = default;
};

// The size of a thumbnail at most `limit` pixels on its longer side: the picture's own size
// when it is no longer than that, else the longer side becomes `limit` and the shorter
// one the nearest whole number of the same proportion, at least 1.
Size ThumbnailSize(Size picture, int limit);

// A Grey or Rgb raster reduced to `size` (no larger than the source's) by area averaging:
// each target pixel is the mean of the source area it covers, source pixels cut by its
// edges counted by the part inside, rounded to the nearest value (halves up).
class AreaAverageRaster final : public Raster {
 public:
  AreaAverageRaster(Raster& source, Size size);
  int Width() const override { return size_.width; }
  int Height() const override { return size_.height; }
  PixelFormat Format() const override { return source_.Format(); }
  void FillRow(int y, std::uint8_t* out) override;

 private:
  // A source pixel's share of a target pixel; the shares of one target pixel add up to the
  // number of source pixels (counted in target-pixel units) that it covers.
  struct Share {
    int source;
    std::uint32_t weight;
  };
  static std::vector<std::vector<Share>> Shares(int sourceLength, int targetLength);

  Raster& source_;
  Size size_;
  int channels_;
  std::vector<std::vector<Share>> columns_, rows_;
  std::vector<std::uint8_t> sourceRow_;
  std::vector<std::uint64_t> sums_;
};

}  // namespace vnt2png
