// The mouse driver of interrupt 33h: its services over a device, the script format and the
// scripted mouse on a clock of the test's own, and the live mouse over a machine whose
// monitor is this test process.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "platform/dos/run_time.h"
#include "platform/machine/machine_state.h"
#include "platform/machine/monitor_launch.h"
#include "platform/mouse/live_mouse.h"
#include "platform/mouse/mouse_driver.h"
#include "platform/mouse/scripted_mouse.h"
#include "tests/support/environment_guard.h"
#include "tests/support/memory_console.h"
#include "tests/support/process.h"

namespace {

using pc98::MouseRegisters;
namespace Service = pc98::MouseService;

MouseRegisters Call(pc98::MouseDriver& driver, std::uint16_t service, std::uint16_t bx = 0) {
  MouseRegisters registers;
  registers.ax = service;
  registers.bx = bx;
  driver.Interrupt(registers);
  return registers;
}

// The exit code a call ends the program with, or nullopt when it returns.
std::optional<int> ExitCodeOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const pc98::ProgramExit& exit) {
    return exit.Code();
  }
  return std::nullopt;
}

TEST(MouseScript, LinesCommentsAndClamping) {
  const auto parsed = pc98::ParseMouseScript(
      "# a drag\n"
      "0 10 20 0\r\n"
      "\n   \t\n"
      "  100\t-5  900 1   # clamped\n"
      "100 700 -1 3\n"
      "2500 +639 399 2");
  ASSERT_TRUE(parsed) << parsed.Message();
  const std::vector<pc98::MouseScriptLine>& lines = *parsed;
  ASSERT_EQ(lines.size(), 4u);
  const auto same = [](const pc98::MouseScriptLine& line, std::int64_t t, int x, int y, int b) {
    return line.timeMs == t && line.x == x && line.y == y && line.buttons == b;
  };
  EXPECT_TRUE(same(lines[0], 0, 10, 20, 0));
  EXPECT_TRUE(same(lines[1], 100, 0, 399, 1));
  EXPECT_TRUE(same(lines[2], 100, 639, 0, 3)) << "equal times are in order";
  EXPECT_TRUE(same(lines[3], 2500, 639, 399, 2));
  const auto empty = pc98::ParseMouseScript("");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(MouseScript, AMalformedLineIsNamed) {
  struct Case {
    const char* text;
    const char* error;  // the start of the message
  };
  for (const Case& c : {
           Case{"0 1 2\n", "line 1: expected \"T X Y B\""},
           Case{"0 1 2 0\n# x\n10 1 2 0 5\n", "line 3: expected"},
           Case{"0 1 2 0\n0 a 2 0\n", "line 2: expected"},
           Case{"0 1 2 4\n", "line 1: expected"},
           Case{"0 1 2 -1\n", "line 1: the buttons cannot be negative"},
           Case{"-10 1 2 0\n", "line 1: the time cannot be negative"},
           Case{"5.5 1 2 0\n", "line 1: expected"},
           Case{"0 99999999999 2 0\n", "line 1: expected"},
           Case{"100 1 2 0\n50 1 2 0\n", "line 2: the time 50 is before the previous line's 100"},
       }) {
    SCOPED_TRACE(c.text);
    const auto parsed = pc98::ParseMouseScript(c.text);
    EXPECT_FALSE(parsed);
    EXPECT_EQ(parsed.Message().rfind(c.error, 0), 0u) << parsed.Message();
  }
}

// A scripted mouse on a clock that the test sets.
struct ScriptedDriver {
  explicit ScriptedDriver(const std::string& script) {
    char pattern[] = "/tmp/vanto-mouse-XXXXXX";
    const int fd = mkstemp(pattern);
    path = pattern;
    EXPECT_EQ(write(fd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
    close(fd);
    driver.emplace(
        std::make_unique<pc98::ScriptedMouse>(path, console.Get(), [this] { return nowMs; }));
  }
  ~ScriptedDriver() { unlink(path.c_str()); }

  std::string path;
  std::int64_t nowMs = 5000;
  vantotest::MemoryConsole console;
  std::optional<pc98::MouseDriver> driver;
};

TEST(ScriptedMouse, PositionsButtonsAndPresses) {
  ScriptedDriver mouse("100 10 20 0\n200 10 20 1\n300 30 40 1\n400 30 40 0\n500 50 60 2\n");
  pc98::MouseDriver& driver = *mouse.driver;
  EXPECT_EQ(Call(driver, Service::GetPosition).cx, 0) << "nothing answers before the reset";

  const MouseRegisters reset = Call(driver, Service::Reset);
  EXPECT_EQ(reset.ax, Service::Installed);
  EXPECT_EQ(reset.bx, 2);

  struct Expect {
    std::int64_t atMs;  // after the reset
    int x, y, buttons;
  };
  for (const Expect& e : {Expect{0, 320, 200, 0}, Expect{99, 320, 200, 0}, Expect{100, 10, 20, 0},
                          Expect{250, 10, 20, 1}, Expect{300, 30, 40, 1}, Expect{450, 30, 40, 0},
                          Expect{2499, 50, 60, 2}}) {
    mouse.nowMs = 5000 + e.atMs;
    const MouseRegisters position = Call(driver, Service::GetPosition);
    EXPECT_EQ(position.cx, e.x) << e.atMs;
    EXPECT_EQ(position.dx, e.y) << e.atMs;
    EXPECT_EQ(position.bx, e.buttons) << e.atMs;
  }

  // Service 5: the buttons now, and the presses of one button seen since it was last asked.
  const MouseRegisters left = Call(driver, Service::GetButtonPress, 0);
  EXPECT_EQ(left.ax, 2);
  EXPECT_EQ(left.bx, 1) << "the left button went down once";
  EXPECT_EQ(left.cx, 10);
  EXPECT_EQ(left.dx, 20);
  EXPECT_EQ(Call(driver, Service::GetButtonPress, 0).bx, 0) << "counted presses are cleared";
  const MouseRegisters right = Call(driver, Service::GetButtonPress, 1);
  EXPECT_EQ(right.bx, 1);
  EXPECT_EQ(right.cx, 50);

  // The last line holds for 2,000 ms; the next query after that ends the program.
  mouse.nowMs = 5000 + 500 + 2000;
  EXPECT_EQ(ExitCodeOf([&] { Call(driver, Service::GetPosition); }), 1);
  EXPECT_EQ(mouse.console.Output(), "mouse script ended\n");
}

TEST(ScriptedMouse, AnEmptyScriptEndsTwoSecondsAfterTheReset) {
  ScriptedDriver mouse("# nothing\n");
  Call(*mouse.driver, Service::Reset);
  mouse.nowMs += 1999;
  EXPECT_EQ(Call(*mouse.driver, Service::GetButtonPress).ax, 0);
  mouse.nowMs += 1;
  EXPECT_EQ(ExitCodeOf([&] { Call(*mouse.driver, Service::GetButtonPress); }), 1);
}

TEST(ScriptedMouse, ABadScriptIsRefusedAtTheReset) {
  ScriptedDriver mouse("0 1 1 0\n0 1 one 0\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(ExitCodeOf([&] { Call(*mouse.driver, Service::Reset); }), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("mouse script " + mouse.path + ": line 2: "), std::string::npos) << err;
  EXPECT_EQ(mouse.console.Output(), "");

  pc98::MouseDriver missing(
      std::make_unique<pc98::ScriptedMouse>("/nonexistent/mouse.txt", mouse.console.Get()));
  testing::internal::CaptureStderr();
  EXPECT_EQ(ExitCodeOf([&] { Call(missing, Service::Reset); }), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot be read"), std::string::npos);
}

TEST(MouseDriver, WithoutADeviceNothingAnswers) {
  pc98::MouseDriver none(nullptr);
  const MouseRegisters reset = Call(none, Service::Reset);
  EXPECT_EQ(reset.ax, 0);
  EXPECT_EQ(reset.bx, 0);
}

// A device that remembers what the driver showed.
class ShownDevice final : public pc98::PointerDevice {
 public:
  bool Open() override { return true; }
  pc98::PointerReading Read() override { return {}; }
  void ShowPointer(bool value) override { shown = value; }
  bool shown = true;
};

TEST(MouseDriver, PointerShownWhileTheHidesAreMadeGood) {
  auto device = std::make_unique<ShownDevice>();
  ShownDevice& shown = *device;
  pc98::MouseDriver driver(std::move(device));
  Call(driver, Service::Reset);
  EXPECT_FALSE(shown.shown) << "a reset hides the pointer";
  Call(driver, Service::ShowPointer);
  EXPECT_TRUE(shown.shown);
  Call(driver, Service::ShowPointer);
  Call(driver, Service::ShowPointer);
  Call(driver, Service::HidePointer);
  EXPECT_FALSE(shown.shown) << "shows beyond the first do not count";
  Call(driver, Service::HidePointer);
  Call(driver, Service::ShowPointer);
  EXPECT_FALSE(shown.shown) << "two hides need two shows";
  Call(driver, Service::ShowPointer);
  EXPECT_TRUE(shown.shown);
}

// The live mouse over a machine whose monitor is this process, so that it counts as running.
struct LiveMachine {
  LiveMachine() : state(std::make_unique<pc98::MachineState>()) {
    pc98::PowerOn(*state);
    state->monitorPid = getpid();
    state->monitorBeatMs = pc98::MonotonicMs();
    state->pointerPresses = 7;
  }
  std::unique_ptr<pc98::MachineState> state;
};

TEST(LiveMouse, ReadsTheMonitorsPointer) {
  LiveMachine machine;
  pc98::MachineState& state = *machine.state;
  vantotest::MemoryConsole console;
  pc98::MouseDriver driver(std::make_unique<pc98::LiveMouse>(state, "unused", console.Get()));
  EXPECT_EQ(Call(driver, Service::Reset).ax, Service::Installed);
  EXPECT_EQ(state.pointerShown, 0);
  Call(driver, Service::ShowPointer);
  EXPECT_EQ(state.pointerShown, 1);

  state.pointerX = 123;
  state.pointerY = 45;
  MouseRegisters position = Call(driver, Service::GetPosition);
  EXPECT_EQ(position.cx, 123);
  EXPECT_EQ(position.dx, 45);
  EXPECT_EQ(position.bx, 0) << "the presses counted before the reset are not the program's";
  state.pointerButtons = 2;
  EXPECT_EQ(Call(driver, Service::GetPosition).bx, 2);
  EXPECT_EQ(Call(driver, Service::GetButtonPress, 1).bx, 1) << "the right button went down";
  state.pointerButtons = 0;

  // Positions beyond the screen never reach a program.
  state.pointerX = -3;
  state.pointerY = 999;
  position = Call(driver, Service::GetPosition);
  EXPECT_EQ(position.cx, 0);
  EXPECT_EQ(position.dx, 399);

  // A click already over when the driver looks is held down for a moment.
  state.pointerPresses = state.pointerPresses + 1;
  EXPECT_EQ(Call(driver, Service::GetButtonPress).ax, pc98::MouseButtonBit::Left);
  EXPECT_EQ(Call(driver, Service::GetPosition).bx, pc98::MouseButtonBit::Left);
  std::this_thread::sleep_for(pc98::LiveMouse::kShortestPress + std::chrono::milliseconds(20));
  EXPECT_EQ(Call(driver, Service::GetPosition).bx, 0);

  Call(driver, Service::HidePointer);
  EXPECT_EQ(state.pointerShown, 0);

  // Once the monitor has gone (its window closed), the program ends with one line rather
  // than wait for a mouse that is not there.
  state.pointerButtons = 1;
  state.monitorPid = 0;
  try {
    Call(driver, Service::GetPosition);
    ADD_FAILURE() << "a program reading a closed monitor's mouse goes on";
  } catch (const pc98::ProgramExit& exit) {
    EXPECT_EQ(exit.Code(), 1);
  }
  EXPECT_EQ(console.Output(), "the monitor window was closed\n");
}

TEST(LiveMouse, NoMonitorNoDriver) {
  LiveMachine machine;
  machine.state->monitorPid = 0;
  // No monitor is started here: the environment asks for none.
  vantotest::EnvironmentGuard env;
  env.Set("VANTO_MONITOR", "off");
  vantotest::MemoryConsole console;
  pc98::MouseDriver driver(
      std::make_unique<pc98::LiveMouse>(*machine.state, "unused", console.Get()));
  EXPECT_EQ(Call(driver, Service::Reset).ax, 0);
}

}  // namespace

namespace {

// Line ends and long lines as the format has them: one CR before the line feed belongs to
// the line end, any other CR to the line; a bad line's message shows its first 60 bytes.
TEST(MouseScript, LineEndsAndLongLines) {
  const std::string longComment = "0 1 2 0 #" + std::string(100000, 'x');
  const std::string longBad = "0 1 2 x" + std::string(100, 'y');
  struct Case {
    std::string text;
    std::string error;  // empty: read, with `count` lines
    std::size_t count;
  };
  for (const Case& c : {
           Case{"0 1 2 0\r", "", 1},
           Case{"0 1 2 0\r\n\r\n5 1 2 0", "", 2},
           Case{"0 1 2 0\r\r\n", "line 1: expected", 0},
           Case{"0 1\r2 0\n", "line 1: expected", 0},
           Case{longComment + "\n" + longComment, "", 2},
           Case{"\n\n" + longBad + "\n",
                "line 3: expected \"T X Y B\" (milliseconds, column, row, buttons 0-3), found \"" +
                    longBad.substr(0, 60) + "...\"",
                0},
           Case{"0 1 2 -3\n", "line 1: the buttons cannot be negative: \"0 1 2 -3\"", 0},
           Case{"0 1 2 -4\n", "line 1: expected", 0},
           Case{"0 1 2 +\n", "line 1: expected", 0},
           Case{"0 1 2 +-1\n", "line 1: expected", 0},
           Case{"0 1 2 1 # 1 2 3\n", "", 1},
       }) {
    SCOPED_TRACE(c.text.substr(0, 40));
    const auto parsed = pc98::ParseMouseScript(c.text);
    if (c.error.empty()) {
      ASSERT_TRUE(parsed) << parsed.Message();
      EXPECT_EQ(parsed->size(), c.count);
    } else {
      EXPECT_FALSE(parsed);
      EXPECT_EQ(parsed.Message().rfind(c.error, 0), 0u) << parsed.Message();
    }
  }
}

// A script is read as it plays: a long one checked at the reset takes no more memory than
// a short one, and a bad line at its very end is still refused at the reset, by its number.
TEST(ScriptedMouse, ALongScriptIsCheckedWholeButNotKept) {
  // The scripts, the runs' error output and their machine files all live in the sandbox.
  const vantotest::Sandbox sandbox;
  std::string block;
  for (int i = 0; i < 10000; ++i)
    block += "1000000 320 200 1\n";
  std::string longScript;
  for (int i = 0; i < 100; ++i)
    longScript += block;
  const std::string bad = "1000001 1 one 0\n";
  const std::string path = sandbox.Write("long.txt", longScript + bad).string();
  const std::string shortPath = sandbox.Write("short.txt", bad).string();

  // dithramp run in a child of its own, so that wait4 reports the peak of that one run.
  const auto peakKilobytes = [&sandbox](const std::string& script, const std::string& machine) {
    const std::string machinePath = (sandbox.Dir() / machine).string();
    const std::string errPath = script + ".err";
    const std::string program = vantotest::ProgramPath("dithramp").string();
    const pid_t child = fork();
    if (child == 0) {
      setenv("VANTO_MOUSE", script.c_str(), 1);
      setenv("VANTO_MONITOR", "off", 1);
      setenv("VANTO_MACHINE", machinePath.c_str(), 1);
      if (freopen("/dev/null", "w", stdout) == nullptr ||
          freopen(errPath.c_str(), "w", stderr) == nullptr || chdir(sandbox.Dir().c_str()) != 0) {
        _exit(126);
      }
      execl(program.c_str(), program.c_str(), nullptr);
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    return std::pair<int, long>(WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss);
  };
  const auto [shortExit, shortPeak] = peakKilobytes(shortPath, "short.pc98");
  const auto [longExit, longPeak] = peakKilobytes(path, "long.pc98");
  EXPECT_EQ(shortExit, 1);
  EXPECT_EQ(longExit, 1);
  const std::string err = vantotest::ReadFile(path + ".err");
  EXPECT_NE(err.find("mouse script " + path + ": line 1000001: expected"), std::string::npos)
      << err;
  // The script is 18 MB; the two runs differ by less than a sixth of it.
  EXPECT_LT(longPeak - shortPeak, 3 * 1024) << shortPeak << " KiB, then " << longPeak << " KiB";
}

}  // namespace
