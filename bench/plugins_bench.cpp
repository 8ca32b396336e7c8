// The image loader plug-ins as their clients load pictures: the bundled 320 x 200
// photograph through the GdkPixbuf loader module and through the Qt 6 image plug-in, each
// beside the same library loading vnt2png's PNG of the same picture, whole files and (for
// GdkPixbuf) fed in 64 KiB pieces as viewers do. The plug-ins are the built ones, found as
// any program finds them: a loaders cache made by gdk-pixbuf-query-loaders, QT_PLUGIN_PATH.
#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;

// Both the benchmarks and Setup's constructor use this path. Setup is built on demand from a
// running benchmark, so the string is initialised by then.
const std::string kPhoto = std::string(VANTO_SOURCE_DIR) + "/samples/PHOTO.VNT";

// A directory with the loaders cache, the MIME type and vnt2png's PNG of the photograph,
// set up before GdkPixbuf and Qt read their environment.
struct Setup {
  vantotest::Sandbox sandbox;
  // Members are initialised in declaration order, so sandbox has to stay above dir.
  fs::path dir = sandbox.Dir();
  std::string png;
  // Turns true only after the last of the three tools has succeeded. The benchmarks test it before
  // they load anything.
  bool ready = false;

  // Each step runs only if the one before it succeeded: the MIME database, then the loaders cache,
  // then the PNG. A failure throws nothing from these checks and just leaves ready false; the
  // environment is set either way.
  Setup() {
    fs::create_directories(dir / "mime/packages");
    fs::copy_file(std::string(VANTO_SOURCE_DIR) + "/desktop/vanto.xml",
                  dir / "mime/packages/vanto.xml", fs::copy_options::overwrite_existing);
    const fs::path cache = dir / "loaders.cache";
    png = (dir / "photo.png").string();
    const std::string updateMime = vantotest::FindOnPath("update-mime-database");
    if (!updateMime.empty() && sandbox.Run(updateMime, {(dir / "mime").string()}).exitCode == 0) {
      // The query tool prints the cache for the module it is given on its standard output, which
      // is saved below under the same name that cache holds.
      const vantotest::ProcessResult query =
          sandbox.Run(VANTO_GDK_PIXBUF_QUERY_LOADERS, {VANTO_GDK_PIXBUF_MODULE});
      if (query.exitCode == 0) {
        sandbox.Write("loaders.cache", query.out);
        ready =
            sandbox.Run(std::string(VANTO_BIN_DIR) + "/vnt2png", {"-q", "--output", png, kPhoto})
                .exitCode == 0;
      }
    }
    setenv("GDK_PIXBUF_MODULE_FILE", cache.c_str(), 1);
    // The sandbox comes first so that its MIME type is found; /usr/share stays in the list so that
    // the system's own types, PNG among them, are still known.
    setenv("XDG_DATA_DIRS", (dir.string() + ":/usr/share").c_str(), 1);
    setenv("QT_PLUGIN_PATH", VANTO_QT6_PLUGINS, 1);
  }
};

// The static is built on the first call and kept for the whole run. Callers must come through here
// before their first GdkPixbuf or Qt call, or the library may already have looked at the old
// environment.
Setup& TheSetup() {
  static Setup setup;
  return setup;
}

std::vector<guchar> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Every pass opens, recognises, decodes and frees the picture, so file access is part of the time,
// unlike in GdkPixbufPieces.
void GdkPixbufWhole(benchmark::State& state, const std::string& path) {
  if (!TheSetup().ready) {
    state.SkipWithError("set-up failed (update-mime-database, gdk-pixbuf-query-loaders, vnt2png)");
    return;
  }
  for (auto _ : state) {
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (pixbuf == nullptr) {
      // The message belongs to the error, so it has to be handed over before the error is freed.
      state.SkipWithError(error->message);
      g_error_free(error);
      break;
    }
    benchmark::DoNotOptimize(gdk_pixbuf_read_pixels(pixbuf));
    g_object_unref(pixbuf);
  }
}

// The file is read once before the loop, so only the loader's work on bytes in memory is timed.
void GdkPixbufPieces(benchmark::State& state, const std::string& path) {
  if (!TheSetup().ready) {
    state.SkipWithError("set-up failed");
    return;
  }
  const std::vector<guchar> bytes = FileBytes(path);
  const std::size_t piece = 64 * 1024;
  for (auto _ : state) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    bool ok = true;
    // The last piece is whatever remains: 150000 bytes would go as 65536, 65536 and 18928. A
    // refused piece ends the loop through ok.
    for (std::size_t at = 0; ok && at < bytes.size(); at += piece) {
      ok = gdk_pixbuf_loader_write(loader, bytes.data() + at, std::min(piece, bytes.size() - at),
                                   nullptr);
    }
    // The close stands left of && so that it runs even after a failed write. Its own result counts
    // as well, because a truncated picture may only be noticed at the end of the data.
    ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
    if (!ok) {
      state.SkipWithError("the loader refused the picture");
      g_object_unref(loader);
      break;
    }
    // The pixbuf is borrowed from the loader, so it is used before the loader is released and gets
    // no unref of its own.
    benchmark::DoNotOptimize(gdk_pixbuf_read_pixels(gdk_pixbuf_loader_get_pixbuf(loader)));
    g_object_unref(loader);
  }
}

void BM_GdkPixbufFileVnt(benchmark::State& state) {
  GdkPixbufWhole(state, kPhoto);
}
void BM_GdkPixbufFilePng(benchmark::State& state) {
  GdkPixbufWhole(state, TheSetup().png);
}
void BM_GdkPixbufPiecesVnt(benchmark::State& state) {
  GdkPixbufPieces(state, kPhoto);
}
void BM_GdkPixbufPiecesPng(benchmark::State& state) {
  GdkPixbufPieces(state, TheSetup().png);
}

// The set-up check comes before the application object is made, so QT_PLUGIN_PATH is in place when
// Qt looks for plug-ins.
void QtRead(benchmark::State& state, const std::string& path) {
  if (!TheSetup().ready) {
    state.SkipWithError("set-up failed");
    return;
  }
  // QCoreApplication keeps referring to argc and argv, so they must live as long as it does. All
  // four are static because a process may have only one application object, and this function runs
  // for several benchmarks.
  static int argc = 1;
  static char name[] = "plugins_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication application(argc, argv);
  for (auto _ : state) {
    // A new reader each pass makes Qt choose the image handler again, as a program opening a file
    // would.
    QImageReader reader(QString::fromStdString(path));
    const QImage image = reader.read();
    if (image.isNull()) {
      state.SkipWithError(reader.errorString().toStdString().c_str());
      break;
    }
    benchmark::DoNotOptimize(image.constBits());
  }
}

void BM_QtReadVnt(benchmark::State& state) {
  QtRead(state, kPhoto);
}
void BM_QtReadPng(benchmark::State& state) {
  QtRead(state, TheSetup().png);
}

// These lines only register the functions. The set-up waits until one of them runs, so it works
// whichever of them a filter selects.
BENCHMARK(BM_GdkPixbufFileVnt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GdkPixbufFilePng)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GdkPixbufPiecesVnt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GdkPixbufPiecesPng)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QtReadVnt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QtReadPng)->Unit(benchmark::kMicrosecond);

}  // namespace
