// The screen monitor: its command line, the check whether a monitor runs, and, under a
// virtual X server, the window itself (the display page pixel for pixel in the palette's
// colours, changes followed live) and its start from a program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/frame.h"
#include "platform/machine/machine_file.h"
#include "platform/machine/machine_state.h"
#include "platform/machine/monitor_launch.h"
#include "tests/support/background.h"
#include "tests/support/environment_guard.h"
#include "tests/support/host_status.h"
#include "tests/support/png_file.h"
#include "tests/support/process.h"
#include "tests/support/screen_files.h"
#include "tests/support/virtual_display.h"
#include "tools/pc98/png_screen.h"

namespace {

using vantotest::FindOnPath;
using vantotest::ProcessResult;
using vantotest::Sandbox;
using Clock = std::chrono::steady_clock;

std::int32_t MonitorPid(pc98::MachineState& state) {
  return std::atomic_ref<std::int32_t>(state.monitorPid).load();
}

using vantotest::Background;
using vantotest::WaitFor;

// Why the tests of the monitor program skip in a build without the desktop programs.
constexpr const char* kNoDesktopBuild = "pc98-monitor is not built (VANTO_BUILD_DESKTOP=OFF)";

// Xvfb of the test support; the monitor's tests skip in a build without the monitor.
class VirtualDisplay : public vantotest::VirtualDisplay {
 public:
  bool Start(const std::filesystem::path& dir, std::string& why,
             const std::string& screen = "1024x768x24") {
    if (!VANTO_DESKTOP_BUILT) {
      why = kNoDesktopBuild;
      return false;
    }
    return vantotest::VirtualDisplay::Start(dir, why, screen);
  }
};

// An X screen as captured by ImageMagick's import, 8 bits per sample.
struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  pc98::Rgb8 At(int x, int y) const {
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
  }
};

bool ParsePpm(const std::string& bytes, Screenshot& shot) {
  std::size_t at = 0;
  std::vector<long> fields;  // width, height, maximum
  if (bytes.compare(0, 2, "P6") != 0) return false;
  at = 2;
  while (fields.size() < 3 && at < bytes.size()) {
    const char c = bytes[at];
    if (c == '#') {
      at = bytes.find('\n', at);
      if (at == std::string::npos) return false;
    } else if (c >= '0' && c <= '9') {
      long value = 0;
      while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') {
        value = value * 10 + (bytes[at++] - '0');
      }
      fields.push_back(value);
      continue;
    }
    ++at;
  }
  ++at;  // the one white space character after the maximum
  if (fields.size() != 3 || fields[2] != 255 || at > bytes.size()) return false;
  shot.width = static_cast<int>(fields[0]);
  shot.height = static_cast<int>(fields[1]);
  const std::size_t size = static_cast<std::size_t>(shot.width) * shot.height * 3;
  if (bytes.size() - at < size) return false;
  shot.rgb.assign(bytes.begin() + static_cast<long>(at),
                  bytes.begin() + static_cast<long>(at + size));
  return true;
}

bool TakeScreenshot(const Sandbox& sandbox, const std::string& display, Screenshot& shot) {
  const std::filesystem::path out = sandbox.Dir() / "shot.ppm";
  const ProcessResult run =
      sandbox.Run(FindOnPath("import"),
                  {"-display", display, "-window", "root", "-depth", "8", out.string()}, "", 10000);
  return run.exitCode == 0 && ParsePpm(vantotest::ReadFile(out), shot);
}

// What the monitor must show: the colour of every screen pixel.
struct Expected {
  std::vector<pc98::Rgb8> pixels = std::vector<pc98::Rgb8>(pc98::IndexedFrame::kPixels);
  pc98::Rgb8 At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * pc98::kScreenWidth + x];
  }
};

Expected FromFrame(const pc98::IndexedFrame& frame, const pc98::Rgb8Palette& palette) {
  Expected expected;
  for (int y = 0; y < pc98::kScreenHeight; ++y) {
    for (int x = 0; x < pc98::kScreenWidth; ++x)
      expected.pixels[static_cast<std::size_t>(y) * pc98::kScreenWidth + x] =
          palette[frame.At(x, y) & 15];
  }
  return expected;
}

Expected ExpectedScreen(const pc98::MachineState& state) {
  pc98::IndexedFrame frame;
  pc98::ReadPage(state.pages[state.displayPage], frame);
  return FromFrame(frame, pc98::PaletteToRgb8(state.palette));
}

// The colours of a 640x400 PNG, through its palette when it has one.
bool ReadPngColours(const std::filesystem::path& path, Expected& expected) {
  const vantotest::PngFile png = vantotest::ReadPng(path);
  if (!png.error.empty() || png.width != pc98::kScreenWidth || png.height != pc98::kScreenHeight ||
      png.bitDepth != 8) {
    return false;
  }
  for (int y = 0; y < pc98::kScreenHeight; ++y) {
    for (int x = 0; x < pc98::kScreenWidth; ++x) {
      const png_color colour = png.Colour(x, y);
      expected.pixels[static_cast<std::size_t>(y) * pc98::kScreenWidth + x] = {
          colour.red, colour.green, colour.blue};
    }
  }
  return true;
}

// Waits up to `timeoutMs` until `pid` is a zombie: ended and not yet reaped.
bool BecomesZombie(pid_t pid, int timeoutMs) {
  return WaitFor(
      [&] {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        std::getline(stat, text);
        return text.find(") Z") != std::string::npos;
      },
      timeoutMs);
}

// Screen pixels whose colour differs in `shot`, the picture's top left corner at (left, top);
// `first` describes the first of them.
long Mismatches(const Screenshot& shot, int left, int top, const Expected& expected,
                std::string& first) {
  long count = 0;
  for (int y = 0; y < pc98::kScreenHeight; ++y) {
    for (int x = 0; x < pc98::kScreenWidth; ++x) {
      const pc98::Rgb8 seen = shot.At(left + x, top + y);
      const pc98::Rgb8 want = expected.At(x, y);
      if (seen == want) continue;
      if (count++ == 0) {
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                std::to_string(seen.red) + "/" + std::to_string(seen.green) + "/" +
                std::to_string(seen.blue) + ", not " + std::to_string(want.red) + "/" +
                std::to_string(want.green) + "/" + std::to_string(want.blue);
      }
    }
  }
  return count;
}

