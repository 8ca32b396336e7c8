// The machine file under faults: power-on cut short, damaged headers, full and read-only
// disks, files cut while mapped, special files, links and other users' files in its place,
// the private default directory, and two programs on one machine at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/machine_file.h"
#include "platform/machine/machine_hold.h"
#include "tests/support/environment_guard.h"
#include "tests/support/host_status.h"
#include "tests/support/process.h"
#include "tests/support/screen_files.h"

namespace {

using vantotest::ProcessResult;
using vantotest::Sandbox;
namespace fs = std::filesystem;

constexpr std::size_t kMachineBytes = sizeof(pc98::MachineState);
constexpr uid_t kNobody = 65534;

// Pixels and palette alike.
bool SameScreen(const vantotest::ScreenPicture& a, const vantotest::ScreenPicture& b) {
  return std::memcmp(a.frame.Data(), b.frame.Data(), pc98::IndexedFrame::kPixels) == 0 &&
         std::memcmp(a.palette.data(), b.palette.data(), sizeof a.palette) == 0;
}

bool IsOneErrorLine(const std::string& text) {
  return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

// The bytes of a power-on machine, as a fresh machine file holds them.
std::string PowerOnBytes() {
  auto state = std::make_unique<pc98::MachineState>();
  pc98::PowerOn(*state);
  return std::string(reinterpret_cast<const char*>(state.get()), kMachineBytes);
}

// A machine file's bytes but for the count of screen changes, which every run moves on.
std::string WithoutGeneration(std::string bytes) {
  bytes.replace(offsetof(pc98::MachineState, generation), 4, 4, '\0');
  return bytes;
}

std::string Shell(const std::string& text) {
  return "'" + text + "'";
}

// A small tmpfs mounted in the sandbox: a disk that can be filled or made read-only.
class SmallDisk {
 public:
  SmallDisk(const Sandbox& sandbox, int kilobytes) : dir_(sandbox.Dir() / "disk") {
    fs::create_directory(dir_);
    const ProcessResult mount = sandbox.Run(
        "/bin/mount", {"-t", "tmpfs", "-o", "size=" + std::to_string(kilobytes) + "k,mode=0755",
                       "tmpfs", dir_.string()});
    mounted_ = mount.exitCode == 0;
    if (!mounted_) why_ = "cannot mount a tmpfs here: " + mount.err;
  }
  ~SmallDisk() {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }
  const fs::path& Dir() const { return dir_; }

  // Fills what is left of the disk with a file.
  void Fill() const {
    std::ofstream fill(dir_ / "fill", std::ios::binary);
    const std::string block(4096, 'f');
    while (fill.write(block.data(), block.size())) {
    }
  }
  bool MakeReadOnly(const Sandbox& sandbox) const {
    return sandbox.Run("/bin/mount", {"-o", "remount,ro", dir_.string()}).exitCode == 0;
  }

 private:
  fs::path dir_;
  bool mounted_ = false;
  std::string why_;
};

// A machine file of the right size whose pages are a hole: only its header has blocks.
void WriteSparseMachine(const fs::path& path) {
  const std::string header = PowerOnBytes().substr(0, 256);
  std::ofstream file(path, std::ios::binary);
  file.write(header.data(), header.size());
  file.close();
  fs::resize_file(path, kMachineBytes);
}

std::vector<std::string> Leftovers(const fs::path& dir, const std::string& except) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name != except && name != "fill") names.push_back(name);
  }
  return names;
}

TEST(MachinePowerOn, TheSignatureIsNeverClearedOnTheWay) {
  // A reader beside a loop of power-ons, as pc98 shot beside pc98 reset: every look at the
  // header finds the machine file's signature.
  Sandbox sandbox;
  pc98::MachineFile writer, reader;
  ASSERT_TRUE(vantotest::Succeeded(writer.Open(sandbox.MachinePath())));
  ASSERT_TRUE(vantotest::Succeeded(reader.Open(sandbox.MachinePath())));
  const volatile char* signature = reader.State().signature.data();
  std::atomic<bool> done{false};
  std::atomic<int> torn{0}, looks{0};
  std::thread watcher([&] {
    while (!done || looks < 1000) {
      char seen[8];
      for (int i = 0; i < 8; ++i)
        seen[i] = signature[i];
      if (std::memcmp(seen, pc98::kMachineSignature.data(), 8) != 0) ++torn;
      ++looks;
    }
  });
  while (looks < 1000) {
  }
  for (int i = 0; i < 5000; ++i)
    pc98::PowerOn(writer.State());
  done = true;
  watcher.join();
  EXPECT_GT(looks.load(), 0);
  EXPECT_EQ(torn.load(), 0) << "looks at a cleared signature, of " << looks.load();
  EXPECT_TRUE(vantotest::ReadFile(sandbox.MachinePath()) == PowerOnBytes());
}

