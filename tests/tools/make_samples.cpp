// Makes the sample pictures of samples/: test patterns, and 320x200 pictures from PNG
// photographs (cropped to 16:10 around the centre, area-filtered, 8-bit levels to 5-bit).
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/vnt_encoder.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitFailed = 1;
constexpr std::uint16_t kWidth = 320;
constexpr std::uint16_t kHeight = 200;
// Guards the reader's buffer against absurd sizes in a PNG header.
constexpr std::uint64_t kMaxSourcePixels = std::uint64_t{1} << 26;

// Not derived from std::exception, so main needs a handler of its own for it.
struct Failure {
  std::string message;
};

struct Rgb8 {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // r, g, b per pixel, rows top to bottom
};

// The date and time are constants rather than the clock's, so making a sample again from the same
// input gives the same bytes.
vantotest::VntPicture NewPicture(std::uint16_t width, std::uint16_t height, bool grey,
                                 const std::string& text16, const std::string& text8) {
  vantotest::VntPicture picture = vantotest::FilledPicture(width, height, grey);
  picture.text16 = text16;
  picture.text8 = text8;
  picture.writer = "VANTO";
  picture.date = "26/12/20";
  picture.time = "12:00:00";
  return picture;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw Failure{"cannot create " + path.string()};
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The close comes first in the condition so that the file is closed after a short write too. Its
  // result counts as part of the writing, because buffered bytes may reach the disk only then.
  if (std::fclose(file) != 0 || !written) throw Failure{"cannot write " + path.string()};
}

// Any PNG (grey, palette, with alpha, 16-bit) as 8-bit sRGB; alpha is composited on black.
Rgb8 ReadPng(const std::string& path) {
  png_image image{};
  // libpng's simplified reader wants the structure zeroed and its version set before the first
  // call.
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    throw Failure{path + ": not a readable PNG (" + image.message + ")"};
  }
  // Tested before the pixel buffer is allocated, with a 64-bit product so that large sides cannot
  // wrap. The limit of 2^26 pixels means at most 192 MiB of RGB bytes. The header has been read by
  // now, so libpng holds state that must be freed on this way out; png_image_finish_read frees it
  // on the normal one.
  if (std::uint64_t{image.width} * image.height > kMaxSourcePixels) {
    png_image_free(&image);
    throw Failure{path + ": picture too large"};
  }
  // Must be set before PNG_IMAGE_SIZE, which works out the byte count from the format: here three
  // bytes per pixel.
  image.format = PNG_FORMAT_RGB;
  Rgb8 rgb;
  rgb.width = image.width;
  rgb.height = image.height;
  // The zero fill is what makes the background black: with no background colour given, libpng
  // composites transparent pixels onto what the buffer already holds.
  rgb.pixels.assign(PNG_IMAGE_SIZE(image), 0);
  if (png_image_finish_read(&image, nullptr, rgb.pixels.data(), 0, nullptr) == 0) {
    throw Failure{path + ": broken PNG (" + image.message + ")"};
  }
  return rgb;
}

// For each destination index, the source indices it covers and the share of each, for an
// area filter from `count` source pixels starting at `first` onto `size` pixels.
struct Tap {
  std::uint32_t source;
  double weight;
};
// Destination d covers the source stretch from d * scale to (d + 1) * scale, and dividing by scale
// makes its weights add up to 1. For 5 pixels onto 2, scale is 2.5: destination 0 takes sources 0,
// 1 and 2 with weights 0.4, 0.4 and 0.2, and destination 1 takes 2, 3 and 4 with 0.2, 0.4 and 0.4.
// The same steps serve for enlarging, where one source pixel feeds several destinations.
std::vector<std::vector<Tap>> AreaTaps(std::uint32_t first, std::uint32_t count,
                                       std::uint32_t size) {
  std::vector<std::vector<Tap>> taps(size);
  const double scale = static_cast<double>(count) / size;
  for (std::uint32_t d = 0; d < size; ++d) {
    const double begin = d * scale;
    const double end = (d + 1) * scale;
    // The test against count keeps a rounded-up end from naming a pixel past the stretch.
    for (auto s = static_cast<std::uint32_t>(std::floor(begin)); s < count && s < end; ++s) {
      const double overlap = std::fmin(end, s + 1.0) - std::fmax(begin, double(s));
      if (overlap > 0) taps[d].push_back({first + s, overlap / scale});
    }
  }
  return taps;
}

// Clamped first, because rounding in the weighted sums can leave a level slightly outside 0..255.
// Adding 127 rounds the division to the nearest step: 4 gives 251 / 255 = 0, 5 gives 282 / 255 = 1
// and 255 gives 31.
std::uint8_t To5Bit(double level) {
  const long c = std::lround(std::fmin(255.0, std::fmax(0.0, level)));
  return static_cast<std::uint8_t>((c * 31 + 127) / 255);
}

