// The PNG encoder with libpng's default settings beside vanto::FastCompression, on the
// samples as vnt2png writes them (RGB and grey) and on view16's screen of the photograph as
// vnt2png --as-shown writes it (indexed): vnt2png's own writer from its own rasters, time
// per picture, and the PNG's size as a counter.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "lib/png/png_writer.h"
#include "tests/support/process.h"
#include "tools/vnt2png/header_text.h"
#include "tools/vnt2png/picture.h"
#include "tools/vnt2png/png_writer.h"
#include "tools/vnt2png/raster.h"
#include "tools/vnt2png/shown.h"

namespace {

enum class Settings { Default, Fast };

// The picture and the raster vnt2png writes of it.
struct Encodable {
  vnt2png::Picture picture;
  vnt2png::ShownScreen shown;
  std::unique_ptr<vnt2png::Raster> raster;
};

void Prepare(const std::string& sample, bool asShown, Encodable& e) {
  const std::string path = vantotest::SourcePath("samples/" + sample + ".VNT").string();
  vnt2png::ReadPicture(path,
                       asShown ? vnt2png::PlaneLayout::AsView16 : vnt2png::PlaneLayout::ByPlaneMode,
                       e.picture);
  if (asShown) {
    vnt2png::RenderAsShown(e.picture, e.shown);
    e.raster = std::make_unique<vnt2png::FrameRaster>(e.shown.frame, e.shown.palette);
  } else {
    e.raster = std::make_unique<vnt2png::SampleRaster>(e.picture);
  }
}

void Encode(benchmark::State& state, const std::string& sample, bool asShown, Settings settings) {
  Encodable e;
  Prepare(sample, asShown, e);
  const std::vector<vnt2png::PngText> texts = vnt2png::HeaderTexts(e.picture.header);
  // Default: libpng's and zlib's own settings; Fast: what vnt2png chooses.
  const std::optional<vanto::PngCompression> compression =
      settings == Settings::Default ? std::optional(vanto::PngCompression{}) : std::nullopt;
  std::size_t bytes = 0;
  for (auto _ : state) {
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* memory = open_memstream(&data, &size);
    if (!vnt2png::WritePng(memory, *e.raster, texts, compression)) {
      state.SkipWithError("the encoder failed");
    }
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