TEST(MachineReset, RepairsADamagedHeaderOfTheRightSizeOnly) {
  struct Case {
    const char* name;
    std::size_t at, length;  // the bytes of a power-on file that are damaged
    char value;
  };
  for (const Case& c : {Case{"header cleared", 0, 256, 0}, Case{"signature cleared", 0, 8, 0},
                        Case{"version changed", 8, 1, 9}, Case{"size changed", 12, 1, 7},
                        Case{"all cleared", 0, kMachineBytes, 0}}) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    std::string damaged = PowerOnBytes();
    damaged.replace(c.at, c.length, std::string(c.length, c.value));
    damaged[300] = 0x55;  // a page byte: reset clears it
    sandbox.Write("machine.pc98", damaged);

    const ProcessResult view = sandbox.Run("view16", {"X.VNT"});
    EXPECT_EQ(view.exitCode, 1);
    EXPECT_TRUE(IsOneErrorLine(view.err)) << view.err;
    EXPECT_TRUE(vantotest::ReadFile(sandbox.MachinePath()) == damaged) << "only reset repairs";

    const ProcessResult reset = sandbox.Run("pc98", {"reset"});
    EXPECT_EQ(reset.exitCode, 0) << reset.err;
    EXPECT_TRUE(WithoutGeneration(vantotest::ReadFile(sandbox.MachinePath())) ==
                WithoutGeneration(PowerOnBytes()));
    const ProcessResult shot = sandbox.Run("pc98", {"shot", "s.png"});
    EXPECT_EQ(shot.exitCode, 0) << shot.err;
  }
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{256}, kMachineBytes - 1, kMachineBytes + 1}) {
    SCOPED_TRACE(size);
    Sandbox sandbox;
    const std::string other(size, '\0');
    sandbox.Write("machine.pc98", other);
    const ProcessResult reset = sandbox.Run("pc98", {"reset"});
    EXPECT_EQ(reset.exitCode, 1);
    EXPECT_TRUE(IsOneErrorLine(reset.err)) << reset.err;
    EXPECT_NE(reset.err.find("wrong size"), std::string::npos) << reset.err;
    EXPECT_TRUE(vantotest::ReadFile(sandbox.MachinePath()) == other) << "never overwritten";
  }
}

TEST(MachineReset, KilledAtAnyMomentLeavesAMachineFile) {
  Sandbox sandbox;
  ASSERT_EQ(sandbox.Run("pc98", {"reset"}).exitCode, 0);
  // Kills spread over the whole run of a reset, each followed by a look at the machine.
  const std::string script =
      "i=0; while [ $i -lt 40 ]; do " + Shell(vantotest::ProgramPath("pc98")) +
      " reset & p=$!; sleep 0.00$((i % 10))$((i % 7)); kill -9 $p 2>/dev/null;"
      " wait $p 2>/dev/null; " +
      Shell(vantotest::ProgramPath("pc98")) + " shot s.png >/dev/null || exit 1; i=$((i+1)); done";
  const ProcessResult run = sandbox.Run("/bin/sh", {"-c", script}, "", 60000);
  EXPECT_EQ(run.exitCode, 0) << run.err;
}