vantotest::VntPicture PictureFromPhoto(const Rgb8& rgb, const std::string& title) {
  // The centred 16:10 part of the photograph.
  std::uint32_t cropWidth = rgb.width, cropHeight = rgb.height;
  // Compares the two shapes by cross-multiplying, so no fraction is lost. A 1920x1080 photograph
  // has 19200 > 17280 and is cut to 1728 columns starting at column 96. The lower bound of 1 keeps
  // very narrow or flat pictures from being cropped to nothing.
  if (std::uint64_t{rgb.width} * 10 > std::uint64_t{rgb.height} * 16) {
    cropWidth = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(rgb.height * 16.0 / 10));
  } else {
    cropHeight = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(rgb.width * 10.0 / 16));
  }
  const std::uint32_t left = (rgb.width - cropWidth) / 2;
  const std::uint32_t top = (rgb.height - cropHeight) / 2;
  // Both tap lists hold indices into the whole photograph, with the crop offset already added.
  const auto columns = AreaTaps(left, cropWidth, kWidth);
  const auto rows = AreaTaps(top, cropHeight, kHeight);

  // Across first, then down.
  std::vector<double> across(std::size_t{cropHeight} * kWidth * 3, 0.0);
  for (std::uint32_t y = 0; y < cropHeight; ++y) {
    const std::uint8_t* sourceRow = &rgb.pixels[(std::size_t{top} + y) * rgb.width * 3];
    double* out = &across[std::size_t{y} * kWidth * 3];
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      for (const Tap& tap : columns[x]) {
        for (int c = 0; c < 3; ++c)
          out[x * 3 + c] += tap.weight * sourceRow[tap.source * 3 + c];
      }
    }
  }
  vantotest::VntPicture picture = NewPicture(kWidth, kHeight, false, title, "PHOTO");
  std::vector<std::uint8_t>* planes[3] = {&picture.red, &picture.green, &picture.blue};
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      double sum[3] = {0, 0, 0};
      for (const Tap& tap : rows[y]) {
        // `across` starts at the first cropped row, so `top` is taken off the tap's index again.
        // The values are still unrounded doubles; rounding happens once, in To5Bit.
        const double* in = &across[(std::size_t{tap.source} - top) * kWidth * 3 + x * 3];
        for (int c = 0; c < 3; ++c)
          sum[c] += tap.weight * in[c];
      }
      for (int c = 0; c < 3; ++c)
        (*planes[c])[y * kWidth + x] = To5Bit(sum[c]);
    }
  }
  return picture;
}

// Eight full-level bars, 40 pixels each.
vantotest::VntPicture ColourBars() {
  static constexpr std::uint8_t kBars[8][3] = {{31, 31, 31}, {31, 31, 0}, {0, 31, 31}, {0, 31, 0},
                                               {31, 0, 31},  {31, 0, 0},  {0, 0, 31},  {0, 0, 0}};
  vantotest::VntPicture picture = NewPicture(kWidth, kHeight, false, "COLOUR BARS", "PATTERN");
  for (std::size_t i = 0; i < picture.red.size(); ++i) {
    // Pixel 85 of a row falls in bar 2.
    const std::uint8_t* bar = kBars[(i % kWidth) / 40];
    picture.red[i] = bar[0];
    picture.green[i] = bar[1];
    picture.blue[i] = bar[2];
  }
  return picture;
}

// Greys 0..31 left to right in bands of 10 pixels, the same in all three planes.
vantotest::VntPicture GreyRamp() {
  vantotest::VntPicture picture = NewPicture(kWidth, kHeight, false, "GREY RAMP", "PATTERN");
  for (std::size_t i = 0; i < picture.red.size(); ++i) {
    const auto grey = static_cast<std::uint8_t>((i % kWidth) / 10);
    picture.red[i] = picture.green[i] = picture.blue[i] = grey;
  }
  return picture;
}

// One grey plane of 64x40: greys 0..31 in 2-pixel bands rising to the right in the top 20
// rows and falling to the right in the bottom 20, so flips in either direction show.
vantotest::VntPicture OnePlaneGrey() {
  constexpr std::uint16_t kGreyWidth = 64, kGreyHeight = 40;
  vantotest::VntPicture picture =
      NewPicture(kGreyWidth, kGreyHeight, true, "ONE GREY PLANE", "PATTERN");
  for (std::uint32_t y = 0; y < kGreyHeight; ++y) {
    for (std::uint32_t x = 0; x < kGreyWidth; ++x) {
      const auto rising = static_cast<std::uint8_t>(x / 2);
      // Column 63 gives 31 in the top half and 0 in the bottom half.
      picture.red[y * kGreyWidth + x] = y < kGreyHeight / 2 ? rising : 31 - rising;
    }
  }
  return picture;
}

void Usage() {
  std::fputs(
      "usage: make_samples patterns OUTDIR\n"
      "       make_samples photo INPUT.png OUTPUT.VNT TITLE\n"
      "  patterns  writes BARS.VNT, GREYRAMP.VNT and GREY1.VNT into OUTDIR\n"
      "  photo     writes a 320x200 picture of INPUT.png; TITLE (at most 16 bytes) goes into\n"
      "            the header's 16-byte text\n",
      stderr);
}

int Run(const std::vector<std::string>& args) {
  if (args.size() == 2 && args[0] == "patterns") {
    const std::filesystem::path dir = args[1];
    if (!std::filesystem::is_directory(dir)) throw Failure{args[1] + ": not a directory"};
    WriteFile(dir / "BARS.VNT", vantotest::EncodeVnt(ColourBars()));
    WriteFile(dir / "GREYRAMP.VNT", vantotest::EncodeVnt(GreyRamp()));
    WriteFile(dir / "GREY1.VNT", vantotest::EncodeVnt(OnePlaneGrey()));
    return 0;
  }
  if (args.size() == 4 && args[0] == "photo") {
    // Caught here, before the photograph is decoded; otherwise the encoder would reject the title
    // only at the end.
    if (args[3].size() > 16) throw Failure{"title longer than 16 bytes: " + args[3]};
    const Rgb8 rgb = ReadPng(args[1]);
    WriteFile(args[2], vantotest::EncodeVnt(PictureFromPhoto(rgb, args[3])));
    return 0;
  }
  Usage();
  return kExitUsage;
}

}  // namespace

// Both handlers fall through to the failure code. The second one takes the encoder's
// std::invalid_argument and library errors such as a failed allocation.
int main(int argc, char** argv) {
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const Failure& failure) {
    std::fprintf(stderr, "make_samples: %s\n", failure.message.c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_samples: %s\n", error.what());
  }
  return kExitFailed;
}
