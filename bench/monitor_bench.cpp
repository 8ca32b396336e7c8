// The monitor's figures as whole processes under Xvfb: the CPU of an idle monitor and of a
// tool waiting for the mouse, and the time from a pointer move on the X screen to the
// rubber band redrawn there (the pointer warped through xcb, the screen read back through
// xcb until the band's new edge shows).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/machine_file.h"
#include "tests/support/background.h"
#include "tests/support/process.h"
#include "tests/support/virtual_display.h"

namespace {

using Clock = std::chrono::steady_clock;

// A program of the build started with the bench's environment changed by `env`; its
// output is not wanted.
bool Start(vantotest::Background& program, const std::string& name,
           const std::vector<std::string>& args,
           const std::map<std::string, std::optional<std::string>>& env) {
  return program.Start(vantotest::ProgramPath(name).string(), args, env, "/dev/null");
}

// utime + stime of a process in clock ticks, and its context switches.
struct Usage {
  long ticks = 0;
  long switches = 0;
};
Usage UsageOf(pid_t pid) {
  Usage usage;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const std::size_t close = text.rfind(')');
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) usage.ticks += std::atol(field.c_str());
  }
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  while (std::getline(status, text)) {
    if (text.find("ctxt_switches") != std::string::npos) {
      usage.switches += std::atol(text.c_str() + text.find(':') + 1);
    }
  }
  return usage;
}

// One machine, one display and one monitor for all the figures.
struct Desk {
  vantotest::Sandbox sandbox;
  vantotest::VirtualDisplay display;
  vantotest::Background monitor;
  pc98::MachineFile machine;
  std::map<std::string, std::optional<std::string>> env;
  bool ready = false;

  Desk() {
    std::string why;
    if (!display.Start(sandbox.Dir(), why)) return;
    std::string grey;
    for (int i = 0; i < 16; ++i)
      grey += std::string(3, static_cast<char>(i));
    sandbox.Write("grey.rgb", grey);
    env = {{"DISPLAY", display.Name()}, {"VANTO_MACHINE", sandbox.MachinePath().string()},
           {"VANTO_MONITOR", "off"},    {"VANTO_MOUSE", ""},
           {"QT_QPA_PLATFORM", "xcb"},  {"QT_SCALE_FACTOR", "1"}};
    if (!machine.Open(sandbox.MachinePath().string())) return;
    if (!Start(monitor, "pc98-monitor", {}, env)) return;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (std::atomic_ref<std::int32_t>(machine.State().monitorPid).load() != monitor.Pid()) {
      if (Clock::now() > deadline) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));  // past the monitor's busy start
    ready = true;
  }
  ~Desk() { monitor.Stop(SIGTERM, 5000); }
};

Desk& TheDesk() {
  static Desk desk;
  return desk;
}

constexpr auto kSpell = std::chrono::seconds(10);