TEST(MachineFileSpace, AFullDiskIsAMessageNeverABusError) {
  Sandbox sandbox;
  SmallDisk disk(sandbox, 512);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  sandbox.Write("PIC.VNT", vantotest::ReadFile(vantotest::SourcePath("samples/BARS.VNT")));
  const fs::path sparse = disk.Dir() / "sparse.machine";
  WriteSparseMachine(sparse);
  disk.Fill();

  // A new machine file finds no room; a sparse one finds none for its pages.
  struct Case {
    const char* machine;
    const char* program;
    std::vector<std::string> args;
  };
  // The PNG for pc98 load, made on a machine of its own beside the disk.
  sandbox.SetEnv("VANTO_MACHINE", (sandbox.Dir() / "spare.machine").string());
  vantotest::LoadScreen(sandbox, vantotest::PlainPicture(3));
  fs::rename(sandbox.Dir() / "loaded.png", sandbox.Dir() / "PIC.png");
  const fs::path fresh = disk.Dir() / "new.machine";
  for (const Case& c :
       {Case{"new.machine", "pc98", {"reset"}}, Case{"new.machine", "view16", {"PIC.VNT"}},
        Case{"sparse.machine", "view16", {"PIC.VNT"}}, Case{"sparse.machine", "pc98", {"reset"}},
        Case{"sparse.machine", "pc98", {"load", "PIC.png"}}}) {
    SCOPED_TRACE(std::string(c.program) + " on " + c.machine);
    sandbox.SetEnv("VANTO_MACHINE", (disk.Dir() / c.machine).string());
    const ProcessResult run = sandbox.Run(c.program, c.args, "\n");
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("no room for the machine file"), std::string::npos) << run.err;
    EXPECT_TRUE(IsOneErrorLine(run.err)) << run.err;
  }
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_EQ(Leftovers(disk.Dir(), "sparse.machine"), std::vector<std::string>{});
}

TEST(MachineFileSpace, AFileSizeLimitIsAMessageNeverASignal) {
  // Under a limit of 4 KiB a new machine file, the printer's file and the PNGs of a shot
  // and of vnt2png cannot be written: each program says so in one line. (A program that
  // ends before reading its Return leaves the shell's printf a broken pipe, not the
  // program's to report.)
  Sandbox sandbox;
  sandbox.Write("PIC.VNT", vantotest::ReadFile(vantotest::SourcePath("samples/PHOTO.VNT")));
  ASSERT_EQ(sandbox.Run("view16", {"PIC.VNT"}, "\n").exitCode, 0);
  sandbox.SetEnv("VANTO_PRINTER", (sandbox.Dir() / "out.prn").string());
  struct Case {
    const char* machine;
    std::string command;
  };
  for (const Case& c :
       {Case{"new.machine", "pc98 reset"}, Case{"new.machine", "view16 PIC.VNT"},
        Case{"machine.pc98", "prnout PIC.VNT"}, Case{"machine.pc98", "pc98 shot s.png"},
        Case{"machine.pc98", "vnt2png -q --output v.png PIC.VNT"}}) {
    SCOPED_TRACE(c.command);
    sandbox.SetEnv("VANTO_MACHINE", (sandbox.Dir() / c.machine).string());
    const ProcessResult run = sandbox.Run(
        "/bin/sh", {"-c", "ulimit -f 8; printf '\\n' 2>/dev/null | " +
                              Shell(vantotest::ProgramPath("").string()) + "/" + c.command});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_TRUE(IsOneErrorLine(run.err)) << run.err;
  }
  EXPECT_FALSE(fs::exists(sandbox.Dir() / "new.machine"));
  EXPECT_FALSE(fs::exists(sandbox.Dir() / "s.png"));
  EXPECT_FALSE(fs::exists(sandbox.Dir() / "v.png"));
}

TEST(MachineFileSpace, AFileCutWhileMappedEndsTheProgramWithOneLine) {
  Sandbox sandbox;
  sandbox.Write("PIC.VNT", vantotest::ReadFile(vantotest::SourcePath("samples/BARS.VNT")));
  // view16 has the machine mapped and waits for Return after the header; the machine file
  // is cut to a few bytes meanwhile, then Return lets it draw.
  const std::string script =
      "mkfifo in; " + Shell(vantotest::ProgramPath("view16")) +
      " PIC.VNT <in >out 2>err & exec 3>in; "
      "n=0; until grep -q 'Data Area' out; do sleep 0.02; n=$((n+1)); [ $n -gt 500 ] && exit 9; "
      "done; truncate -s 1000 machine.pc98; echo >&3; exec 3>&-; wait $!; echo \"status $?\"";
  const ProcessResult run = sandbox.Run("/bin/sh", {"-c", script});
  EXPECT_EQ(run.out, "status 1\n") << run.err;
  const std::string err = vantotest::ReadFile(sandbox.Dir() / "err");
  EXPECT_TRUE(IsOneErrorLine(err)) << err;
  EXPECT_NE(err.find("view16: the machine file"), std::string::npos) << err;
}

