// Outputs under kills: a vnt2png batch and pc98 shot killed with SIGKILL or SIGTERM at
// moments through their work leave complete PNGs or none, and no temporary file: SIGTERM
// removes it at once, and the name a kill -9 may leave (only in the moment between linking
// a finished file and renaming it into place) goes with the next output into the directory.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host/output_file.h"
#include "tests/support/background.h"
#include "tests/support/png_file.h"
#include "tests/support/process.h"
#include "tests/support/vnt_encoder.h"

namespace {

namespace fs = std::filesystem;
using vantotest::Sandbox;

// Starts `program` in the sandbox as Sandbox::Run would, without waiting for it.
bool Start(const Sandbox& sandbox, const std::string& program, const std::vector<std::string>& args,
           vantotest::Background& started) {
  vantotest::Background::Options options;
  options.workingDirectory = sandbox.Dir();
  return started.Start(vantotest::ProgramPath(program).string(), args,
                       {{"VANTO_MACHINE", sandbox.MachinePath().string()},
                        {"VANTO_PAUSE", "off"},
                        {"VANTO_MONITOR", "off"},
                        {"DISPLAY", std::nullopt},
                        {"WAYLAND_DISPLAY", std::nullopt}},
                       "/dev/null", options);
}

// The names in `dir` that begin with a dot: temporaries.
std::vector<std::string> HiddenNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().filename();
    if (name.starts_with(".")) names.push_back(entry.path().string());
  }
  return names;
}

vantotest::VntPicture NoisePicture(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  vantotest::VntPicture picture = vantotest::FilledPicture(static_cast<std::uint16_t>(width),
                                                           static_cast<std::uint16_t>(height));
  for (auto* plane : {&picture.red, &picture.green, &picture.blue}) {
    for (std::uint8_t& sample : *plane)
      sample = static_cast<std::uint8_t>(random() % 32);
  }
  return picture;
}

TEST(InterruptedOutput, AKilledVnt2pngBatchLeavesWholePngsAndNoTemporaries) {
  Sandbox sandbox;
  std::vector<std::string> args{"-q", "--jobs", "3", "--output-dir", "out"};
  for (unsigned i = 0; i < 6; ++i) {
    const std::string name = "N" + std::to_string(i) + ".VNT";
    sandbox.Write(name, vantotest::EncodeVnt(NoisePicture(1000, 700, i)));
    args.push_back(name);
  }
  args.insert(args.begin(), "--force");
  int interrupted = 0;
  for (const int signal : {SIGKILL, SIGTERM}) {
    for (const int delayMs : {15, 40, 80, 150, 300}) {
      fs::remove_all(sandbox.Dir() / "out");
      vantotest::Background batch;
      ASSERT_TRUE(Start(sandbox, "vnt2png", args, batch));
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      const int code = batch.Stop(signal, 10000);
      ASSERT_NE(code, -1) << "the batch did not end";
      if (code != 0) {
        ++interrupted;
        EXPECT_EQ(code, 128 + signal) << "ended by the signal, as usual";
      }
      if (!fs::exists(sandbox.Dir() / "out")) continue;
      for (const auto& entry : fs::directory_iterator(sandbox.Dir() / "out")) {
        if (entry.path().filename().string().starts_with(".")) continue;
        const vantotest::PngFile png = vantotest::ReadPng(entry.path());
        EXPECT_EQ(png.error, "") << entry.path() << " is a whole PNG";
        EXPECT_EQ(png.width, 1000);
      }
      // A kill -9 in the moment between linking a finished PNG under a temporary name and
      // renaming it over the old one leaves that name; the next output there removes it.
      if (signal == SIGKILL) {
        ASSERT_EQ(sandbox.Run("pc98", {"shot", "out/next.png"}).exitCode, 0);
      }
      EXPECT_EQ(HiddenNames(sandbox.Dir()), std::vector<std::string>{})
          << "signal " << signal << " after " << delayMs << " ms";
    }
  }
  EXPECT_GT(interrupted, 0) << "no run was interrupted: the pictures are too small";
}

TEST(InterruptedOutput, AKilledPc98ShotLeavesTheOldPngOrTheNewOneAndNoTemporary) {
  Sandbox sandbox;
  ASSERT_EQ(sandbox.Run("pc98", {"reset"}).exitCode, 0);
  ASSERT_EQ(sandbox.Run("pc98", {"shot", "shot.png"}).exitCode, 0);
  for (int round = 0; round < 24; ++round) {
    vantotest::Background shot;
    ASSERT_TRUE(Start(sandbox, "pc98", {"shot", "shot.png"}, shot));
    std::this_thread::sleep_for(std::chrono::microseconds(500 * (round % 12)));
    const int signal = round % 2 == 0 ? SIGKILL : SIGTERM;
    ASSERT_NE(shot.Stop(signal, 10000), -1) << "round " << round;
    // As above: what a kill -9 may leave goes with the next output.
    if (signal == SIGKILL) {
      ASSERT_EQ(sandbox.Run("pc98", {"shot", "next.png"}).exitCode, 0);
    }
    EXPECT_EQ(HiddenNames(sandbox.Dir()), std::vector<std::string>{}) << "round " << round;
    const vantotest::PngFile png = vantotest::ReadPng(sandbox.Dir() / "shot.png");
    EXPECT_EQ(png.error, "") << "round " << round;
  }
}

// Where a file system has no unnamed temporaries, the named one goes on SIGTERM, and one
// left by SIGKILL goes with the next output into the directory.
TEST(InterruptedOutput, NamedTemporariesGoOnSigtermAndAfterSigkillWithTheNextOutput) {
  Sandbox sandbox;
  for (const int signal : {SIGTERM, SIGKILL}) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      host::UseNamedTemporariesOnly(true);
      host::RemoveTemporariesOnSignal();
      host::OutputFile out;
      if (!out.Open((sandbox.Dir() / "out.png").string(), host::Existing::Replace)) _exit(1);
      std::fputs("partial", out.Stream());
      std::fflush(out.Stream());
      if (write(ready[1], "r", 1) != 1) _exit(1);
      for (;;)
        pause();
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    EXPECT_EQ(HiddenNames(sandbox.Dir()).size(), 1u) << "the named temporary while it works";
    kill(pid, signal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
    if (signal == SIGTERM) {
      EXPECT_EQ(HiddenNames(sandbox.Dir()), std::vector<std::string>{});
    } else {
      EXPECT_EQ(HiddenNames(sandbox.Dir()).size(), 1u) << "a kill -9 cannot be cleaned up at once";
      ASSERT_TRUE(
          host::WriteFile((sandbox.Dir() / "next.png").string(), host::Existing::Replace, "next"));
      EXPECT_EQ(HiddenNames(sandbox.Dir()), std::vector<std::string>{});
    }
    EXPECT_FALSE(fs::exists(sandbox.Dir() / "out.png"));
  }
}

}  // namespace
