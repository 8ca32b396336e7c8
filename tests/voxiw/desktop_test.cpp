// The voxiw program on a desktop as a user meets it: a virtual X server (Xvfb) with a real
// window manager (openbox), keys and wheels sent with xdotool, sizes read with xwininfo,
// the window's icon and pixels read from the X server. Skipped when a tool is missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/background.h"
#include "tests/support/process.h"
#include "tests/support/virtual_display.h"
#include "tests/support/vnt_encoder.h"
#include "tests/voxiw/voxiw_support.h"

namespace {

using vantotest::FindOnPath;
using vantotest::WaitFor;

// Xvfb on a display number of its own choosing (-displayfd), so that parallel runs never
// meet, with openbox managing its windows.
class Desktop {
 public:
  ~Desktop() {
    if (connection_ != nullptr) xcb_disconnect(connection_);
    windowManager_.Stop(SIGTERM, 5000);
    server_.Stop();
  }

  bool Start(const std::filesystem::path& dir, std::string& why) {
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xwininfo"}) {
      if (FindOnPath(tool).empty()) {
        why = std::string(tool) + " is not installed";
        return false;
      }
    }
    if (!server_.Start(dir, why, "1600x1200x24")) return false;
    display_ = server_.Name();
    connection_ = xcb_connect(display_.c_str(), nullptr);
    if (xcb_connection_has_error(connection_) != 0) {
      why = "cannot connect to " + display_;
      return false;
    }
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    tools_.SetEnv("DISPLAY", display_);
    if (!windowManager_.Start(FindOnPath("openbox"), {"--sm-disable"}, {{"DISPLAY", display_}},
                              dir / "openbox.log")) {
      why = "cannot start openbox";
      return false;
    }
    if (!WaitFor([&] { return !Cardinals(root_, "_NET_SUPPORTING_WM_CHECK").empty(); }, 10000)) {
      why = "openbox did not start: " + vantotest::ReadFile(dir / "openbox.log");
      return false;
    }
    return true;
  }

  const std::string& Display() const { return display_; }

  // A tool's standard output, run on this display.
  std::string Run(const std::vector<std::string>& args) const {
    return tools_.Run(FindOnPath(args[0]), {args.begin() + 1, args.end()}).out;
  }

  std::vector<std::uint32_t> Cardinals(xcb_window_t window, const char* atomName) const {
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, std::strlen(atomName), atomName), nullptr);
    if (atom == nullptr) return {};
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, window, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
        nullptr);
    free(atom);
    std::vector<std::uint32_t> values;
    if (reply != nullptr && reply->format == 32) {
      const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
      values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return values;
  }

  // The managed top-level windows.
  std::vector<std::uint32_t> ClientList() const { return Cardinals(root_, "_NET_CLIENT_LIST"); }

  // The pixels of a window, 0x00RRGGBB.
  std::vector<std::uint32_t> Pixels(xcb_window_t window, int width, int height) const {
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), ~0u),
        nullptr);
    std::vector<std::uint32_t> pixels;
    if (image != nullptr && xcb_get_image_data_length(image) >= width * height * 4) {
      const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
      pixels.assign(data, data + width * height);
      for (auto& pixel : pixels)
        pixel &= 0xFFFFFF;
    }
    free(image);
    return pixels;
  }

 private:
  vantotest::VirtualDisplay server_;
  vantotest::Background windowManager_;
  vantotest::Sandbox tools_;  // where the tools run
  std::string display_;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
};

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Geometry&) const = default;
};

// xwininfo's absolute position and size of a window.
Geometry WindowGeometry(const Desktop& desktop, std::uint32_t window) {
  const std::string info = desktop.Run({"xwininfo", "-id", std::to_string(window)});
  Geometry g;
  const auto field = [&](const std::string& label) {
    const std::size_t at = info.find(label);
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + label.size());
  };
  g.x = field("Absolute upper-left X:");
  g.y = field("Absolute upper-left Y:");
  g.width = field("Width:");
  g.height = field("Height:");
  return g;
}

// The children of a window, by xwininfo.
std::vector<std::uint32_t> Children(const Desktop& desktop, std::uint32_t window) {
  const std::string info = desktop.Run({"xwininfo", "-children", "-id", std::to_string(window)});
  std::vector<std::uint32_t> children;
  std::istringstream lines(info);
  std::string line;
  bool listing = false;
  while (std::getline(lines, line)) {
    if (line.find("child") != std::string::npos && line.find(':') != std::string::npos) {
      listing = true;
      continue;
    }
    if (!listing) continue;
    const std::size_t id = line.find("0x");
    if (id != std::string::npos) children.push_back(std::stoul(line.substr(id), nullptr, 16));
  }
  return children;
}