// Where the picture lies in `shot`: the place whose corners and then every pixel match.
bool FindPicture(const Screenshot& shot, const Expected& expected, int& left, int& top) {
  for (int y = 0; y + pc98::kScreenHeight <= shot.height; ++y) {
    for (int x = 0; x + pc98::kScreenWidth <= shot.width; ++x) {
      const int right = pc98::kScreenWidth - 1, bottom = pc98::kScreenHeight - 1;
      if (shot.At(x, y) != expected.At(0, 0) || shot.At(x + right, y) != expected.At(right, 0) ||
          shot.At(x, y + bottom) != expected.At(0, bottom) ||
          shot.At(x + right, y + bottom) != expected.At(right, bottom)) {
        continue;
      }
      std::string first;
      if (Mismatches(shot, x, y, expected, first) == 0) {
        left = x;
        top = y;
        return true;
      }
    }
  }
  return false;
}

// Colour indices that change within a plane byte, so that the bit order shows.
int Pattern(int x, int y) {
  return (x / 5 + y / 25) % 16;
}

std::map<std::string, std::optional<std::string>> MonitorEnv(const std::string& display) {
  return {{"DISPLAY", display},
          {"WAYLAND_DISPLAY", std::nullopt},
          {"QT_QPA_PLATFORM", std::nullopt},
          {"QT_SCALE_FACTOR", std::nullopt},
          {"QT_SCREEN_SCALE_FACTORS", std::nullopt},
          {"QT_ENABLE_HIGHDPI_SCALING", std::nullopt},
          {"VANTO_MONITOR", "off"}};
}

TEST(MonitorRunning, OnlyALiveProcessWithAFreshBeatCounts) {
  auto state = std::make_unique<pc98::MachineState>();
  pc98::PowerOn(*state);
  EXPECT_FALSE(pc98::MonitorRunning(*state)) << "monitorPid 0: no monitor";
  state->monitorPid = getpid();
  state->monitorBeatMs = pc98::MonotonicMs();
  EXPECT_TRUE(pc98::MonitorRunning(*state)) << "this process exists and beats";
  // A pid that lives on in another process (the monitor killed, its pid given again) has no
  // fresh beat.
  state->monitorBeatMs = pc98::MonotonicMs() - pc98::kMonitorBeatStaleMs - 100;
  EXPECT_FALSE(pc98::MonitorRunning(*state)) << "a beat that stands still is no monitor";
  state->monitorBeatMs = 0;
  EXPECT_FALSE(pc98::MonitorRunning(*state)) << "a monitor that never beat";
  state->monitorBeatMs = pc98::MonotonicMs();
  state->monitorPid = 0x7FFFFFFF;  // above the largest pid Linux hands out (2^22)
  EXPECT_FALSE(pc98::MonitorRunning(*state));
  state->monitorPid = -1;  // kill(-1, 0) would ask about every process
  EXPECT_FALSE(pc98::MonitorRunning(*state));

  // A monitor killed with SIGKILL and not yet reaped is a zombie: its pid exists, its beat
  // may still be fresh, and yet it is gone.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  ASSERT_TRUE(BecomesZombie(child, 5000));
  state->monitorPid = child;
  state->monitorBeatMs = pc98::MonotonicMs();
  EXPECT_FALSE(pc98::MonitorRunning(*state)) << "a zombie is no monitor";
  waitpid(child, nullptr, 0);
}

// CLOCK_MONOTONIC starts again at boot, and the machine file outlives a reboot: a beat from
// before it may lie far ahead of the clock, under a pid that now is some other process.
TEST(MonitorRunning, ABeatFarAheadOfTheClockIsFromBeforeAReboot) {
  Sandbox sandbox;
  {
    pc98::MachineFile machine;
    ASSERT_TRUE(vantotest::Succeeded(machine.Open(sandbox.MachinePath().string())));
    machine.State().monitorPid = getpid();
    machine.State().monitorBeatMs = pc98::MonotonicMs() + 3600 * 1000;
    EXPECT_FALSE(pc98::MonitorRunning(machine.State()));
  }
  // A monitor takes such a machine instead of refusing it as held.
  if (!VANTO_DESKTOP_BUILT) return;
  Background monitor;
  const std::filesystem::path log = sandbox.Dir() / "monitor.log";
  ASSERT_TRUE(monitor.Start(vantotest::ProgramPath("pc98-monitor").string(),
                            {"--machine", sandbox.MachinePath().string()},
                            {{"QT_QPA_PLATFORM", "offscreen"}, {"VANTO_MONITOR", "off"}}, log));
  pc98::MachineFile machine;
  ASSERT_TRUE(vantotest::Succeeded(machine.Open(sandbox.MachinePath().string())));
  int code = 0;
  EXPECT_TRUE(WaitFor(
      [&] { return MonitorPid(machine.State()) == monitor.Pid() || monitor.Ended(code); }, 10000));
  EXPECT_EQ(MonitorPid(machine.State()), monitor.Pid()) << vantotest::ReadFile(log);
  EXPECT_TRUE(pc98::MonitorRunning(machine.State()));
  EXPECT_EQ(monitor.Stop(SIGTERM, 5000), 0);
}

