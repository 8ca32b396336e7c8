// The Windows viewer's loader on the bundled 320 x 200 photograph at magnification 4
// (1,280 x 800), beside Qt loading the same picture from a PNG and enlarging it four times.
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "voxiw/picture_loader.h"
#include "windows/gdi.h"

namespace {

const std::string kPhoto = std::string(VANTO_SOURCE_DIR) + "/samples/PHOTO.VNT";

// The loader without a window: no menu, no message owner, nothing to fit.
class BenchViewer final : public voxiw::PictureLoader {
 protected:
  void FitWindow() override {}
  void UpdateScrollRange() override {}
  win::HWND MessageOwner() const override { return nullptr; }
  win::HMENU MenuHandle() const override { return nullptr; }
};

// A Windows directory whose settings file asks for magnification 4.
std::filesystem::path PrepareSettings() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "voxiw-bench";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "VOXIW.INI") << "[VANTO Viewer]\nMagnify=4\n";
  setenv("WINDIR", dir.c_str(), 1);
  return dir;
}

void BM_VoxiwLoadPhotoAtFour(benchmark::State& state) {
  PrepareSettings();
  BenchViewer viewer;
  for (auto _ : state) {
    if (!viewer.LoadFile(kPhoto)) {
      state.SkipWithError("samples/PHOTO.VNT did not load");
      break;
    }
    benchmark::DoNotOptimize(viewer.PictureBitmap);
  }
  const QImage& image = win::BitmapImage(viewer.PictureBitmap);
  state.counters["width"] = image.width();
  state.counters["height"] = image.height();
}
BENCHMARK(BM_VoxiwLoadPhotoAtFour)->Unit(benchmark::kMillisecond);

void BM_QtLoadPngAndEnlargeFour(benchmark::State& state) {
  // The same picture as a PNG: the loader's own bitmap at magnification 1.
  const std::filesystem::path dir = PrepareSettings();
  std::ofstream(dir / "VOXIW.INI") << "[VANTO Viewer]\nMagnify=1\n";
  const std::string png = (dir / "photo.png").string();
  {
    BenchViewer viewer;
    if (!viewer.LoadFile(kPhoto) || !win::BitmapImage(viewer.PictureBitmap).save(png.c_str())) {
      state.SkipWithError("could not make the PNG");
      return;
    }
  }
  for (auto _ : state) {
    QImage image;
    if (!image.load(png.c_str())) {
      state.SkipWithError("could not load the PNG");
      break;
    }
    const QImage enlarged = image.scaled(image.width() * 4, image.height() * 4,
                                         Qt::IgnoreAspectRatio, Qt::FastTransformation);
    benchmark::DoNotOptimize(enlarged.constBits());
  }
}
BENCHMARK(BM_QtLoadPngAndEnlargeFour)->Unit(benchmark::kMillisecond);

}  // namespace