// Red: file x mod 32; green: file y mod 32; blue: x div 32 + 4 * (y div 32). Every pixel of
// a picture up to 128 x 256 tells where it came from.
vantotest::VntPicture CoordinatePicture(int width, int height) {
  vantotest::VntPicture picture = vantotest::FilledPicture(static_cast<std::uint16_t>(width),
                                                           static_cast<std::uint16_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto i = static_cast<std::size_t>(y * width + x);
      picture.red[i] = static_cast<std::uint8_t>(x % 32);
      picture.green[i] = static_cast<std::uint8_t>(y % 32);
      picture.blue[i] = static_cast<std::uint8_t>(x / 32 + 4 * (y / 32));
    }
  }
  return picture;
}

int FileX(std::uint32_t pixel) {
  return static_cast<int>((pixel >> 19 & 31) + 32 * ((pixel >> 3 & 31) % 4));
}
int FileY(std::uint32_t pixel) {
  return static_cast<int>((pixel >> 11 & 31) + 32 * ((pixel >> 3 & 31) / 4));
}

class DesktopTest : public voxiwtest::WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    std::string why;
    if (!desktop_.Start(dir_, why)) GTEST_SKIP() << why;
  }

  void TearDown() override {
    viewer_.Stop(SIGTERM, 5000);
    WindowsTest::TearDown();
  }

  // Starts voxiw and waits for its managed, mapped window with its client area.
  void StartViewer(const std::vector<std::string>& args) {
    ASSERT_TRUE(viewer_.Start(vantotest::ProgramPath("voxiw").string(), args,
                              {{"DISPLAY", desktop_.Display()},
                               {"WINDIR", windowsDir_.string()},
                               {"QT_QPA_PLATFORM", std::nullopt},
                               {"WAYLAND_DISPLAY", std::nullopt}},
                              dir_ / "voxiw.log"));
    ASSERT_TRUE(WaitFor(
        [&] {
          const auto windows = desktop_.ClientList();
          if (windows.size() != 1) return false;
          window_ = windows.front();
          const auto children = Children(desktop_, window_);
          if (children.size() != 1) return false;
          client_ = children.front();
          return true;
        },
        15000))
        << vantotest::ReadFile(dir_ / "voxiw.log");
  }

  void Key(const std::string& keys) {
    desktop_.Run({"xdotool", "windowactivate", "--sync", std::to_string(window_)});
    desktop_.Run({"xdotool", "key", "--clearmodifiers", keys});
  }

  // Opens a picture through Ctrl+O, typing its name in the dialog.
  void OpenTyped(const std::string& typed) {
    Key("ctrl+o");
    ASSERT_TRUE(WaitFor([&] { return desktop_.ClientList().size() == 2; }, 5000))
        << "no Open dialog";
    const std::uint32_t dialog = desktop_.ClientList().back();
    desktop_.Run({"xdotool", "windowactivate", "--sync", std::to_string(dialog)});
    desktop_.Run({"xdotool", "type", "--delay", "20", typed});
    desktop_.Run({"xdotool", "key", "Return"});
    ASSERT_TRUE(WaitFor([&] { return desktop_.ClientList().size() == 1; }, 5000))
        << "the Open dialog stayed";
  }

  Geometry Client() const { return WindowGeometry(desktop_, client_); }

  // The scroll position, from the client area's top-left pixels at magnification 4: the
  // file pixel there and where the next file pixel begins.
  std::optional<std::pair<int, int>> ScrollPosition() const {
    const std::vector<std::uint32_t> pixels = desktop_.Pixels(client_, 8, 8);
    if (pixels.size() != 64) return std::nullopt;
    const int fx = FileX(pixels[0]);
    const int fy = FileY(pixels[0]);
    int dx = 4;
    int dy = 4;
    for (int i = 1; i < 4; ++i) {
      if (dx == 4 && FileX(pixels[static_cast<std::size_t>(i)]) != fx) dx = i;
      if (dy == 4 && FileY(pixels[static_cast<std::size_t>(8 * i)]) != fy) dy = i;
    }
    return std::make_pair(4 * fx + (4 - dx) % 4, 4 * fy + (4 - dy) % 4);
  }

  Desktop desktop_;
  vantotest::Background viewer_;
  std::uint32_t window_ = 0;
  std::uint32_t client_ = 0;
};