TEST(MonitorProgram, CommandLineAndRefusals) {
  if (!VANTO_DESKTOP_BUILT) GTEST_SKIP() << kNoDesktopBuild;
  Sandbox sandbox;
  const ProcessResult help = sandbox.Run("pc98-monitor", {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--machine"), std::string::npos) << help.out;

  const ProcessResult unknown = sandbox.Run("pc98-monitor", {"--bogus"});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_NE(unknown.err.find("--bogus"), std::string::npos) << unknown.err;
  EXPECT_NE(unknown.err.find("Usage"), std::string::npos) << unknown.err;

  const std::string foreign(1000, 'x');
  const std::filesystem::path path = sandbox.Write("foreign.bin", foreign);
  const ProcessResult refused = sandbox.Run("pc98-monitor", {"--machine", path.string()});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
  EXPECT_NE(refused.err.find("not a machine file"), std::string::npos) << refused.err;
  EXPECT_EQ(vantotest::ReadFile(path), foreign) << "a foreign file is never overwritten";

  // The sandbox runs programs without a desktop display.
  sandbox.UnsetEnv("QT_QPA_PLATFORM");
  const ProcessResult headless = sandbox.Run("pc98-monitor", {});
  EXPECT_EQ(headless.exitCode, 1);
  EXPECT_EQ(std::count(headless.err.begin(), headless.err.end(), '\n'), 1) << headless.err;
  pc98::MachineFile machine;
  ASSERT_TRUE(vantotest::Succeeded(machine.Open(sandbox.MachinePath().string())));
  EXPECT_EQ(MonitorPid(machine.State()), 0) << "a monitor without a window holds no machine";
}

// shot --with-text of - writes the picture to standard output: the same pixels as a named
// file, and no file named "-" anywhere.
TEST(MonitorShot, WithTextToStandardOutputIsTheNamedFilesPicture) {
  if (!VANTO_DESKTOP_BUILT) GTEST_SKIP() << kNoDesktopBuild;
  Sandbox sandbox;
  {
    pc98::MachineFile machine;
    ASSERT_TRUE(vantotest::Succeeded(machine.Open(sandbox.MachinePath().string())));
    pc98::MachineState& state = machine.State();
    pc98::IndexedFrame frame;
    for (int y = 0; y < pc98::kScreenHeight; ++y) {
      for (int x = 0; x < pc98::kScreenWidth; ++x)
        frame.At(x, y) = static_cast<std::uint8_t>(Pattern(x, y));
    }
    pc98::WritePage(state.pages[0], frame);
    state.graphicsOn = 1;
    const std::string words = "VANTO 1992";
    for (std::size_t i = 0; i < words.size(); ++i)
      state.text.cells[pc98::kTextColumns * 3 + 5 + i].code = static_cast<std::uint8_t>(words[i]);
    state.generation = state.generation + 1;
  }
  const ProcessResult named = sandbox.Run("pc98", {"shot", "--with-text", "named.png"});
  ASSERT_EQ(named.exitCode, 0) << named.err;
  EXPECT_EQ(named.out, "named.png\n");
  const ProcessResult piped = sandbox.Run("pc98", {"shot", "--with-text", "-"});
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(piped.out.substr(0, 8), "\x89PNG\r\n\x1a\n") << "standard output is the PNG alone";
  EXPECT_FALSE(std::filesystem::exists(sandbox.Dir() / "-"));
  Expected fromFile, fromPipe;
  ASSERT_TRUE(ReadPngColours(sandbox.Dir() / "named.png", fromFile));
  ASSERT_TRUE(ReadPngColours(sandbox.Write("piped.png", piped.out), fromPipe));
  EXPECT_TRUE(fromFile.pixels == fromPipe.pixels);
}

TEST(MonitorWindow, ShowsTheDisplayPageLiveAndReleasesTheMachine) {
  Sandbox sandbox;
  VirtualDisplay display;
  std::string why;
  if (!display.Start(sandbox.Dir(), why)) GTEST_SKIP() << why;
  if (FindOnPath("import").empty()) GTEST_SKIP() << "ImageMagick's import is not installed";

  pc98::MachineFile machine;
  ASSERT_TRUE(vantotest::Succeeded(machine.Open(sandbox.MachinePath().string())));
  pc98::MachineState& state = machine.State();
  // The pattern on page 1, shown; page 0 all index 5, so that showing it would be seen.
  pc98::IndexedFrame frame;
  for (int y = 0; y < pc98::kScreenHeight; ++y) {
    for (int x = 0; x < pc98::kScreenWidth; ++x)
      frame.At(x, y) = 5;
  }
  pc98::WritePage(state.pages[0], frame);
  for (int y = 0; y < pc98::kScreenHeight; ++y) {
    for (int x = 0; x < pc98::kScreenWidth; ++x) {
      frame.At(x, y) = static_cast<std::uint8_t>(Pattern(x, y));
    }
  }
  pc98::WritePage(state.pages[1], frame);
  for (int index = 0; index < pc98::kPaletteEntries; ++index) {
    // Sixteen different colours: the red levels alone differ.
    state.palette[index] = {static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(15 - index),
                            static_cast<std::uint8_t>((index * 7 + 3) % 16)};
  }
  state.displayPage = 1;
  state.graphicsOn = 1;
  state.generation = state.generation + 1;

  Background monitor;
  const std::filesystem::path log = sandbox.Dir() / "monitor.log";
  ASSERT_TRUE(monitor.Start(vantotest::ProgramPath("pc98-monitor").string(),
                            {"--machine", sandbox.MachinePath().string()},
                            MonitorEnv(display.Name()), log));
  int code = 0;
  ASSERT_TRUE(WaitFor([&] { return MonitorPid(state) != 0 || monitor.Ended(code); }, 10000))
      << vantotest::ReadFile(log);
  ASSERT_EQ(MonitorPid(state), monitor.Pid()) << vantotest::ReadFile(log);

  Expected expected = ExpectedScreen(state);
  Screenshot shot;
  int left = 0, top = 0;
  const bool found = WaitFor(
      [&] {
        return TakeScreenshot(sandbox, display.Name(), shot) &&
               FindPicture(shot, expected, left, top);
      },
      10000);
  ASSERT_TRUE(found) << "no 640x400 area of the X screen shows the display page in its colours; "
                     << vantotest::ReadFile(log);

  // The screen as it is now shows on the monitor soon, or `what` is reported as not followed.
  const auto expectFollowed = [&](const char* what) {
    const Expected now = ExpectedScreen(state);
    long mismatches = 0;
    std::string first;
    const bool followed = WaitFor(
        [&] {
          if (!TakeScreenshot(sandbox, display.Name(), shot)) return false;
          mismatches = Mismatches(shot, left, top, now, first);
          return mismatches == 0;
        },
        5000);
    EXPECT_TRUE(followed) << what << ": " << mismatches << " pixels differ, first " << first;
  };
  // Each change alone, and the generation left as it is: the monitor compares the machine
  // itself, so a program that forgets to advance the generation is still shown.
  for (int y = 100; y < 200; ++y) {
    for (int x = 203; x < 301; ++x)
      frame.At(x, y) = 9;
  }
  pc98::WritePage(state.pages[1], frame);
  expectFollowed("a block of pixels");
  state.palette[3] = {15, 0, 15};
  expectFollowed("palette entry 3");

  EXPECT_EQ(monitor.Stop(SIGTERM, 5000), 0) << vantotest::ReadFile(log);
  EXPECT_EQ(MonitorPid(state), 0) << "the monitor releases the machine when it ends";
}

using vantotest::EnvironmentGuard;

TEST(MonitorLaunch, StartsOneMonitorInTheBackground) {
  Sandbox sandbox;
  VirtualDisplay display;
  std::string why;
  if (!display.Start(sandbox.Dir(), why)) GTEST_SKIP() << why;

  pc98::MachineFile machine;
  ASSERT_TRUE(vantotest::Succeeded(machine.Open(sandbox.MachinePath().string())));
  pc98::MachineState& state = machine.State();

  EnvironmentGuard env;
  for (const auto& [name, value] : MonitorEnv(display.Name()))
    env.Set(name, value);
  // The test program is not beside the monitor, so the monitor is found on the PATH.
  const char* path = std::getenv("PATH");
  env.Set("PATH", vantotest::ProgramPath("").string() + ":" + (path != nullptr ? path : ""));
  EXPECT_FALSE(pc98::StartMonitorIfWanted(state, sandbox.MachinePath().string()));
  EXPECT_EQ(MonitorPid(state), 0) << "VANTO_MONITOR=off starts none";

  env.Set("VANTO_MONITOR", std::nullopt);
  // A pipe as a program's printer FIFO might be: inherited by children unless closed.
  int fifo[2];
  ASSERT_EQ(pipe(fifo), 0);
  const bool started = pc98::StartMonitorIfWanted(state, sandbox.MachinePath().string());
  close(fifo[1]);
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (pid > 0 && kill(pid, SIGKILL) == 0) waitpid(pid, nullptr, 0);
    }
  } reaper{MonitorPid(state)};
  ASSERT_TRUE(started);
  const pid_t monitor = MonitorPid(state);
  ASSERT_GT(monitor, 0);
  fcntl(fifo[0], F_SETFL, O_NONBLOCK);
  char byte = 0;
  EXPECT_EQ(read(fifo[0], &byte, 1), 0) << "the monitor keeps none of the program's files open";
  close(fifo[0]);
  EXPECT_NE(getsid(monitor), getsid(0)) << "the monitor runs in a session of its own";
  EXPECT_TRUE(pc98::StartMonitorIfWanted(state, sandbox.MachinePath().string()));
  EXPECT_EQ(MonitorPid(state), monitor) << "a running monitor is not started twice";

  // The monitor is this process's child: reaped here, so that it is gone for good.
  kill(monitor, SIGTERM);
  int status = 0;
  const bool ended = WaitFor([&] { return waitpid(monitor, &status, WNOHANG) == monitor; }, 5000);
  if (ended) reaper.pid = 0;
  ASSERT_TRUE(ended);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(MonitorPid(state), 0);
  EXPECT_FALSE(pc98::MonitorRunning(state));
}

