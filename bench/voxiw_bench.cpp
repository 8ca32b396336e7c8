// The Windows viewer: its loader on the bundled 320 x 200 photograph at magnification 4
// (1,280 x 800) beside Qt loading the same picture from a PNG and enlarging it four times;
// a repaint after a scroll step beside a load; and, as a process under Xvfb, the time from
// its start to the first paint of the photograph at magnification 2.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QImage>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows/gdi.h"
#include "platform/windows/qt/objects.h"
#include "tests/support/background.h"
#include "tests/support/process.h"
#include "tests/support/virtual_display.h"
#include "voxiw/picture_loader.h"
#include "voxiw/viewer_window.h"

namespace {

const std::string kPhoto = std::string(VANTO_SOURCE_DIR) + "/samples/PHOTO.VNT";

// The loader without a window: no menu, no message owner, nothing to fit.
class BenchViewer final : public voxiw::PictureHost, public voxiw::PictureLoader {
 public:
  BenchViewer() : PictureLoader(static_cast<voxiw::PictureHost&>(*this)) {}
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

// A Qt application on the offscreen platform for the in-process window.
void EnsureApplication() {
  static int argc = 1;
  static char name[] = "voxiw_bench";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> application;
  if (application == nullptr) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    application = std::make_unique<QApplication>(argc, argv);
  }
}

// One scroll step and the repaint it causes: the uncovered strip copied from the device
// bitmap. Compare with BM_VoxiwLoadPhotoAtTwo, which a repaint never repeats.
void BM_VoxiwRepaintAfterScrollStep(benchmark::State& state) {
  EnsureApplication();
  const std::filesystem::path dir = PrepareSettings();
  std::ofstream(dir / "VOXIW.INI") << "[VANTO Viewer]\nMagnify=2\nAutoResize=No\n";
  voxiw::ViewerWindow window(nullptr, voxiw::kViewerTitle, {});
  window.Create();
  window.Show(win::SW_SHOWNORMAL);
  if (!window.Loader.LoadFile(kPhoto)) {
    state.SkipWithError("samples/PHOTO.VNT did not load");
    return;
  }
  QApplication::processEvents();
  int step = 1;
  for (auto _ : state) {
    if (window.scroller->XPos + step > window.scroller->XRange ||
        window.scroller->XPos + step < 0) {
      step = -step;
    }
    window.scroller->ScrollBy(step, 0);
    win::qt::ClientWidget(&window)->repaint();
  }
  window.CloseWindow();
}
BENCHMARK(BM_VoxiwRepaintAfterScrollStep)->Unit(benchmark::kMicrosecond);

void BM_VoxiwLoadPhotoAtTwo(benchmark::State& state) {
  const std::filesystem::path dir = PrepareSettings();
  std::ofstream(dir / "VOXIW.INI") << "[VANTO Viewer]\nMagnify=2\n";
  BenchViewer viewer;
  for (auto _ : state) {
    if (!viewer.LoadFile(kPhoto)) {
      state.SkipWithError("samples/PHOTO.VNT did not load");
      break;
    }
  }
}
BENCHMARK(BM_VoxiwLoadPhotoAtTwo)->Unit(benchmark::kMicrosecond);

// Xvfb on a display number of its own choosing (-displayfd), for as long as the benchmark
// runs, with a connection to it.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    std::string why;
    // The server's log goes into a directory of this run's own, removed again at the end.
    if (!server_.Start(logDir_.Dir(), why)) return;
    name_ = server_.Name();
    xcb_connection_t* connection = xcb_connect(name_.c_str(), nullptr);
    if (xcb_connection_has_error(connection) == 0) {
      connection_ = connection;
    } else {
      xcb_disconnect(connection);
    }
  }
  ~VirtualDisplay() {
    if (connection_ != nullptr) xcb_disconnect(connection_);
  }
  bool Ready() const { return connection_ != nullptr; }
  const std::string& Name() const { return name_; }

  // Whether a top-level window carries this title.
  bool HasWindowTitled(const std::string& title) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root), nullptr);
    if (tree == nullptr) return false;
    bool found = false;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
      xcb_get_property_reply_t* name =
          xcb_get_property_reply(connection_,
                                 xcb_get_property(connection_, 0, children[i], XCB_ATOM_WM_NAME,
                                                  XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                                 nullptr);
      if (name == nullptr) continue;
      const int length = xcb_get_property_value_length(name);
      found = std::string(static_cast<const char*>(xcb_get_property_value(name)),
                          static_cast<std::size_t>(length)) == title;
      std::free(name);
    }
    std::free(tree);
    return found;
  }

 private:
  vantotest::Sandbox logDir_;  // outlives the server that writes into it
  vantotest::VirtualDisplay server_;
  std::string name_;
  xcb_connection_t* connection_ = nullptr;
};

// From the start of the process to the title "photo.vnt", which the first paint of the
// picture sets just before it copies the bitmap.
void BM_VoxiwStartToFirstPaint(benchmark::State& state) {
  VirtualDisplay display;
  if (!display.Ready()) {
    state.SkipWithError("Xvfb could not be started");
    return;
  }
  const std::filesystem::path dir = PrepareSettings();
  std::ofstream(dir / "VOXIW.INI") << "[VANTO Viewer]\nMagnify=2\nAutoResize=No\n";
  const std::filesystem::path picture = dir / "photo.vnt";
  std::filesystem::copy_file(kPhoto, picture, std::filesystem::copy_options::overwrite_existing);
  const std::string program = std::string(VANTO_BIN_DIR) + "/voxiw";
  const std::map<std::string, std::optional<std::string>> environment = {
      {"DISPLAY", display.Name()}, {"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", std::nullopt}};

  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    vantotest::Background viewer;
    if (!viewer.Start(program, {picture.string()}, environment, dir / "voxiw.log")) {
      state.SkipWithError("voxiw could not be started");
      break;
    }
    bool painted = false;
    while (!painted && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
      painted = display.HasWindowTitled("photo.vnt");
      if (!painted) std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const auto end = std::chrono::steady_clock::now();
    viewer.Stop(SIGKILL, 5000);
    if (!painted) {
      state.SkipWithError("voxiw painted nothing within 10 s");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}
BENCHMARK(BM_VoxiwStartToFirstPaint)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
