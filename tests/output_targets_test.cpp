// Where the programs' output files go when the name is not a plain file: a FIFO is written
// into for its reader, a device is written into and stays a device, a symbolic link stays a
// link and its target gets the output. pc98 shot, pc98 printout and vnt2png alike.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/printer_stream.h"
#include "tests/support/process.h"
#include "tests/support/vnt_encoder.h"

namespace {

namespace fs = std::filesystem;
using vantotest::ProcessResult;
using vantotest::ReadFile;
using vantotest::Sandbox;

const std::string kPngSignature = "\x89PNG\r\n\x1a\n";

// What a reader of `fifo` receives until the writer closes it, or after `timeoutMs` what it
// got so far; opened without waiting for a writer, so a program that never opens the FIFO
// cannot hang the test.
std::string ReadFifo(const fs::path& fifo, int timeoutMs) {
  const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "(cannot open)";
  std::string bytes;
  bool writerSeen = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd readable{fd, POLLIN, 0};
    if (poll(&readable, 1, 50) <= 0) continue;
    char buffer[65536];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      bytes.append(buffer, static_cast<std::size_t>(got));
      writerSeen = true;
    } else if (got == 0 && (writerSeen || (readable.revents & POLLHUP) != 0)) {
      break;
    }
  }
  close(fd);
  return bytes;
}

struct Program {
  std::string name;
  std::string program;
  std::vector<std::string> args;  // "OUT" stands for the output's name
};

void PrintTo(const Program& program, std::ostream* out) {
  *out << program.name;
}

std::vector<Program> Programs() {
  return {
      {"pc98_shot", "pc98", {"shot", "OUT"}},
      {"pc98_shot_with_text", "pc98", {"shot", "--with-text", "OUT"}},
      {"pc98_printout", "pc98", {"printout", "page.prn", "OUT"}},
      {"vnt2png_force", "vnt2png", {"-q", "--force", "--output", "OUT", "PIC.VNT"}},
  };
}

class OutputTarget : public testing::TestWithParam<Program> {
 protected:
  void SetUp() override {
    if (GetParam().name == "pc98_shot_with_text" &&
        !fs::exists(fs::path(VANTO_BIN_DIR) / "pc98-monitor"))
      GTEST_SKIP() << "built without the monitor, which draws the text layer";
    sandbox_.Write("page.prn", vantotest::kSetUpBytes +
                                   vantotest::Pass(0, vantotest::EveryColumn(1, 0, 0)) + "\n");
    sandbox_.Write("PIC.VNT", vantotest::EncodeVnt(vantotest::FilledPicture(4, 2, false, 9)));
  }

  ProcessResult RunWith(const fs::path& out) const {
    std::vector<std::string> args = GetParam().args;
    for (std::string& arg : args) {
      if (arg == "OUT") arg = out.string();
    }
    return sandbox_.Run(GetParam().program, args);
  }

  Sandbox sandbox_;
};

INSTANTIATE_TEST_SUITE_P(Programs, OutputTarget, testing::ValuesIn(Programs()),
                         [](const auto& info) { return info.param.name; });

TEST_P(OutputTarget, AFifoIsWrittenIntoForItsReader) {
  const fs::path fifo = sandbox_.Dir() / "pipe.png";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto reader = std::async(std::launch::async, [&] { return ReadFifo(fifo, 20000); });
  const ProcessResult run = RunWith(fifo);
  const std::string got = reader.get();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(got.substr(0, 8), kPngSignature) << "the reader gets the PNG";
  EXPECT_GT(got.size(), 50u);
  EXPECT_TRUE(fs::is_fifo(fifo)) << "still a FIFO";
}

TEST_P(OutputTarget, ADeviceIsWrittenIntoAndStaysADevice) {
  // A null device of the test's own: whatever goes wrong, the system's stays untouched.
  const fs::path device = sandbox_.Dir() / "null.png";
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "no mknod";
  const int probe = open(device.c_str(), O_WRONLY);
  if (probe < 0) GTEST_SKIP() << "devices cannot be opened here";
  close(probe);
  const ProcessResult run = RunWith(device);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  struct stat info {};
  ASSERT_EQ(lstat(device.c_str(), &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode)) << "not replaced by a regular file";
  EXPECT_EQ(info.st_rdev, makedev(1, 3));
}

TEST_P(OutputTarget, ALinkStaysALinkAndItsTargetGetsTheOutput) {
  fs::create_directory(sandbox_.Dir() / "real");
  const fs::path file = sandbox_.Write("real/picture.png", "old");
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  fs::create_symlink("real/picture.png", sandbox_.Dir() / "link.png");
  const ProcessResult run = RunWith(sandbox_.Dir() / "link.png");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(fs::is_symlink(sandbox_.Dir() / "link.png"));
  EXPECT_EQ(ReadFile(file).substr(0, 8), kPngSignature);
  EXPECT_EQ(fs::status(file).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
      << "the mode is kept";
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(sandbox_.Dir() / "real")) {
    names.push_back(entry.path().filename());
  }
  EXPECT_EQ(names, std::vector<std::string>{"picture.png"}) << "no temporary left";
}

// Without --force anything there is kept, a FIFO and a link included.
TEST(OutputTargetKept, Vnt2pngWithoutForceLeavesAFifoAndALinkAlone) {
  Sandbox sandbox;
  sandbox.Write("PIC.VNT", vantotest::EncodeVnt(vantotest::FilledPicture(4, 2, false, 9)));
  ASSERT_EQ(mkfifo((sandbox.Dir() / "pipe.png").c_str(), 0600), 0);
  fs::create_symlink("elsewhere.png", sandbox.Dir() / "link.png");
  for (const std::string name : {"pipe.png", "link.png"}) {
    const ProcessResult run =
        sandbox.Run("vnt2png", {"-q", "--output", (sandbox.Dir() / name).string(), "PIC.VNT"});
    EXPECT_EQ(run.exitCode, 0) << name << ": " << run.err;  // a re-run skips what is there
  }
  EXPECT_TRUE(fs::is_fifo(sandbox.Dir() / "pipe.png"));
  EXPECT_TRUE(fs::is_symlink(sandbox.Dir() / "link.png"));
  EXPECT_FALSE(fs::exists(sandbox.Dir() / "elsewhere.png"));
}

}  // namespace