// Fitted after Open, the client area is the magnified picture, also for pictures shorter
// than the menu bar; the name is typed in another letter case and without its extension.
TEST_F(DesktopTest, FittingIsExactForPicturesShorterThanTheMenu) {
  Write("pics/WIDE.VNT", vantotest::EncodeVnt(vantotest::FilledPicture(320, 16)));
  Write("pics/TINY.VNT", vantotest::EncodeVnt(vantotest::FilledPicture(2, 2)));
  WriteSettings("[VANTO Viewer]\nDirectory=" + (dir_ / "pics").string() + "/\n");
  StartViewer({});
  OpenTyped("wide");
  EXPECT_TRUE(WaitFor([&] { return Client().width == 320 && Client().height == 16; }, 5000))
      << Client().width << " x " << Client().height;
  OpenTyped("Tiny.vnt");
  EXPECT_TRUE(WaitFor([&] { return Client().width == 2 && Client().height == 2; }, 5000))
      << Client().width << " x " << Client().height;
}

// At X 4 a 640 x 400 picture would need 2560 x 1600: the window stops at the screen and
// End reaches the picture's last pixel.
TEST_F(DesktopTest, TheFitStopsAtTheScreenAndScrollingReachesTheRest) {
  vantotest::VntPicture big = vantotest::FilledPicture(640, 400);
  big.red.back() = big.green.back() = big.blue.back() = 31;
  Write("pics/BIG.VNT", vantotest::EncodeVnt(big));
  WriteSettings("[VANTO Viewer]\nMagnify=4\nDirectory=" + (dir_ / "pics").string() + "/\n");
  StartViewer({});
  OpenTyped("big");
  ASSERT_TRUE(WaitFor([&] { return Client().width > 1000; }, 5000)) << Client().width;
  const Geometry outer = WindowGeometry(desktop_, window_);
  EXPECT_LE(outer.width, 1600);
  EXPECT_LE(outer.height, 1200);
  EXPECT_LT(Client().width, 2560);
  EXPECT_LT(Client().height, 1600);
  Key("End");
  const Geometry client = Client();
  EXPECT_TRUE(WaitFor(
      [&] {
        const auto pixels = desktop_.Pixels(client_, client.width, client.height);
        return !pixels.empty() && pixels.back() == 0xF8F8F8 &&
               pixels[pixels.size() - 5] == 0;  // the last file pixel is 4 x 4
      },
      5000));
}

// The icon: the picture on screen while minimised, the program's own otherwise.
TEST_F(DesktopTest, ALoadAfterAMinimiseChangesTheIcon) {
  vantotest::VntPicture red = vantotest::FilledPicture(64, 64);
  std::fill(red.red.begin(), red.red.end(), 31);
  vantotest::VntPicture green = vantotest::FilledPicture(64, 64);
  std::fill(green.green.begin(), green.green.end(), 31);
  const std::string first = Write("pics/RED.VNT", vantotest::EncodeVnt(red)).string();
  Write("pics/GREEN.VNT", vantotest::EncodeVnt(green));
  WriteSettings("[VANTO Viewer]\nAutoResize=No\nDirectory=" + (dir_ / "pics").string() + "/\n");
  StartViewer({first});
  // The centre pixel of the icon's first image (width, height, then ARGB pixels): the
  // thumbnail shows the picture's colour there, the program's icon its cyan sea.
  const auto iconCentre = [&]() -> std::optional<std::uint32_t> {
    const auto values = desktop_.Cardinals(window_, "_NET_WM_ICON");
    if (values.size() < 2) return std::nullopt;
    const std::size_t width = values[0];
    const std::size_t height = values[1];
    if (values.size() < 2 + width * height) return std::nullopt;
    return values[2 + height / 2 * width + width / 2] & 0xFFFFFF;
  };
  const auto isThumbnail = [&](std::uint32_t colour) { return iconCentre() == colour; };
  const auto isOwn = [&] { return iconCentre() == 0x00FFFFu; };
  ASSERT_TRUE(WaitFor(isOwn, 5000));
  desktop_.Run({"xdotool", "windowminimize", "--sync", std::to_string(window_)});
  EXPECT_TRUE(WaitFor([&] { return isThumbnail(0xF80000); }, 5000));
  desktop_.Run({"xdotool", "windowactivate", "--sync", std::to_string(window_)});
  EXPECT_TRUE(WaitFor(isOwn, 5000));
  OpenTyped("green");
  EXPECT_TRUE(isOwn());
  desktop_.Run({"xdotool", "windowminimize", "--sync", std::to_string(window_)});
  EXPECT_TRUE(WaitFor([&] { return isThumbnail(0x00F800); }, 5000));
}