void BM_IdleMonitorCpu(benchmark::State& state) {
  Desk& desk = TheDesk();
  if (!desk.ready) return state.SkipWithError("no Xvfb or no monitor");
  for (auto _ : state) {
    const Usage before = UsageOf(desk.monitor.Pid());
    std::this_thread::sleep_for(kSpell);
    const Usage after = UsageOf(desk.monitor.Pid());
    state.counters["core_percent"] = 100.0 * (after.ticks - before.ticks) /
                                     static_cast<double>(sysconf(_SC_CLK_TCK)) / kSpell.count();
    state.counters["wakeups_per_s"] =
        static_cast<double>(after.switches - before.switches) / kSpell.count();
  }
}
BENCHMARK(BM_IdleMonitorCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ToolWaitingForTheMouseCpu(benchmark::State& state) {
  Desk& desk = TheDesk();
  if (!desk.ready) return state.SkipWithError("no Xvfb or no monitor");
  for (auto _ : state) {
    vantotest::Background tool;
    if (!Start(tool, "dithramp", {}, desk.env))
      return state.SkipWithError("dithramp did not start");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const Usage before = UsageOf(tool.Pid());
    std::this_thread::sleep_for(kSpell);
    const Usage after = UsageOf(tool.Pid());
    tool.Stop(SIGTERM, 5000);
    state.counters["core_percent"] = 100.0 * (after.ticks - before.ticks) /
                                     static_cast<double>(sysconf(_SC_CLK_TCK)) / kSpell.count();
    state.counters["wakeups_per_s"] =
        static_cast<double>(after.switches - before.switches) / kSpell.count();
  }
}
BENCHMARK(BM_ToolWaitingForTheMouseCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

// somba follows the pointer with its outline (from (100, 100)); each step warps the
// pointer so that the outline's right edge jumps between columns 300 and 340, and waits
// until the X screen shows the new edge at row 150.
void BM_PointerMoveToRedrawnRubberBand(benchmark::State& state) {
  Desk& desk = TheDesk();
  if (!desk.ready) return state.SkipWithError("no Xvfb or no monitor");
  // Disconnected on every way out, a failed connection too.
  const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
      xcb_connect(desk.display.Name().c_str(), nullptr), &xcb_disconnect);
  if (xcb_connection_has_error(connection.get()) != 0) {
    return state.SkipWithError("cannot connect to Xvfb");
  }
  xcb_connection_t* x = connection.get();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
  const auto pixel = [&](int px, int py) {
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        x, xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, root, px, py, 1, 1, ~0u), nullptr);
    std::uint32_t value = 0;
    if (image != nullptr) {
      std::memcpy(&value, xcb_get_image_data(image),
                  std::min<int>(4, xcb_get_image_data_length(image)));
      std::free(image);
    }
    return value;
  };
  const auto warp = [&](int px, int py) {
    xcb_warp_pointer(x, XCB_NONE, root, 0, 0, 0, 0, static_cast<std::int16_t>(px),
                     static_cast<std::int16_t>(py));
    xcb_flush(x);
  };
  pc98::MachineState& machine = desk.machine.State();
  vantotest::Background tool;
  if (!Start(tool, "somba", {(desk.sandbox.Dir() / "grey").string()}, desk.env)) {
    return state.SkipWithError("somba did not start");
  }
  // The window lies at the top left of the X screen, one device pixel a screen pixel.
  const auto tap = [&] {
    std::atomic_ref<std::uint8_t>(machine.lastPressButton).store(1);
    std::atomic_ref<std::uint32_t>(machine.pointerPresses).fetch_add(1);
  };
  std::this_thread::sleep_for(std::chrono::seconds(1));
  warp(100, 100);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  tap();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  warp(300, 200);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int code = 0;
  if (tool.Ended(code) || std::atomic_ref<std::uint8_t>(machine.pointerShown).load() != 0 ||
      std::atomic_ref<std::int16_t>(machine.pointerX).load() != 300) {
    tool.Stop(SIGTERM, 5000);
    const std::string why = "somba does not follow the pointer: shown " +
                            std::to_string(machine.pointerShown) + ", x " +
                            std::to_string(machine.pointerX) + ", presses " +
                            std::to_string(machine.pointerPresses);
    return state.SkipWithError(why.c_str());
  }
  std::vector<double> ms;
  int step = 0;
  for (auto _ : state) {
    const int edge = 300 + (++step % 2) * 40;
    const std::uint32_t before = pixel(edge, 150);
    const auto start = Clock::now();
    warp(edge, 200);
    bool seen = false;
    while (Clock::now() - start < std::chrono::milliseconds(500)) {
      if (pixel(edge, 150) != before) {
        seen = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(elapsed);
    if (seen) ms.push_back(elapsed * 1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  tool.Stop(SIGTERM, 5000);
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) return state.SkipWithError("the outline never showed");
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["worst_ms"] = ms.back();
  state.counters["seen"] = static_cast<double>(ms.size());
}
BENCHMARK(BM_PointerMoveToRedrawnRubberBand)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
