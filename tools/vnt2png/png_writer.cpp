// Rasters to the PNG encoder, with the compression that suits each kind of picture.
#include "tools/vnt2png/png_writer.h"

namespace vnt2png {
namespace {

vanto::PngColour Colour(PixelFormat format) {
  switch (format) {
    case PixelFormat::Grey:
      return vanto::PngColour::Grey;
    case PixelFormat::Rgb:
      return vanto::PngColour::Rgb;
    case PixelFormat::Indexed:
      break;
  }
  // Indexed leaves the switch to end here, so every path returns a value.
  return vanto::PngColour::Indexed;
}

}  // namespace

host::Status WritePng(std::FILE* file, Raster& raster, const std::vector<PngText>& texts,
                      const std::optional<vanto::PngCompression>& compression) {
  vanto::PngPicture picture;
  picture.width = raster.Width();
  picture.height = raster.Height();
  picture.colour = Colour(raster.Format());
  if (raster.Format() == PixelFormat::Indexed) {
    const pc98::Rgb8Palette palette = raster.Palette();
    picture.palette.assign(palette.begin(), palette.end());
  }
  // The encoder pulls the rows through this callback, which holds the raster by reference; the
  // raster therefore has to live until WritePng returns.
  picture.fillRow = [&raster](int y, std::uint8_t* row) { raster.FillRow(y, row); };
  picture.texts = texts;
  // The default depends on the colour type, so picture.colour must be set before this.
  picture.compression = compression.value_or(vanto::FastCompression(picture.colour));
  return vanto::WritePng(file, picture);
}

}  // namespace vnt2png