// Keys and wheels move the one scroll position, read back from the picture's own pixels.
TEST_F(DesktopTest, WheelAndKeysScrollThePicture) {
  const std::string picture =
      Write("pics/coords.vnt", vantotest::EncodeVnt(CoordinatePicture(128, 256))).string();
  WriteSettings("[VANTO Viewer]\nMagnify=4\n");
  StartViewer({picture});
  ASSERT_TRUE(WaitFor([&] { return ScrollPosition() == std::make_pair(0, 0); }, 5000));
  const Geometry client = Client();
  const int xRange = 512 - client.width;
  const int yRange = 1024 - client.height;
  const std::string clientId = std::to_string(client_);
  const auto wheel = [&](const char* button, const char* modifier) {
    desktop_.Run({"xdotool", "mousemove", "--window", clientId, "50", "50"});
    if (modifier != nullptr) desktop_.Run({"xdotool", "keydown", modifier});
    desktop_.Run({"xdotool", "click", button});
    if (modifier != nullptr) desktop_.Run({"xdotool", "keyup", modifier});
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    int x, y;
  };
  const std::vector<Step> steps = {
      {"Down", [&] { Key("Down"); }, 0, 16},
      {"wheel down", [&] { wheel("5", nullptr); }, 0, 56},
      {"Shift+wheel down", [&] { wheel("5", "shift"); }, 40, 56},
      {"wheel right", [&] { wheel("7", nullptr); }, 80, 56},
      {"Right", [&] { Key("Right"); }, 96, 56},
      {"wheel left", [&] { wheel("6", nullptr); }, 56, 56},
      {"Page Down", [&] { Key("Next"); }, 56, 56 + client.height},
      {"wheel up", [&] { wheel("4", nullptr); }, 56, 16 + client.height},
      {"End", [&] { Key("End"); }, xRange, yRange},
      {"Down at the end", [&] { Key("Down"); }, xRange, yRange},
      {"Page Up", [&] { Key("Prior"); }, xRange, yRange - client.height},
      {"Home", [&] { Key("Home"); }, 0, 0},
      {"Up at the top", [&] { Key("Up"); }, 0, 0},
  };
  for (const Step& step : steps) {
    step.act();
    const auto expected = std::make_pair(step.x, step.y);
    EXPECT_TRUE(WaitFor([&] { return ScrollPosition() == expected; }, 3000))
        << step.what << ": at " << (ScrollPosition() ? ScrollPosition()->first : -1) << ","
        << (ScrollPosition() ? ScrollPosition()->second : -1) << " instead of " << step.x << ","
        << step.y;
  }
}

// Preferences and Exit keep the settings file's mode, and a second name it has by a hard
// link keeps sharing it.
TEST_F(DesktopTest, PreferencesAndExitKeepTheSettingsFilesModeAndLinks) {
  WriteSettings("[VANTO Viewer]\nMagnify=2\n");
  ASSERT_EQ(chmod(SettingsPath().c_str(), 0644), 0);
  const std::filesystem::path second = dir_ / "voxiw-settings.ini";
  std::filesystem::create_hard_link(SettingsPath(), second);
  StartViewer({});
  // File > Preferences... by its mnemonics. On a loaded machine the menu may not be open yet
  // when "p" arrives; the menu is then closed and opened again.
  bool dialog = false;
  for (int attempt = 0; attempt < 3 && !dialog; ++attempt) {
    Key("alt+f");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    desktop_.Run({"xdotool", "key", "p"});
    dialog = WaitFor([&] { return desktop_.ClientList().size() == 2; }, 3000);
    if (!dialog) Key("Escape");
  }
  ASSERT_TRUE(dialog) << "no Preferences dialog";
  desktop_.Run(
      {"xdotool", "windowactivate", "--sync", std::to_string(desktop_.ClientList().back())});
  desktop_.Run({"xdotool", "key", "Return"});
  ASSERT_TRUE(WaitFor(
      [&] { return Read(SettingsPath()).find("AutoResize=Yes") != std::string::npos; }, 10000));
  struct stat info {};
  ASSERT_EQ(stat(SettingsPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  Key("ctrl+q");
  int code = -1;
  ASSERT_TRUE(WaitFor([&] { return viewer_.Ended(code); }, 10000));
  EXPECT_EQ(code, 0) << vantotest::ReadFile(dir_ / "voxiw.log");
  EXPECT_NE(Read(SettingsPath()).find("Directory="), std::string::npos);
  ASSERT_EQ(stat(SettingsPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  EXPECT_EQ(info.st_nlink, 2u);
  EXPECT_EQ(Read(second), Read(SettingsPath()));
}

}  // namespace
