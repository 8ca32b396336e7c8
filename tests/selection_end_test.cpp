// A selection interrupted in the middle — Ctrl-C, SIGTERM, SIGHUP, a mouse script that
// runs out — leaves nothing on the screen that the program did not mean to draw: the rubber
// band is erased (drawn once more) and the pointer hidden before the program ends.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/machine_file.h"
#include "tests/support/host_status.h"
#include "tests/support/process.h"
#include "tests/support/screen_files.h"

namespace {

using vantotest::ProcessResult;
using vantotest::Sandbox;

struct Tool {
  const char* name;
  std::vector<std::string> args;
};

struct Ending {
  const char* name;
  const char* signal;  // nullptr: the mouse script runs out
  int exitCode;
};

TEST(SelectionEnd, TheFigureIsErasedAndThePointerHiddenOnEveryWayOut) {
  const Tool tools[] = {{"somba", {"grey"}}, {"dithramp", {}}, {"fillramp", {}}};
  const Ending endings[] = {
      {"Ctrl-C", "INT", 128 + 2},
      {"SIGTERM", "TERM", 128 + 15},
      {"SIGHUP", "HUP", 128 + 1},
      {"a mouse script that ends", nullptr, 1},
  };
  // A press and release at one corner, then the pointer moves and stays: the figure is on
  // the screen from 300 ms on, and the script holds its last line for 2 s.
  const std::string drag = "0 100 50 0\n50 100 50 1\n150 100 50 0\n300 300 150 0\n";
  for (const Tool& tool : tools) {
    for (const Ending& ending : endings) {
      SCOPED_TRACE(std::string(tool.name) + ", " + ending.name);
      Sandbox sandbox;
      std::string grey;
      for (int i = 0; i < 16; ++i)
        grey += std::string(3, static_cast<char>(i));
      sandbox.Write("grey.rgb", grey);
      vantotest::ScreenPicture before = vantotest::PlainPicture(5);
      before.Fill(0, 100, 639, 119, 3);  // a band, so that fillramp has a region
      vantotest::LoadScreen(sandbox, before);
      vantotest::UseMouseScript(sandbox, drag);
      std::string command = "\"$0\"";
      for (const std::string& arg : tool.args)
        command += " " + arg;
      if (ending.signal != nullptr) {
        // Job control, so that the program in the background gets SIGINT as from a terminal
        // (a shell without it starts background programs with SIGINT ignored). The signal
        // comes once the test has seen the figure on the screen and made the file `go`.
        command = "set -m; " + command +
                  " & p=$!; n=0; until [ -e go ] || [ $n -gt 600 ]; do sleep 0.02; "
                  "n=$((n+1)); done; kill -" +
                  ending.signal + " $p; wait $p";
      }
      pc98::MachineFile machine;
      ASSERT_TRUE(vantotest::Succeeded(machine.Open(sandbox.MachinePath().string())));
      const pc98::MachineState& state = machine.State();
      const auto plain = std::make_unique<pc98::MachineState>();
      std::memcpy(&plain->pages, &state.pages, sizeof plain->pages);
      ProcessResult run;
      std::thread program([&] {
        run = sandbox.Run("/bin/bash", {"-c", command, vantotest::ProgramPath(tool.name).string()},
                          "0\n15\n", 20000);
      });
      if (ending.signal != nullptr) {
        EXPECT_TRUE(vantotest::WaitFor(
            [&] { return std::memcmp(&state.pages, &plain->pages, sizeof plain->pages) != 0; },
            10000))
            << "no figure was drawn before the signal";
        sandbox.Write("go", "");
      }
      program.join();
      EXPECT_EQ(run.exitCode, ending.exitCode) << run.out << run.err;
      if (ending.signal == nullptr) {
        EXPECT_NE(run.out.find("mouse script ended"), std::string::npos) << run.out;
      }
      const vantotest::ScreenPicture after = vantotest::ShotScreen(sandbox);
      EXPECT_EQ(vantotest::Differences(before, after), "") << "a figure was left on the screen";
      EXPECT_EQ(state.pointerShown, 0) << "the pointer was left shown";
    }
  }
}

}  // namespace