// view16 on a desktop: switching graphics on brings up a monitor of the machine, which stays
// after view16 ends and shows exactly the screen that pc98 shot saves.
TEST(MonitorLaunch, View16OnADesktopShowsThePictureInTheMonitor) {
  Sandbox sandbox;
  VirtualDisplay display;
  std::string why;
  if (!display.Start(sandbox.Dir(), why)) GTEST_SKIP() << why;
  for (const auto& [name, value] : MonitorEnv(display.Name())) {
    if (value) sandbox.SetEnv(name, *value);
  }
  sandbox.SetEnv("VANTO_MONITOR", "on");

  const ProcessResult view =
      sandbox.Run("view16", {vantotest::SourcePath("samples/PHOTO.VNT").string()}, "\n", 20000);
  ASSERT_EQ(view.exitCode, 0) << view.out << view.err;
  pc98::MachineFile machine;
  ASSERT_TRUE(vantotest::Succeeded(machine.Open(sandbox.MachinePath().string())));
  const pid_t monitor = MonitorPid(machine.State());
  ASSERT_GT(monitor, 0) << "view16 started no monitor";
  struct Stopper {
    pid_t pid;
    ~Stopper() { kill(pid, SIGTERM); }
  } stopper{monitor};

  // The monitor shows the page with the text screen over it, which shot --with-text saves.
  const ProcessResult shot = sandbox.Run("pc98", {"shot", "--with-text", "screen.png"});
  ASSERT_EQ(shot.exitCode, 0) << shot.err;
  EXPECT_EQ(shot.err, "");
  Expected expected;
  ASSERT_TRUE(ReadPngColours(sandbox.Dir() / "screen.png", expected));

  Screenshot seen;
  int left = 0, top = 0;
  const bool found = WaitFor(
      [&] {
        return TakeScreenshot(sandbox, display.Name(), seen) &&
               FindPicture(seen, expected, left, top);
      },
      5000);
  EXPECT_TRUE(found) << "the monitor window does not show the screen that pc98 shot saved";

  // Without the text layer (Ctrl+T in the window) it shows the graphics alone, which
  // pc98 shot saves.
  if (FindOnPath("xdotool").empty()) return;
  const ProcessResult plain = sandbox.Run("pc98", {"shot", "plain.png"});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  const auto read = pc98tool::ReadIndexedPng((sandbox.Dir() / "plain.png").string());
  ASSERT_TRUE(read) << read.Message();
  const pc98tool::IndexedPng& png = *read;
  pc98::Rgb8Palette palette{};
  std::copy(png.palette.begin(), png.palette.end(), palette.begin());
  const Expected graphics = FromFrame(png.frame, palette);
  const ProcessResult key = sandbox.Run(
      FindOnPath("xdotool"),
      {"search", "--sync", "--pid", std::to_string(monitor), "windowfocus", "key", "ctrl+t"});
  ASSERT_EQ(key.exitCode, 0) << key.err;
  std::string first;
  long mismatches = -1;
  EXPECT_TRUE(WaitFor(
      [&] {
        return TakeScreenshot(sandbox, display.Name(), seen) &&
               (mismatches = Mismatches(seen, left, top, graphics, first)) == 0;
      },
      5000))
      << mismatches << " pixels differ from pc98 shot after Ctrl+T, first " << first;
}

}  // namespace

