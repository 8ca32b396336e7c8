// Output files written safely: what each kind of target becomes, what is kept of a replaced
// file, and that no temporary is ever left, with unnamed and with named temporaries.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host/output_file.h"
#include "platform/host/shown_name.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using vantotest::ReadFile;
using vantotest::Sandbox;

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

host::Status Write(const fs::path& target, const std::string& text,
                   host::Existing existing = host::Existing::Replace) {
  return host::WriteFile(target.string(), existing, text);
}

// Every case runs with unnamed temporaries and with named ones.
class OutputFileTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { host::UseNamedTemporariesOnly(GetParam()); }
  void TearDown() override { host::UseNamedTemporariesOnly(false); }
  Sandbox sandbox_;
};

INSTANTIATE_TEST_SUITE_P(Temporaries, OutputFileTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Named" : "Unnamed"; });

TEST_P(OutputFileTest, ANewFileGetsTheUsualModeAndNothingElseIsLeft) {
  const mode_t mask = umask(022);
  const host::Status status = Write(sandbox_.Dir() / "new.png", "fresh");
  umask(mask);
  ASSERT_TRUE(status) << status.Message();
  EXPECT_EQ(ReadFile(sandbox_.Dir() / "new.png"), "fresh");
  EXPECT_EQ(fs::status(sandbox_.Dir() / "new.png").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  EXPECT_EQ(Names(sandbox_.Dir()), std::vector<std::string>{"new.png"});
}

TEST_P(OutputFileTest, AReplacedFileKeepsItsModeAndGroup) {
  const fs::path target = sandbox_.Write("old.png", "old bytes, longer than the new ones");
  ASSERT_EQ(chmod(target.c_str(), 0604), 0);
  ASSERT_EQ(chown(target.c_str(), getuid(), 1), 0);  // a group of its own (root may do so)
  ASSERT_TRUE(Write(target, "new"));
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  EXPECT_EQ(info.st_gid, 1u);
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(Names(sandbox_.Dir()), std::vector<std::string>{"old.png"});
}

TEST_P(OutputFileTest, ALinkStaysALinkAndItsFinalTargetInAnotherDirectoryIsWritten) {
  fs::create_directory(sandbox_.Dir() / "real");
  const fs::path file = sandbox_.Write("real/file.png", "old");
  fs::create_symlink("real/file.png", sandbox_.Dir() / "middle");
  fs::create_symlink("middle", sandbox_.Dir() / "out.png");  // a chain of two links
  ASSERT_TRUE(Write(sandbox_.Dir() / "out.png", "through"));
  EXPECT_TRUE(fs::is_symlink(sandbox_.Dir() / "out.png"));
  EXPECT_EQ(fs::read_symlink(sandbox_.Dir() / "out.png"), "middle");
  EXPECT_EQ(ReadFile(file), "through");
  EXPECT_EQ(Names(sandbox_.Dir()), (std::vector<std::string>{"middle", "out.png", "real"}));
  EXPECT_EQ(Names(sandbox_.Dir() / "real"), std::vector<std::string>{"file.png"});
}

TEST_P(OutputFileTest, ADanglingLinkGetsItsTargetCreated) {
  fs::create_directory(sandbox_.Dir() / "real");
  fs::create_symlink("real/later.png", sandbox_.Dir() / "out.png");
  ASSERT_TRUE(Write(sandbox_.Dir() / "out.png", "made"));
  EXPECT_TRUE(fs::is_symlink(sandbox_.Dir() / "out.png"));
  EXPECT_EQ(ReadFile(sandbox_.Dir() / "real/later.png"), "made");
}

TEST_P(OutputFileTest, AFifoIsWrittenIntoForItsReader) {
  const fs::path fifo = sandbox_.Dir() / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  auto reader = std::async(std::launch::async, [&] { return ReadFile(fifo); });
  const host::Status status = Write(fifo, "to the reader");
  ASSERT_TRUE(status) << status.Message();
  EXPECT_EQ(reader.get(), "to the reader");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(Names(sandbox_.Dir()), std::vector<std::string>{"pipe"});
}

TEST_P(OutputFileTest, ACharacterDeviceIsWrittenIntoAndStaysADevice) {
  // A null device of the test's own, so that no fault here can touch the system's.
  const fs::path device = sandbox_.Dir() / "null";
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "no mknod";
  const int probe = open(device.c_str(), O_WRONLY);
  if (probe < 0) GTEST_SKIP() << "devices cannot be opened here";
  close(probe);
  const host::Status status = Write(device, "into nothing");
  ASSERT_TRUE(status) << status.Message();
  struct stat info {};
  ASSERT_EQ(lstat(device.c_str(), &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_EQ(info.st_rdev, makedev(1, 3));
  EXPECT_EQ(Names(sandbox_.Dir()), std::vector<std::string>{"null"});
}

TEST_P(OutputFileTest, OtherKindsOfFilesAreRefusedAndKept) {
  fs::create_directory(sandbox_.Dir() / "dir");
  const fs::path socketPath = sandbox_.Dir() / "sock";
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  struct Case {
    std::string name;
    std::string message;
  };
  for (const Case& c :
       {Case{"dir", "dir is a directory"},
        Case{"sock", "sock is neither a regular file nor a FIFO or character device"},
        Case{"missing/out.png", "cannot write DIR/missing/out.png: No such file or directory"}}) {
    const host::Status status = Write(sandbox_.Dir() / c.name, "x");
    std::string expected = c.message;
    if (expected.find("DIR") != std::string::npos) {
      expected.replace(expected.find("DIR"), 3, sandbox_.Dir().string());
    } else {
      expected = (sandbox_.Dir() / "").string() + expected;
    }
    EXPECT_EQ(status.Message(), expected) << c.name;
  }
  close(sock);
  EXPECT_TRUE(fs::is_directory(sandbox_.Dir() / "dir"));
  EXPECT_TRUE(fs::is_socket(socketPath));
  EXPECT_EQ(Names(sandbox_.Dir()), (std::vector<std::string>{"dir", "sock"}));
}

TEST_P(OutputFileTest, KeepRefusesAnythingThereAndCreatesOnlyANewFile) {
  const fs::path there = sandbox_.Write("there.png", "kept");
  fs::create_symlink("nowhere", sandbox_.Dir() / "link.png");
  for (const fs::path& target : {there, sandbox_.Dir() / "link.png"}) {
    host::OutputFile out;
    const host::Status status = out.Open(target.string(), host::Existing::Keep);
    EXPECT_FALSE(status);
    EXPECT_TRUE(out.TargetExists()) << target;
  }
  EXPECT_EQ(ReadFile(there), "kept");
  EXPECT_FALSE(fs::exists(sandbox_.Dir() / "nowhere"));

  // A name taken while the output is written is not replaced either.
  host::OutputFile out;
  ASSERT_TRUE(out.Open((sandbox_.Dir() / "race.png").string(), host::Existing::Keep));
  std::fputs("mine", out.Stream());
  sandbox_.Write("race.png", "theirs");
  const host::Status committed = out.Commit();
  EXPECT_FALSE(committed);
  EXPECT_TRUE(out.TargetExists());
  EXPECT_EQ(ReadFile(sandbox_.Dir() / "race.png"), "theirs");
  EXPECT_EQ(Names(sandbox_.Dir()), (std::vector<std::string>{"link.png", "race.png", "there.png"}));

  ASSERT_TRUE(Write(sandbox_.Dir() / "new.png", "new", host::Existing::Keep));
  EXPECT_EQ(ReadFile(sandbox_.Dir() / "new.png"), "new");
}

TEST_P(OutputFileTest, AnOutputNotCommittedLeavesTheTargetAndNoTemporary) {
  const fs::path target = sandbox_.Write("out.png", "before");
  {
    host::OutputFile out;
    ASSERT_TRUE(out.Open(target.string(), host::Existing::Replace));
    std::fputs("half", out.Stream());
  }
  EXPECT_EQ(ReadFile(target), "before");
  EXPECT_EQ(Names(sandbox_.Dir()), std::vector<std::string>{"out.png"});
}

TEST_P(OutputFileTest, ANameTakenByADirectoryMeanwhileIsNotReplaced) {
  host::OutputFile out;
  ASSERT_TRUE(out.Open((sandbox_.Dir() / "out.png").string(), host::Existing::Replace));
  fs::create_directory(sandbox_.Dir() / "out.png");
  EXPECT_FALSE(out.Commit());
  EXPECT_TRUE(fs::is_directory(sandbox_.Dir() / "out.png"));
  EXPECT_EQ(Names(sandbox_.Dir()), std::vector<std::string>{"out.png"});
}

TEST_P(OutputFileTest, TemporariesOfDeadProcessesAreRemovedOthersKept) {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  waitpid(child, nullptr, 0);  // its pid is now free
  const std::string dead = host::TemporaryName("out.png", child);
  const std::string live = host::TemporaryName("out.png", getppid());
  const std::string foreign = ".out.png.otherhost-" + std::to_string(child) + "-1.tmp";
  for (const std::string& name : {dead, live, foreign})
    sandbox_.Write(name, "partial");
  ASSERT_TRUE(Write(sandbox_.Dir() / "other.png", "x"));
  EXPECT_EQ(Names(sandbox_.Dir()), (std::vector<std::string>{foreign, live, "other.png"}));
}

// In place, a file that cannot grow to the new length is refused before a byte of it
// changes: here a file-size limit stands for a full disk.
TEST(RewriteInPlace, AFileThatCannotGrowIsRefusedUntouched) {
  Sandbox sandbox;
  const fs::path target = sandbox.Write("VOXIW.INI", "[Old]\nKey=kept\n");
  fs::create_hard_link(target, sandbox.Dir() / "second.ini");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    host::FailWritesPastTheSizeLimit();
    const struct rlimit limit { 8, 8 };
    setrlimit(RLIMIT_FSIZE, &limit);
    const host::Status grown = host::RewriteInPlace(target.string(), std::string(4096, 'x'), '\n');
    const bool named = !grown && grown.Message().find("VOXIW.INI") != std::string::npos;
    _exit(grown ? 1 : named ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: written anyway, 2: the refusal names no file";
  EXPECT_EQ(ReadFile(target), "[Old]\nKey=kept\n");
  EXPECT_EQ(ReadFile(sandbox.Dir() / "second.ini"), "[Old]\nKey=kept\n");
}

TEST(ShownName, ControlCharactersAndBrokenUtf8AreEscaped) {
  struct Case {
    std::string name, shown;
  };
  for (const Case& c : {
           Case{"plain.png", "plain.png"},
           Case{"two\nlines.png", "two\\nlines.png"},
           Case{"a\rb\tc", "a\\rb\\tc"},
           Case{std::string("nul\0x", 5), "nul\\x00x"},
           Case{"esc\x1b[2J", "esc\\x1B[2J"},
           Case{"del\x7f", "del\\x7F"},
           Case{"\xe5\x86\x99\xe7\x9c\x9f.png", "\xe5\x86\x99\xe7\x9c\x9f.png"},  // kept
           Case{"c1\xc2\x9b", "c1\\xC2\\x9B"},
           Case{"sjis\x8e\xca", "sjis\\x8E\\xCA"},
           Case{"cut\xe5\x86", "cut\\xE5\\x86"},
           Case{"back\\slash", "back\\slash"},
       }) {
    EXPECT_EQ(host::ShownName(c.name), c.shown);
  }
}

}  // namespace
