// Real viewers from Debian that know nothing of the suite show a picture through the
// plug-ins: ristretto (GTK, GdkPixbuf) and qimgv (Qt 5), each on a virtual X server, the
// screen captured and searched for exactly vnt2png's pixels of the picture.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/plugins/places.h"
#include "tests/support/background.h"
#include "tests/support/installed_build.h"
#include "tests/support/ppm_file.h"
#include "tests/support/process.h"
#include "tests/support/virtual_display.h"

namespace {

namespace fs = std::filesystem;
using vantotest::FindOnPath;
using vantotest::ProcessResult;
using vantotest::Sandbox;

// The viewers' screens as import writes them, and the pictures.
using Rgb = vantotest::PpmImage;

// True when `picture` appears in `screen` pixel for pixel somewhere.
bool Shows(const Rgb& screen, const Rgb& picture) {
  if (picture.width == 0 || screen.width < picture.width || screen.height < picture.height) {
    return false;
  }
  const std::size_t row = static_cast<std::size_t>(picture.width) * 3;
  for (int y = 0; y + picture.height <= screen.height; ++y) {
    for (int x = 0; x + picture.width <= screen.width; ++x) {
      if (std::memcmp(screen.At(x, y), picture.At(0, 0), row) != 0) continue;
      bool all = true;
      for (int line = 1; all && line < picture.height; ++line)
        all = std::memcmp(screen.At(x, y + line), picture.At(0, line), row) == 0;
      if (all) return true;
    }
  }
  return false;
}

class PluginViewer : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef VANTO_SANITIZED
    GTEST_SKIP() << "viewers of the system cannot load plug-ins built with the sanitizers";
#endif
    if (FindOnPath("import").empty())
      GTEST_SKIP() << "no import for screenshots (Debian package imagemagick)";
    const ProcessResult install = vantotest::InstallBuild(sandbox_, Prefix());
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
    fs::create_directories(sandbox_.Dir() / "pictures");
    fs::create_directories(sandbox_.Dir() / "home");
    const fs::path photo = sandbox_.Dir() / "pictures/PHOTO.VNT";
    fs::copy_file(vantotest::SourcePath("samples/PHOTO.VNT"), photo);
    picture_ = photo;
  }

  fs::path Prefix() const {
    return sandbox_.Dir() / "prefix";
  }

  // vnt2png's pixels of the photograph, through a PPM that the tests' own tool writes.
  Rgb Expected() {
    const fs::path png = sandbox_.Dir() / "photo.png";
    const ProcessResult run =
        sandbox_.Run("vnt2png", {"-q", "--output", png.string(), picture_.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const ProcessResult ppm =
        sandbox_.Run(FindOnPath("convert"), {png.string(), "-depth", "8", "ppm:-"});
    EXPECT_EQ(ppm.exitCode, 0) << ppm.err;
    return vantotest::ParsePpm(ppm.out);
  }

  // Starts the viewer on the photograph and captures the screen until the picture shows,
  // at most 20 s. Returns "" when it showed, else what was seen.
  std::string ShowsPicture(const std::string& viewer,
                           std::map<std::string, std::optional<std::string>> env) {
    vantotest::VirtualDisplay display;
    if (std::string why; !display.Start(sandbox_.Dir(), why)) {
      skipped_ = why;
      return "";
    }
    const Rgb expected = Expected();
    if (expected.width == 0) return "no expected picture";
    env["DISPLAY"] = display.Name();
    env["HOME"] = (sandbox_.Dir() / "home").string();
    env["XDG_CONFIG_HOME"] = (sandbox_.Dir() / "home/.config").string();
    env["XDG_CACHE_HOME"] = (sandbox_.Dir() / "home/.cache").string();
    env["XDG_DATA_HOME"] = (sandbox_.Dir() / "home/.local/share").string();
    env["XDG_DATA_DIRS"] = (Prefix() / "share").string() + ":/usr/share";
    // A group of its own: the viewers start helpers of their own, which end with them.
    vantotest::Background shown;
    if (!shown.Start(viewer, {picture_.string()}, env, sandbox_.Dir() / "viewer.log",
                     {.ownProcessGroup = true})) {
      return "cannot start " + viewer;
    }
    Sandbox shots;
    shots.SetEnv("DISPLAY", display.Name());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string last = "never captured";
    while (std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      const fs::path file = shots.Dir() / "screen.ppm";
      const ProcessResult shot =
          shots.Run(FindOnPath("import"),
                    {"-display", display.Name(), "-window", "root", "-depth", "8", file.string()});
      const Rgb screen = vantotest::ParsePpm(vantotest::ReadFile(file));
      if (screen.width == 0) {
        last = "no screenshot: " + shot.err;
        continue;
      }
      if (Shows(screen, expected)) return "";
      last = "the screen does not show the picture's pixels";
      if (int code = 0; shown.Ended(code)) {
        return viewer + " ended: " + vantotest::ReadFile(sandbox_.Dir() / "viewer.log");
      }
    }
    return last + "; " + viewer + " said: " + vantotest::ReadFile(sandbox_.Dir() / "viewer.log");
  }

  Sandbox sandbox_;
  fs::path picture_;
  std::string skipped_;
};

TEST_F(PluginViewer, RistrettoShowsThePhotographThroughTheGdkPixbufLoader) {
  const std::string ristretto = FindOnPath("ristretto");
  if (ristretto.empty()) GTEST_SKIP() << "ristretto is not installed (Debian package ristretto)";
  if (std::string(VANTO_GDK_PIXBUF_MODULEDIR_RELATIVE).empty())
    GTEST_SKIP() << "the GdkPixbuf loader is not built (VANTO_GDKPIXBUF_LOADER)";
  // The cache that the install wrote for its prefix: the system's loaders and this one.
  const fs::path cache =
      (Prefix() / VANTO_GDK_PIXBUF_MODULEDIR_RELATIVE).parent_path() / "loaders.cache";
  ASSERT_NE(vantotest::ReadFile(cache).find("libpixbufloader-vnt.so"), std::string::npos);
  // ristretto 0.12 asks libmagic alone for a file's type: the suite's magic entry, as
  // installed, with the system's database behind it.
  const fs::path magic = Prefix() / "share/vanto/vanto.magic";
  ASSERT_TRUE(fs::exists(magic)) << magic;
  const std::string seen =
      ShowsPicture(ristretto, {{"GDK_PIXBUF_MODULE_FILE", cache.string()},
                               {"MAGIC", magic.string() + ":/usr/share/misc/magic"},
                               {"GDK_BACKEND", "x11"}});
  if (!skipped_.empty()) GTEST_SKIP() << skipped_;
  EXPECT_EQ(seen, "");
}

TEST_F(PluginViewer, QimgvShowsThePhotographThroughTheQt5Plugin) {
  const std::string qimgv = FindOnPath("qimgv");
  if (qimgv.empty()) GTEST_SKIP() << "qimgv is not installed (Debian package qimgv)";
  if (std::string(VANTO_QT5_PLUGINS).empty())
    GTEST_SKIP() << "the Qt 5 plug-in is not built (VANTO_QT5_IMAGE_PLUGIN)";
  const std::string seen = ShowsPicture(
      qimgv,
      {{"QT_PLUGIN_PATH", (Prefix() / VANTO_QT5_PLUGINS).string()}, {"QT_QPA_PLATFORM", "xcb"}});
  if (!skipped_.empty()) GTEST_SKIP() << skipped_;
  EXPECT_EQ(seen, "");
}

}  // namespace