TEST(MachineFileSpace, ShotReadsAMachineOnAReadOnlyDisk) {
  Sandbox sandbox;
  SmallDisk disk(sandbox, 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  sandbox.SetEnv("VANTO_MACHINE", (disk.Dir() / "m.machine").string());
  vantotest::ScreenPicture picture = vantotest::PlainPicture(5);
  picture.Fill(10, 20, 30, 40, 9);
  vantotest::LoadScreen(sandbox, picture);
  ASSERT_TRUE(disk.MakeReadOnly(sandbox));
  EXPECT_EQ(vantotest::Differences(picture, vantotest::ShotScreen(sandbox)), "");
  const ProcessResult reset = sandbox.Run("pc98", {"reset"});
  EXPECT_EQ(reset.exitCode, 1);
  EXPECT_TRUE(IsOneErrorLine(reset.err)) << reset.err;
  EXPECT_NE(reset.err.find("Read-only file system"), std::string::npos) << reset.err;
}

TEST(MachineFileNames, SpecialFilesLinksAndOtherUsersFilesAreRefusedByName) {
  Sandbox sandbox;
  ASSERT_EQ(mkfifo((sandbox.Dir() / "fifo").c_str(), 0600), 0);
  fs::create_directory(sandbox.Dir() / "dir");
  const std::string good = PowerOnBytes();
  sandbox.Write("target.machine", good);
  fs::create_symlink(sandbox.Dir() / "target.machine", sandbox.Dir() / "link");
  fs::create_symlink(sandbox.Dir() / "missing.machine", sandbox.Dir() / "dangling");
  sandbox.Write("theirs.machine", good);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown((sandbox.Dir() / "theirs.machine").c_str(), kNobody, kNobody), 0);
    chmod((sandbox.Dir() / "theirs.machine").c_str(), 0666);
  }
  struct Case {
    std::string machine;
    std::string says;
  };
  std::vector<Case> cases = {
      {(sandbox.Dir() / "fifo").string(), "is a FIFO, not a machine file"},
      {"/dev/null", "/dev/null is a character device, not a machine file"},
      {(sandbox.Dir() / "dir").string(), "is a directory, not a machine file"},
      {(sandbox.Dir() / "link").string(), "is a symbolic link"},
      {(sandbox.Dir() / "dangling").string(), "is a symbolic link"},
  };
  if (root) cases.push_back({(sandbox.Dir() / "theirs.machine").string(), "another user"});
  for (const Case& c : cases) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"pc98", "shot", "s.png"},
                                                 {"pc98", "reset"},
                                                 {"view16", "X.VNT"}}) {
      SCOPED_TRACE(c.machine + " " + args[0] + " " + args[1]);
      sandbox.SetEnv("VANTO_MACHINE", c.machine);
      const ProcessResult run =
          sandbox.Run(args[0], std::vector<std::string>(args.begin() + 1, args.end()), "", 5000);
      EXPECT_FALSE(run.timedOut);
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_TRUE(IsOneErrorLine(run.err)) << run.err;
      EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
  }
  EXPECT_TRUE(vantotest::ReadFile(sandbox.Dir() / "target.machine") == good);
  EXPECT_TRUE(vantotest::ReadFile(sandbox.Dir() / "theirs.machine") == good);
  EXPECT_FALSE(fs::exists(sandbox.Dir() / "missing.machine"));
  EXPECT_FALSE(fs::exists(sandbox.Dir() / "s.png"));
}

