// The PNG encoder with libpng's default settings beside vanto::FastCompression, on the
// samples as vnt2png writes them (RGB and grey) and on view16's screen of the photograph as
// pc98 shot writes it (indexed): time per picture, and the PNG's size as a counter.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "lib/png/png_writer.h"
#include "tests/support/process.h"
#include "tools/vnt2png/picture.h"
#include "tools/vnt2png/raster.h"
#include "tools/vnt2png/shown.h"

namespace {

enum class Settings { Default, Fast };

// The picture's rows as the encoder takes them, from vnt2png's own rasters.
struct Encodable {
  vnt2png::Picture picture;
  vnt2png::ShownScreen shown;
  vanto::PngPicture png;
};

void Prepare(const std::string& sample, bool asShown, Encodable& e) {
  const std::string path = vantotest::SourcePath("samples/" + sample + ".VNT").string();
  vnt2png::ReadPicture(path,
                       asShown ? vnt2png::PlaneLayout::AsView16 : vnt2png::PlaneLayout::ByPlaneMode,
                       e.picture);
  e.png.width = asShown ? 640 : e.picture.width;
  e.png.height = asShown ? 400 : e.picture.height;
  if (asShown) {
    vnt2png::RenderAsShown(e.picture, e.shown);
    e.png.colour = vanto::PngColour::Indexed;
    e.png.palette.assign(e.shown.palette.begin(), e.shown.palette.end());
    e.png.fillRow = [&e](int y, std::uint8_t* row) { std::copy_n(e.shown.frame.Row(y), 640, row); };
  } else {
    e.png.colour = e.picture.grey ? vanto::PngColour::Grey : vanto::PngColour::Rgb;
    auto raster = std::make_shared<vnt2png::SampleRaster>(e.picture);
    e.png.fillRow = [raster](int y, std::uint8_t* row) { raster->FillRow(y, row); };
  }
}

void Encode(benchmark::State& state, const std::string& sample, bool asShown, Settings settings) {
  Encodable e;
  Prepare(sample, asShown, e);
  if (settings == Settings::Fast) e.png.compression = vanto::FastCompression(e.png.colour);
  std::size_t bytes = 0;
  for (auto _ : state) {
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* memory = open_memstream(&data, &size);
    if (!vanto::WritePng(memory, e.png)) state.SkipWithError("the encoder failed");
    std::fclose(memory);
    bytes = size;
    std::free(data);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

#define VANTO_PNG_BENCH(name, sample, asShown)                     \
  void BM_Png##name##Default(benchmark::State& s) {                \
    Encode(s, sample, asShown, Settings::Default);                 \
  }                                                                \
  BENCHMARK(BM_Png##name##Default)->Unit(benchmark::kMillisecond); \
  void BM_Png##name##Fast(benchmark::State& s) {                   \
    Encode(s, sample, asShown, Settings::Fast);                    \
  }                                                                \
  BENCHMARK(BM_Png##name##Fast)->Unit(benchmark::kMillisecond)

VANTO_PNG_BENCH(PhotoRgb, "PHOTO", false);
VANTO_PNG_BENCH(AstroRgb, "ASTRO", false);
VANTO_PNG_BENCH(GreyRamp, "GREYRAMP", false);
VANTO_PNG_BENCH(PhotoScreen, "PHOTO", true);
VANTO_PNG_BENCH(AstroScreen, "ASTRO", true);

}  // namespace