namespace {

// xdotool on `display` through the sandbox; its output.
ProcessResult Xdotool(Sandbox& sandbox, const std::string& display,
                      const std::vector<std::string>& args) {
  sandbox.SetEnv("DISPLAY", display);
  return sandbox.Run(FindOnPath("xdotool"), args, "", 10000);
}

struct WindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;  // device pixels of the X screen
  long id = 0;                              // the X window
};

bool MonitorGeometry(Sandbox& sandbox, const std::string& display, pid_t monitor,
                     WindowGeometry& geometry) {
  // "Window N\n  Position: X,Y (screen: 0)\n  Geometry: WxH"
  const ProcessResult found = Xdotool(
      sandbox, display, {"search", "--sync", "--onlyvisible", "--pid", std::to_string(monitor)});
  std::istringstream ids(found.out);
  std::string id, last;
  while (ids >> id)
    last = id;
  geometry.id = std::atol(last.c_str());
  const ProcessResult run = Xdotool(sandbox, display, {"getwindowgeometry", last});
  const std::size_t position = run.out.find("Position: ");
  const std::size_t size = run.out.find("Geometry: ");
  if (run.exitCode != 0 || position == std::string::npos || size == std::string::npos) {
    ADD_FAILURE() << "xdotool: " << run.exitCode << " " << run.out << run.err;
    return false;
  }
  std::sscanf(run.out.c_str() + position, "Position: %d,%d", &geometry.x, &geometry.y);
  std::sscanf(run.out.c_str() + size, "Geometry: %dx%d", &geometry.width, &geometry.height);
  return geometry.width > 0;
}

// A monitor of the sandbox's machine on `display`, holding the machine when this returns.
bool StartMonitor(Sandbox& sandbox, const std::string& display, Background& monitor,
                  const std::map<std::string, std::optional<std::string>>& extra = {}) {
  auto env = MonitorEnv(display);
  for (const auto& [name, value] : extra)
    env[name] = value;
  const std::filesystem::path log = sandbox.Dir() / "monitor.log";
  if (!monitor.Start(vantotest::ProgramPath("pc98-monitor").string(),
                     {"--machine", sandbox.MachinePath().string()}, env, log)) {
    return false;
  }
  pc98::MachineFile machine;
  if (!machine.Open(sandbox.MachinePath().string())) return false;
  int code = 0;
  return WaitFor(
             [&] { return MonitorPid(machine.State()) == monitor.Pid() || monitor.Ended(code); },
             10000) &&
         MonitorPid(machine.State()) == monitor.Pid();
}

template <typename T>
T Shared(T& field) {
  return std::atomic_ref<T>(field).load();
}