TEST(MachineFileNames, TheDefaultLiesInAPrivateDirectoryOfTheUser) {
  Sandbox sandbox;
  const fs::path home = sandbox.Dir() / "home";
  const fs::path shared = sandbox.Dir() / "tmp";
  fs::create_directories(home);
  fs::create_directories(shared);
  sandbox.UnsetEnv("VANTO_MACHINE");
  sandbox.UnsetEnv("XDG_RUNTIME_DIR");
  sandbox.SetEnv("XDG_STATE_HOME", "");
  sandbox.SetEnv("HOME", home.string());
  sandbox.SetEnv("TMPDIR", shared.string());
  const ProcessResult reset = sandbox.Run("pc98", {"reset"});
  EXPECT_EQ(reset.exitCode, 0) << reset.err;
  const fs::path dir = home / ".local/state/vanto";
  EXPECT_TRUE(WithoutGeneration(vantotest::ReadFile(dir / "pc98.machine")) ==
              WithoutGeneration(PowerOnBytes()));
  struct stat info {};
  ASSERT_EQ(stat(dir.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::is_empty(shared)) << "nothing in the shared temporary directory";

  // XDG_STATE_HOME names the place instead of ~/.local/state.
  sandbox.SetEnv("XDG_STATE_HOME", (sandbox.Dir() / "state").string());
  EXPECT_EQ(sandbox.Run("pc98", {"reset"}).exitCode, 0);
  EXPECT_TRUE(fs::exists(sandbox.Dir() / "state/vanto/pc98.machine"));

  // A directory others may enter or that is not the user's is not used.
  chmod((sandbox.Dir() / "state/vanto").c_str(), 0755);
  ProcessResult open = sandbox.Run("pc98", {"shot", "s.png"});
  EXPECT_EQ(open.exitCode, 1);
  EXPECT_TRUE(IsOneErrorLine(open.err)) << open.err;
  EXPECT_NE(open.err.find("open to other users (mode 0755"), std::string::npos) << open.err;
  if (geteuid() == 0) {
    chmod((sandbox.Dir() / "state/vanto").c_str(), 0700);
    ASSERT_EQ(chown((sandbox.Dir() / "state/vanto").c_str(), kNobody, kNobody), 0);
    open = sandbox.Run("pc98", {"shot", "s.png"});
    EXPECT_EQ(open.exitCode, 1);
    EXPECT_NE(open.err.find("belongs to another user"), std::string::npos) << open.err;
  }
  EXPECT_FALSE(fs::exists(sandbox.Dir() / "s.png"));
}

TEST(MachineFileNames, DefaultPathsFollowTheEnvironment) {
  vantotest::EnvironmentGuard env;
  env.Set("VANTO_MACHINE", std::nullopt);
  env.Set("XDG_RUNTIME_DIR", "/run/user/1234");
  EXPECT_EQ(pc98::MachineFilePath(), "/run/user/1234/vanto-pc98.machine");
  env.Set("XDG_RUNTIME_DIR", std::nullopt);
  env.Set("XDG_STATE_HOME", "/state");
  EXPECT_EQ(pc98::MachineFilePath(), "/state/vanto/pc98.machine");
  env.Set("XDG_STATE_HOME", std::nullopt);
  env.Set("HOME", "/home/someone/");
  EXPECT_EQ(pc98::MachineFilePath(), "/home/someone/.local/state/vanto/pc98.machine");
  env.Set("VANTO_MACHINE", "/some/where");
  EXPECT_EQ(pc98::MachineFilePath(), "/some/where");
}

// Two pictures of different palettes, each shown once alone to know its screen.
class MachineSharing : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"PHOTO.VNT", "ASTRO.VNT"}) {
      sandbox_.Write(name,
                     vantotest::ReadFile(vantotest::SourcePath(std::string("samples/") + name)));
    }
    ASSERT_EQ(sandbox_.Run("view16", {"PHOTO.VNT"}, "\n").exitCode, 0);
    photo_ = vantotest::ShotScreen(sandbox_);
    ASSERT_EQ(sandbox_.Run("view16", {"ASTRO.VNT"}, "\n").exitCode, 0);
    astro_ = vantotest::ShotScreen(sandbox_);
    ASSERT_NE(vantotest::Differences(photo_, astro_), "");
    ASSERT_NE(std::memcmp(photo_.palette.data(), astro_.palette.data(), sizeof photo_.palette), 0);
  }
  bool IsOneWholePicture(const vantotest::ScreenPicture& screen) const {
    return SameScreen(screen, photo_) || SameScreen(screen, astro_);
  }
  Sandbox sandbox_;
  vantotest::ScreenPicture photo_, astro_;
};

TEST_F(MachineSharing, TwoViewersAtOnceLeaveOneWholePicture) {
  int waited = 0;
  for (int pair = 0; pair < 40; ++pair) {
    SCOPED_TRACE(pair);
    ProcessResult first, second;
    std::thread other([&] { second = sandbox_.Run("view16", {"ASTRO.VNT"}, "\n"); });
    first = sandbox_.Run("view16", {"PHOTO.VNT"}, "\n");
    other.join();
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(second.exitCode, 0) << second.err;
    for (const ProcessResult* run : {&first, &second}) {
      // A viewer that waited said so once, naming the other.
      if (run->err.empty()) continue;
      ++waited;
      EXPECT_TRUE(IsOneErrorLine(run->err)) << run->err;
      EXPECT_EQ(run->err.rfind("view16: waiting for view16 (process ", 0), 0u) << run->err;
    }
    EXPECT_TRUE(IsOneWholePicture(vantotest::ShotScreen(sandbox_)));
  }
  RecordProperty("waited", waited);
}

