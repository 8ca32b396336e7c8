// Real viewers from Debian that know nothing of the suite show a picture through the
// plug-ins: ristretto (GTK, GdkPixbuf) and qimgv (Qt 5), each on a virtual X server, the
// screen captured and searched for exactly vnt2png's pixels of the picture.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/process.h"

#ifndef VANTO_GDK_PIXBUF_MODULEDIR_RELATIVE
#define VANTO_GDK_PIXBUF_MODULEDIR_RELATIVE ""
#define VANTO_GDK_PIXBUF_QUERY_LOADERS ""
#endif
#ifndef VANTO_QT5_PLUGINS
#define VANTO_QT5_PLUGINS ""
#endif

extern char** environ;

namespace {

namespace fs = std::filesystem;
using vantotest::FindOnPath;
using vantotest::ProcessResult;
using vantotest::Sandbox;

// A binary PPM: the viewers' screens (import) and the pictures (the GdkPixbuf client).
struct Rgb {
  int width = 0, height = 0;
  std::string pixels;
  const char* At(int x, int y) const {
    return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3;
  }
};

Rgb ReadPpm(const std::string& bytes) {
  std::istringstream in(bytes);
  std::string magic;
  int maximum = 0;
  Rgb rgb;
  in >> magic >> rgb.width >> rgb.height >> maximum;
  in.get();
  if (magic != "P6" || maximum != 255 || !in) return {};
  rgb.pixels = bytes.substr(static_cast<std::size_t>(in.tellg()));
  if (rgb.pixels.size() != static_cast<std::size_t>(rgb.width) * rgb.height * 3) return {};
  return rgb;
}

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

// A program started in the background with extra environment, ended with the object.
class Background {
 public:
  Background(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
             const fs::path& log, int keepFd = -1) {
    std::map<std::string, std::string> all;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry(*e);
      const auto eq = entry.find('=');
      if (eq != std::string::npos) all[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : env)
      all[name] = value;
    std::vector<std::string> envText;
    for (const auto& [name, value] : all)
      envText.push_back(name + "=" + value);
    std::vector<char*> argv, envp;
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    for (std::string& text : envText)
      envp.push_back(text.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (keepFd >= 0) posix_spawn_file_actions_adddup2(&actions, keepFd, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) {
      pid_ = -1;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Background() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    for (int i = 0; i < 50; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  bool Started() const { return pid_ > 0; }
  bool Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = -1;
};

// Xvfb on a display of its own choosing, told back through -displayfd.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const fs::path& dir) {
    const std::string xvfb = FindOnPath("Xvfb");
    if (xvfb.empty()) {
      why_ = "Xvfb is not installed (Debian package xvfb)";
      return;
    }
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
      why_ = "no pipe";
      return;
    }
    server_ = std::make_unique<Background>(
        std::vector<std::string>{xvfb, "-displayfd", "3", "-screen", "0", "1024x768x24",
                                 "-nolisten", "tcp"},
        std::map<std::string, std::string>{}, dir / "xvfb.log", pipeFds[1]);
    close(pipeFds[1]);
    std::string number;
    pollfd wait{pipeFds[0], POLLIN, 0};
    char c;
    while (poll(&wait, 1, 10000) > 0 && read(pipeFds[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(pipeFds[0]);
    if (number.empty()) {
      why_ = "Xvfb did not start: " + vantotest::ReadFile(dir / "xvfb.log");
      server_.reset();
      return;
    }
    name_ = ":" + number;
  }
  const std::string& Name() const { return name_; }
  const std::string& Why() const { return why_; }

 private:
  std::unique_ptr<Background> server_;
  std::string name_, why_;
};

class PluginViewer : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef VANTO_SANITIZED
    GTEST_SKIP() << "viewers of the system cannot load plug-ins built with the sanitizers";
#endif
    if (FindOnPath("import").empty())
      GTEST_SKIP() << "no import for screenshots (Debian package imagemagick)";
    const ProcessResult install =
        sandbox_.Run(VANTO_CMAKE_COMMAND,
                     {"--install", VANTO_BUILD_DIR, "--prefix", Prefix().string()}, "", 60000);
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
    return ReadPpm(ppm.out);
  }

  // Starts the viewer on the photograph and captures the screen until the picture shows,
  // at most 20 s. Returns "" when it showed, else what was seen.
  std::string ShowsPicture(const std::string& viewer, std::map<std::string, std::string> env) {
    const VirtualDisplay display(sandbox_.Dir());
    if (display.Name().empty()) {
      skipped_ = display.Why();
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
    const Background shown({viewer, picture_.string()}, env, sandbox_.Dir() / "viewer.log");
    if (!shown.Started()) return "cannot start " + viewer;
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
      const Rgb screen = ReadPpm(vantotest::ReadFile(file));
      if (screen.width == 0) {
        last = "no screenshot: " + shot.err;
        continue;
      }
      if (Shows(screen, expected)) return "";
      last = "the screen does not show the picture's pixels";
      if (!shown.Running()) {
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