// The pointer reaches every screen pixel at every desktop scale: each device pixel of the
// X screen is one position, and the moves over the margins and the strip are clamped to the
// nearest screen pixel, where a click counts.
TEST(MonitorPointer, EveryScreenPixelIsReachableAtEveryScale) {
  Sandbox sandbox;
  VirtualDisplay display;
  std::string why;
  if (!display.Start(sandbox.Dir(), why, "2048x1536x24")) GTEST_SKIP() << why;
  if (FindOnPath("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  pc98::MachineFile machine;
  ASSERT_TRUE(vantotest::Succeeded(machine.Open(sandbox.MachinePath().string())));
  pc98::MachineState& state = machine.State();

  struct Scale {
    const char* factor;
    int whole;  // the whole factor the picture is scaled by in device pixels
  };
  for (const Scale scale : {Scale{"1", 1}, Scale{"1.25", 1}, Scale{"1.5", 1}, Scale{"2", 2}}) {
    SCOPED_TRACE(std::string("scale ") + scale.factor);
    Background monitor;
    ASSERT_TRUE(StartMonitor(sandbox, display.Name(), monitor, {{"QT_SCALE_FACTOR", scale.factor}}))
        << vantotest::ReadFile(sandbox.Dir() / "monitor.log");
    WindowGeometry window;
    ASSERT_TRUE(MonitorGeometry(sandbox, display.Name(), monitor.Pid(), window));
    // The picture is centred in the window above the strip (24 window units high).
    const double ratio = std::atof(scale.factor);
    const int left = (window.width - pc98::kScreenWidth * scale.whole) / 2;
    const int above = static_cast<int>(std::floor((window.height / ratio - 24) * ratio));
    const int top = (above - pc98::kScreenHeight * scale.whole) / 2;
    const auto reaches = [&](int deviceX, int deviceY, int x, int y) {
      Xdotool(
          sandbox, display.Name(),
          {"mousemove", std::to_string(window.x + deviceX), std::to_string(window.y + deviceY)});
      return WaitFor([&] { return Shared(state.pointerX) == x && Shared(state.pointerY) == y; },
                     1000);
    };
    // A run of device pixels across the middle: each is the next screen column (or, at a
    // whole factor of 2, every second one), none skipped.
    const int startX = window.width / 2;
    for (int i = 0; i < 24; ++i) {
      const int x = (startX + i - left) / scale.whole;
      EXPECT_TRUE(reaches(startX + i, top + 100, x, 100 / scale.whole))
          << "device column " << startX + i << " is not screen column " << x << " but "
          << Shared(state.pointerX) << ", " << Shared(state.pointerY);
    }
    for (int i = 0; i < 12; ++i) {
      EXPECT_TRUE(
          reaches(startX, top + 200 + i, (startX - left) / scale.whole, (200 + i) / scale.whole))
          << "device row " << 200 + i << " gives " << Shared(state.pointerY);
    }
    // The last pixels of the picture, and beyond them the margin and the strip.
    EXPECT_TRUE(reaches(left + pc98::kScreenWidth * scale.whole - 1,
                        top + pc98::kScreenHeight * scale.whole - 1, 639, 399));
    EXPECT_TRUE(reaches(window.width - 1, window.height - 1, 639, 399)) << "the strip's corner";
    if (left > 0) {
      EXPECT_TRUE(reaches(1, top + 50, 0, 50 / scale.whole)) << "the left margin";
    }
    const std::uint32_t presses = Shared(state.pointerPresses);
    Xdotool(sandbox, display.Name(),
            {"mousemove", std::to_string(window.x + window.width - 1),
             std::to_string(window.y + window.height - 1), "click", "1"});
    EXPECT_TRUE(WaitFor([&] { return Shared(state.pointerPresses) == presses + 1; }, 2000))
        << "a click on the strip counts";
    EXPECT_EQ(monitor.Stop(SIGTERM, 5000), 0);
  }
}

// Closing the monitor while a tool follows its pointer ends the tool with one line and exit
// code 1, and the rubber band it had drawn is gone from the screen.
TEST(MonitorPointer, ClosingTheMonitorEndsTheWaitingToolWithNothingLeft) {
  Sandbox sandbox;
  VirtualDisplay display;
  std::string why;
  if (!display.Start(sandbox.Dir(), why)) GTEST_SKIP() << why;
  if (FindOnPath("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  std::string grey;
  for (int i = 0; i < 16; ++i)
    grey += std::string(3, static_cast<char>(i));
  sandbox.Write("grey.rgb", grey);
  // A screen of index 5 everywhere; an outline would invert its pixels to 10.
  pc98::MachineFile machine;
  ASSERT_TRUE(vantotest::Succeeded(machine.Open(sandbox.MachinePath().string())));
  pc98::MachineState& state = machine.State();
  pc98::IndexedFrame plain;
  std::fill(plain.Data(), plain.Data() + pc98::IndexedFrame::kPixels, 5);
  pc98::WritePage(state.pages[0], plain);
  state.graphicsOn = 1;
  const pc98::GraphicsPage before = state.pages[0];

  Background monitor;
  ASSERT_TRUE(StartMonitor(sandbox, display.Name(), monitor));
  WindowGeometry window;
  ASSERT_TRUE(MonitorGeometry(sandbox, display.Name(), monitor.Pid(), window));
  sandbox.SetEnv("DISPLAY", display.Name());
  sandbox.UnsetEnv("VANTO_MOUSE");
  ProcessResult somba;
  std::thread tool([&] { somba = sandbox.Run("somba", {"grey"}, "0\n15\n", 20000); });
  const auto at = [&](int x, int y) {
    return std::vector<std::string>{"mousemove", std::to_string(window.x + x),
                                    std::to_string(window.y + y)};
  };
  EXPECT_TRUE(WaitFor([&] { return Shared(state.pointerShown) == 1; }, 5000));
  std::vector<std::string> press = at(100, 50);
  press.insert(press.end(), {"click", "1"});
  Xdotool(sandbox, display.Name(), press);
  EXPECT_TRUE(WaitFor([&] { return Shared(state.pointerShown) == 0; }, 5000));
  Xdotool(sandbox, display.Name(), at(300, 150));
  EXPECT_TRUE(
      WaitFor([&] { return std::memcmp(&state.pages[0], &before, sizeof before) != 0; }, 5000))
      << "somba drew no outline";
  EXPECT_EQ(monitor.Stop(SIGTERM, 5000), 0);
  tool.join();
  EXPECT_EQ(somba.exitCode, 1) << somba.out << somba.err;
  EXPECT_NE(somba.out.find("the monitor window was closed\n"), std::string::npos) << somba.out;
  EXPECT_EQ(std::memcmp(&state.pages[0], &before, sizeof before), 0)
      << "the outline was left on the screen";
  EXPECT_EQ(Shared(state.pointerShown), 0);
}

// A monitor killed with SIGKILL (here a zombie, not yet reaped) leaves its pid in the
// machine file; a tool must not take it for a live monitor and wait for ever.
TEST(MonitorLaunch, AKilledMonitorHoldsNothing) {
  Sandbox sandbox;
  VirtualDisplay display;
  std::string why;
  if (!display.Start(sandbox.Dir(), why)) GTEST_SKIP() << why;
  Background monitor;
  ASSERT_TRUE(StartMonitor(sandbox, display.Name(), monitor));
  kill(monitor.Pid(), SIGKILL);
  ASSERT_TRUE(BecomesZombie(monitor.Pid(), 5000));
  sandbox.UnsetEnv("VANTO_MOUSE");  // the live mouse, and no monitor is started
  const ProcessResult dithramp = sandbox.Run("dithramp", {}, "", 10000);
  EXPECT_FALSE(dithramp.timedOut) << "a tool waits for a monitor that was killed";
  EXPECT_EQ(dithramp.exitCode, 1) << dithramp.out;
  EXPECT_EQ(dithramp.out, "マウスドライバを組み込んでください。\n");

  // The next monitor takes the machine.
  Background next;
  EXPECT_TRUE(StartMonitor(sandbox, display.Name(), next))
      << vantotest::ReadFile(sandbox.Dir() / "monitor.log");
}

// Why a monitor that a program started could not run is one line on the program's standard
// error, not lost.
TEST(MonitorLaunch, WhyAStartedMonitorFailedIsOneLine) {
  if (!VANTO_DESKTOP_BUILT) GTEST_SKIP() << kNoDesktopBuild;
  Sandbox sandbox;
  sandbox.SetEnv("DISPLAY", ":65000");  // no such display
  sandbox.UnsetEnv("QT_QPA_PLATFORM");
  sandbox.SetEnv("VANTO_MONITOR", "on");
  const ProcessResult view =
      sandbox.Run("view16", {vantotest::SourcePath("samples/PHOTO.VNT").string()}, "\n", 20000);
  EXPECT_EQ(view.exitCode, 0) << view.err;
  EXPECT_EQ(std::count(view.err.begin(), view.err.end(), '\n'), 1) << view.err;
  EXPECT_EQ(view.err.rfind("view16: no monitor: pc98-monitor: ", 0), 0u) << view.err;
  EXPECT_NE(view.err.find("display"), std::string::npos) << view.err;
}

// A machine file that shrinks under the monitor does not end it with a bus error, and one
// removed and created anew by the next program is followed.
TEST(MonitorFile, SurvivesAShrunkFileAndFollowsANewOne) {
  Sandbox sandbox;
  VirtualDisplay display;
  std::string why;
  if (!display.Start(sandbox.Dir(), why)) GTEST_SKIP() << why;
  Background monitor;
  ASSERT_TRUE(StartMonitor(sandbox, display.Name(), monitor));
  ASSERT_EQ(truncate(sandbox.MachinePath().c_str(), 1000), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  int code = 0;
  ASSERT_FALSE(monitor.Ended(code)) << "the monitor ended with " << code << ": "
                                    << vantotest::ReadFile(sandbox.Dir() / "monitor.log");

  std::filesystem::remove(sandbox.MachinePath());
  ASSERT_EQ(sandbox.Run("pc98", {"reset"}).exitCode, 0);  // creates a new machine file
  pc98::MachineFile machine;
  ASSERT_TRUE(vantotest::Succeeded(machine.Open(sandbox.MachinePath().string())));
  // Bounds well above the monitor's checks, for a machine loaded by other test runs.
  EXPECT_TRUE(WaitFor([&] { return MonitorPid(machine.State()) == monitor.Pid(); }, 15000))
      << "the monitor does not follow the new machine file";
  EXPECT_FALSE(monitor.Ended(code));
  EXPECT_EQ(monitor.Stop(SIGTERM, 15000), 0);
}

}  // namespace

namespace {

// somba at a terminal, answered entirely from the monitor window: the mouse and then the
// two numbers typed into the window. The screen is the same as that of the same run with
// the answers through a pipe; the window's title says what the program waits for.
// Keys go only to a waiting program that still runs: one ended and not yet reaped by its
// parent (a zombie) gets none, which would be left for the next program.
TEST(MonitorKeyboard, AWaiterThatEndedGetsNoKeys) {
  Sandbox sandbox;
  VirtualDisplay display;
  std::string why;
  if (!display.Start(sandbox.Dir(), why)) GTEST_SKIP() << why;
  if (FindOnPath("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  pc98::MachineFile machine;
  ASSERT_TRUE(vantotest::Succeeded(machine.Open(sandbox.MachinePath().string())));
  pc98::MachineState& state = machine.State();
  Background monitor;
  ASSERT_TRUE(StartMonitor(sandbox, display.Name(), monitor));
  WindowGeometry window;
  ASSERT_TRUE(MonitorGeometry(sandbox, display.Name(), monitor.Pid(), window));
  const auto xdotool = [&](std::vector<std::string> args) {
    return Xdotool(sandbox, display.Name(), args).exitCode == 0;
  };
  const auto waitFor = [&](pid_t pid) {
    std::snprintf(state.wait.program.data(), state.wait.program.size(), "waiter");
    std::atomic_ref<std::uint8_t>(state.wait.takesKeys).store(1);
    std::atomic_ref<pc98::WaitKind>(state.wait.kind).store(pc98::WaitKind::Key);
    std::atomic_ref<std::int32_t>(state.wait.pid).store(pid);
  };

  // A live waiter, this process, gets the key.
  waitFor(getpid());
  const std::uint32_t before = Shared(state.keyBuffer.written);
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", std::to_string(window.id)}));
  ASSERT_TRUE(xdotool({"type", "a"}));
  ASSERT_TRUE(WaitFor([&] { return Shared(state.keyBuffer.written) == before + 1; }, 5000));

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  ASSERT_TRUE(BecomesZombie(child, 5000));
  waitFor(child);
  // The window takes its events in order: once the click after the key is seen, the key
  // was handled.
  const std::uint32_t presses = Shared(state.pointerPresses);
  EXPECT_TRUE(xdotool({"type", "b"}));
  EXPECT_TRUE(xdotool(
      {"mousemove", std::to_string(window.x + 100), std::to_string(window.y + 50), "click", "1"}));
  EXPECT_TRUE(WaitFor([&] { return Shared(state.pointerPresses) != presses; }, 5000));
  EXPECT_EQ(Shared(state.keyBuffer.written), before + 1) << "a key was queued for a zombie";
  waitpid(child, nullptr, 0);
  EXPECT_EQ(monitor.Stop(SIGTERM, 5000), 0);
}

TEST(MonitorKeyboard, ARunAnsweredFromTheMonitorIsTheRunThroughAPipe) {
  Sandbox sandbox;
  VirtualDisplay display;
  std::string why;
  if (!display.Start(sandbox.Dir(), why)) GTEST_SKIP() << why;
  if (FindOnPath("xdotool").empty() || FindOnPath("script").empty() || FindOnPath("bash").empty()) {
    GTEST_SKIP() << "xdotool or script is not installed";
  }
  std::string grey;
  for (int i = 0; i < 16; ++i)
    grey += std::string(3, static_cast<char>(i));
  sandbox.Write("grey.rgb", grey);
  vantotest::ScreenPicture before = vantotest::PlainPicture(5);
  vantotest::LoadScreen(sandbox, before);

  pc98::MachineFile machine;
  ASSERT_TRUE(vantotest::Succeeded(machine.Open(sandbox.MachinePath().string())));
  pc98::MachineState& state = machine.State();
  Background monitor;
  ASSERT_TRUE(StartMonitor(sandbox, display.Name(), monitor));
  WindowGeometry window;
  ASSERT_TRUE(MonitorGeometry(sandbox, display.Name(), monitor.Pid(), window));
  const auto xdotool = [&](std::vector<std::string> args) {
    return Xdotool(sandbox, display.Name(), args).exitCode == 0;
  };
  // The anchor is where the pointer was read before the press was seen: the click waits
  // until the machine's pointer has reached the place, as a hand's move arrives first. The
  // window shows the screen one to one.
  const auto clickAt = [&](int x, int y) {
    return xdotool({"mousemove", std::to_string(window.x + x), std::to_string(window.y + y)}) &&
           WaitFor([&] { return Shared(state.pointerX) == x && Shared(state.pointerY) == y; },
                   5000) &&
           xdotool({"click", "1"});
  };
  const auto waitingFor = [&](pc98::WaitKind kind) {
    return WaitFor([&] { return Shared(state.wait.kind) == kind && Shared(state.wait.pid) != 0; },
                   5000);
  };

  // The terminal that script(1) gives somba reads nothing: its keys come from the monitor.
  sandbox.UnsetEnv("VANTO_MOUSE");
  ProcessResult somba;
  std::thread tool([&] {
    // script's own input stays open (and empty) until somba has ended: at its end, script
    // would hand the terminal an end of input, and it runs until its input ends.
    somba = sandbox.Run("/bin/bash",
                        {"-c", "script -qec '" + vantotest::ProgramPath("somba").string() +
                                   " grey; s=$?; touch ended; exit $s' /dev/null "
                                   "< <(until [ -e ended ]; do sleep 0.05; done)"},
                        "", 30000);
  });
  EXPECT_TRUE(waitingFor(pc98::WaitKind::Mouse));
  EXPECT_TRUE(WaitFor([&] { return Shared(state.pointerShown) == 1; }, 5000));
  EXPECT_TRUE(clickAt(100, 50));
  EXPECT_TRUE(WaitFor([&] { return Shared(state.pointerShown) == 0; }, 5000));
  EXPECT_TRUE(
      xdotool({"mousemove", std::to_string(window.x + 200), std::to_string(window.y + 90)}));
  EXPECT_TRUE(clickAt(299, 150));
  EXPECT_TRUE(waitingFor(pc98::WaitKind::Line));
  std::string title;
  EXPECT_TRUE(WaitFor(
      [&] {
        title = Xdotool(sandbox, display.Name(), {"getwindowname", std::to_string(window.id)}).out;
        return title.find("somba waits for a line") != std::string::npos;
      },
      3000))
      << title;
  EXPECT_TRUE(xdotool({"windowfocus", std::to_string(window.id)}));
  EXPECT_TRUE(xdotool({"type", "0"}));
  EXPECT_TRUE(xdotool({"key", "Return"}));
  // Both keys reached somba before the second number is typed.
  EXPECT_TRUE(WaitFor(
      [&] {
        const std::uint32_t written = Shared(state.keyBuffer.written);
        return written >= 2 && Shared(state.keyBuffer.taken) == written;
      },
      5000));
  EXPECT_TRUE(waitingFor(pc98::WaitKind::Line));
  EXPECT_TRUE(xdotool({"type", "15"}));
  EXPECT_TRUE(xdotool({"key", "Return"}));
  tool.join();
  EXPECT_EQ(somba.exitCode, 0) << somba.out << somba.err;
  const vantotest::ScreenPicture keyed = vantotest::ShotScreen(sandbox);
  EXPECT_EQ(monitor.Stop(SIGTERM, 5000), 0);

  // The same run through a pipe and a mouse script.
  Sandbox piped;
  piped.Write("grey.rgb", grey);
  vantotest::LoadScreen(piped, before);
  vantotest::UseMouseScript(piped, vantotest::ClickMoveClick(100, 50, 299, 150));
  const ProcessResult run = piped.Run("somba", {"grey"}, "0\n15\n");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const vantotest::ScreenPicture expected = vantotest::ShotScreen(piped);
  EXPECT_EQ(vantotest::Differences(expected, keyed), "");
  EXPECT_NE(vantotest::Differences(before, keyed), "") << "somba drew nothing";
}

}  // namespace

namespace {

// On a desktop smaller than the screen the window opens within it, the picture shrunk, and
// its corners are still the screen's corners.
TEST(MonitorWindow, NeverOpensLargerThanTheDesktop) {
  Sandbox sandbox;
  VirtualDisplay display;
  std::string why;
  if (!display.Start(sandbox.Dir(), why, "600x380x24")) GTEST_SKIP() << why;
  if (FindOnPath("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  pc98::MachineFile machine;
  ASSERT_TRUE(vantotest::Succeeded(machine.Open(sandbox.MachinePath().string())));
  Background monitor;
  ASSERT_TRUE(StartMonitor(sandbox, display.Name(), monitor));
  WindowGeometry window;
  ASSERT_TRUE(MonitorGeometry(sandbox, display.Name(), monitor.Pid(), window));
  EXPECT_LE(window.x + window.width, 600);
  EXPECT_LE(window.y + window.height, 380);
  const auto reaches = [&](int x, int y, int screenX, int screenY) {
    Xdotool(sandbox, display.Name(),
            {"mousemove", std::to_string(window.x + x), std::to_string(window.y + y)});
    return WaitFor(
        [&] {
          return Shared(machine.State().pointerX) == screenX &&
                 Shared(machine.State().pointerY) == screenY;
        },
        1000);
  };
  EXPECT_TRUE(reaches(0, 0, 0, 0));
  EXPECT_TRUE(reaches(window.width - 1, window.height - 1, 639, 399));
  EXPECT_EQ(monitor.Stop(SIGTERM, 5000), 0);
}

}  // namespace