TEST_F(MachineSharing, AShotWaitsForTheProgramThatDraws) {
  // view16 holds the machine while it waits for Return; the shot taken meanwhile waits,
  // says for whom, and then shows the finished picture.
  const std::string script =
      "mkfifo in; " + Shell(vantotest::ProgramPath("view16")) +
      " PHOTO.VNT <in >out & exec 3>in; "
      "n=0; until grep -q 'Data Area' out; do sleep 0.02; n=$((n+1)); [ $n -gt 500 ] && exit 9; "
      "done; " +
      Shell(vantotest::ProgramPath("pc98")) +
      " shot early.png >/dev/null 2>shot.err & shot=$!; "
      // The shot has started waiting once it said so.
      "n=0; until [ -s shot.err ]; do sleep 0.02; n=$((n+1)); [ $n -gt 500 ] && exit 9; done; "
      "[ -e early.png ] && echo 'shot before the picture'; echo >&3; exec 3>&-; wait $shot; "
      "echo \"shot $?\"";
  const ProcessResult run = sandbox_.Run("/bin/sh", {"-c", script});
  EXPECT_EQ(run.out, "shot 0\n") << run.err;
  const std::string err = vantotest::ReadFile(sandbox_.Dir() / "shot.err");
  EXPECT_TRUE(IsOneErrorLine(err)) << err;
  EXPECT_EQ(err.rfind("pc98: waiting for view16 (process ", 0), 0u) << err;
  fs::rename(sandbox_.Dir() / "early.png", sandbox_.Dir() / "kept.png");
  EXPECT_EQ(vantotest::Differences(photo_, vantotest::ShotScreen(sandbox_)), "");
  EXPECT_TRUE(vantotest::ReadFile(sandbox_.Dir() / "kept.png") ==
              vantotest::ReadFile(sandbox_.Dir() / "shot.png"));
}

TEST_F(MachineSharing, TheMenuHandsTheMachineToItsViewers) {
  // vntmenu holds the machine and starts pc98-command, voxim16 and view16 in turn: none of
  // them waits for another, and a program beside them waits for the whole chain.
  sandbox_.UnsetEnv("COMSPEC");
  fs::remove(sandbox_.Dir() / "ASTRO.VNT");
  const ProcessResult menu = sandbox_.Run("vntmenu", {}, "\n\nk", 20000);
  EXPECT_EQ(menu.exitCode, 0) << menu.out << menu.err;
  EXPECT_EQ(menu.err, "");
  EXPECT_NE(menu.out.find("Push any key"), std::string::npos) << menu.out;
  EXPECT_EQ(vantotest::Differences(photo_, vantotest::ShotScreen(sandbox_)), "");
}

// A hold that /proc/locks does not show on this file (here this process's own, through
// another descriptor) is waited for as any other: announced once, naming no one, and
// taken when it ends.
TEST(MachineHold, AHolderThatCannotBeToldIsWaitedForWithOneNotice) {
  Sandbox sandbox;
  const std::string path = sandbox.Write("held.machine", "x").string();
  const int held = open(path.c_str(), O_RDWR | O_CLOEXEC);
  const int waiting = open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_GE(waiting, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  const fs::path errPath = sandbox.Dir() / "err";
  const int errFile = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(errFile, 0);
  std::fflush(stderr);
  const int savedErr = dup(STDERR_FILENO);
  dup2(errFile, STDERR_FILENO);
  std::atomic<int> result{-2};
  std::string error;
  std::thread holder(
      [&] { result = pc98::HoldMachine(waiting, pc98::HoldKind::Exclusive, "SHOWN", error); });
  const bool announced = vantotest::WaitFor(
      [&] { return vantotest::ReadFile(errPath).find("SHOWN") != std::string::npos; }, 10000);
  flock(held, LOCK_UN);
  holder.join();
  std::fflush(stderr);
  dup2(savedErr, STDERR_FILENO);
  close(savedErr);
  close(errFile);
  EXPECT_TRUE(announced);
  EXPECT_EQ(result, waiting) << error;
  const std::string err = vantotest::ReadFile(errPath);
  EXPECT_TRUE(IsOneErrorLine(err)) << err;
  EXPECT_NE(err.find(": waiting for another program, which is using the machine SHOWN\n"),
            std::string::npos)
      << err;
  close(waiting);
  close(held);
}

}  // namespace
