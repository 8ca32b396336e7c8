// DOS memory, file lookup and reading, and the machine file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/dos/dos_file.h"
#include "platform/dos/dos_keyboard.h"
#include "platform/dos/dos_memory.h"
#include "platform/dos/run_time.h"
#include "platform/machine/machine_file.h"
#include "tests/support/host_status.h"
#include "tests/support/memory_console.h"
#include "tests/support/process.h"

namespace {

using pc98::DosError;

// Blocks are counted in paragraphs of 16 bytes. After 12000 of 12500 are taken, 500 remain, so a
// request for 501 misses by a single paragraph and reports 500 as the largest that would fit.
TEST(DosMemory, AllocatesWithinTheFreeParagraphs) {
  pc98::DosMemory memory(12500);
  const pc98::DosAllocation first = memory.Allocate(12000);
  ASSERT_EQ(first.error, DosError::None);
  ASSERT_NE(first.bytes, nullptr);
  first.bytes[12000 * 16 - 1] = 1;  // the whole block is usable
  const pc98::DosAllocation second = memory.Allocate(501);
  EXPECT_EQ(second.error, DosError::InsufficientMemory);
  EXPECT_EQ(second.largestParagraphs, 500);
  // The segment identifies the block to release, and a second release of it must be refused. The
  // last allocation asks for all 12500 paragraphs, so it succeeds only if the release gave back
  // the whole block and the failed request took nothing.
  EXPECT_EQ(memory.Release(first.segment), DosError::None);
  EXPECT_EQ(memory.Release(first.segment), DosError::InvalidBlock);
  EXPECT_EQ(memory.Allocate(12500).error, DosError::None);
}

TEST(DosMemory, FreeParagraphsFromTheEnvironment) {
  struct Case {
    const char* value;  // nullptr: unset
    bool ok;
    std::uint32_t paragraphs;
  };
  // An unset variable gives the default of 36000. The accepted range ends at 65535, and 65536 is
  // one past it. "12k" must not be read as 12: the whole value has to be a number.
  const Case cases[] = {{nullptr, true, 36000}, {"11999", true, 11999}, {"0", true, 0},
                        {"65535", true, 65535}, {"65536", false, 0},    {"12k", false, 0},
                        {"-1", false, 0}};
  for (const Case& c : cases) {
    if (c.value == nullptr) {
      unsetenv("VANTO_DOS_FREE");
    } else {
      setenv("VANTO_DOS_FREE", c.value, 1);
    }
    std::uint32_t paragraphs = 0;
    std::string error;
    EXPECT_EQ(pc98::DosMemory::FreeFromEnvironment(paragraphs, error), c.ok) << c.value;
    if (c.ok) {
      EXPECT_EQ(paragraphs, c.paragraphs);
    } else {
      EXPECT_NE(error.find("VANTO_DOS_FREE"), std::string::npos);
    }
  }
  // The environment belongs to the whole test process, so the last bad value is removed before
  // other tests run.
  unsetenv("VANTO_DOS_FREE");
}

class DosFiles : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(sandbox.Dir() / "Pics" / "Sub");
    sandbox.Write("Pics/Sub/Photo.VNT", "abc");
    // The file is 10003 bytes long, and its distinct tail shows up a read that stops early or
    // repeats a block.
    sandbox.Write("Pics/plain.txt", std::string(10000, 'z') + "END");
  }
  // A backslash in the relative part survives the join, because it is an ordinary character in a
  // POSIX path. Splitting at it is left to the code under test.
  std::string At(const std::string& relative) { return (sandbox.Dir() / relative).string(); }
  vantotest::Sandbox sandbox;
};

TEST_F(DosFiles, NamesAreFoundWithoutRegardToCase) {
  std::string host;
  EXPECT_EQ(pc98::ResolveDosPath(At("pics/sub/PHOTO.vnt"), host), DosError::None);
  // The result carries the spelling found on disk, not the spelling asked for.
  EXPECT_EQ(host, At("Pics/Sub/Photo.VNT"));
  EXPECT_EQ(pc98::ResolveDosPath(At("PICS\\SUB\\photo.vnt"), host), DosError::None)
      << "backslash separates directories";
  EXPECT_EQ(host, At("Pics/Sub/Photo.VNT"));
}

TEST_F(DosFiles, MissingFileAndMissingPathAreToldApart) {
  std::string host;
  // Only the last name is missing here, which is a missing file. A missing directory, or a plain
  // file used as one, is a missing path, and an empty name counts as a missing file.
  EXPECT_EQ(pc98::ResolveDosPath(At("Pics/none.vnt"), host), DosError::FileNotFound);
  EXPECT_EQ(pc98::ResolveDosPath(At("Nowhere/photo.vnt"), host), DosError::PathNotFound);
  EXPECT_EQ(pc98::ResolveDosPath(At("Pics/plain.txt/photo.vnt"), host), DosError::PathNotFound);
  EXPECT_EQ(pc98::ResolveDosPath("", host), DosError::FileNotFound);
}

TEST_F(DosFiles, DirectoriesAndUnreadableFilesAreRefused) {
  pc98::DosFile file;
  EXPECT_EQ(file.Open(At("Pics/Sub")), DosError::AccessDenied);
  EXPECT_FALSE(file.IsOpen());
  if (geteuid() != 0) {  // root reads every file whatever its mode
    chmod(At("Pics/plain.txt").c_str(), 0);
    EXPECT_EQ(file.Open(At("Pics/plain.txt")), DosError::AccessDenied);
  }
}

TEST_F(DosFiles, ByteAndBlockReadsGiveTheFileInOrder) {
  pc98::DosFile file;
  ASSERT_EQ(file.Open(At("pics/PLAIN.TXT")), DosError::None);
  std::string got;
  std::uint8_t byte = 0;
  // The first 5000 bytes come singly and the other 5003 in blocks: twenty of 250 and a last one of
  // 3. Both kinds of read must therefore share one position in the file.
  for (int i = 0; i < 5000; ++i) {
    ASSERT_TRUE(file.ReadByte(byte));
    got += static_cast<char>(byte);
  }
  char block[250];
  std::size_t n;
  while ((n = file.Read(block, sizeof block)) > 0)
    got.append(block, n);
  EXPECT_EQ(got, std::string(10000, 'z') + "END");
  EXPECT_FALSE(file.ReadByte(byte));
  EXPECT_FALSE(file.Failed()) << "the end of a file is no failure";
}

TEST(MachineFile, CreatedInThePowerOnStateAndShared) {
  vantotest::Sandbox sandbox;
  pc98::MachineFile first, second;
  ASSERT_TRUE(vantotest::Succeeded(first.Open(sandbox.MachinePath())));
  EXPECT_EQ(std::filesystem::file_size(sandbox.MachinePath()), sizeof(pc98::MachineState));
  EXPECT_EQ(first.State().graphicsOn, 0);
  // The low entries can follow their index, as 7 and 15 do here, but entry 8 has green 4, so the
  // palette is not a plain ramp.
  EXPECT_EQ(first.State().palette[7].red, 7);
  EXPECT_EQ(first.State().palette[15].blue, 15);
  EXPECT_EQ(first.State().palette[8].green, 4);
  ASSERT_TRUE(vantotest::Succeeded(second.Open(sandbox.MachinePath())));
  first.State().pages[1][2][31999] = 0x5A;
  EXPECT_EQ(second.State().pages[1][2][31999], 0x5A) << "both mappings see one machine";
}

TEST(MachineFile, ForeignFilesAreRefusedAndKept) {
  vantotest::Sandbox sandbox;
  const std::string small = sandbox.Write("small", "not a machine").string();
  // This content has the right size, so a check of the size alone would accept it.
  std::string sameSize(sizeof(pc98::MachineState), 'x');
  const std::string other = sandbox.Write("other", sameSize).string();
  for (const std::string& path : {small, other, sandbox.Dir().string()}) {
    // A directory has no bytes to compare, so its text stays empty and the comparison below is
    // skipped.
    const std::string before = std::filesystem::is_directory(path) ? "" : vantotest::ReadFile(path);
    pc98::MachineFile machine;
    const host::Status opened = machine.Open(path);
    EXPECT_FALSE(opened) << path;
    EXPECT_NE(opened.Message().find(path), std::string::npos) << opened.Message();
    if (!before.empty()) {
      EXPECT_EQ(vantotest::ReadFile(path), before) << "never overwritten";
    }
  }
}

// Off a terminal every byte is a key; CR and LF are both Return; the end of input ends the
// program with exit code 1 after "input ended".
TEST(DosKeyboard, BytesAreKeysAndEndOfInputEndsTheProgram) {
  // The keys come through a pipe, as from a program that feeds the menu.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string keys = "8 \n\r2";
  ASSERT_EQ(write(ends[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  // Closing the write end lets the reader see the end of input after five bytes. While it stayed
  // open, the sixth ReadKey would wait forever.
  close(ends[1]);
  std::FILE* input = fdopen(ends[0], "r");
  ASSERT_NE(input, nullptr);
  vantotest::MemoryConsole console;
  {
    pc98::DosKeyboard keyboard(input, console.Get());
    EXPECT_EQ(keyboard.ReadKey(), '8');
    EXPECT_EQ(keyboard.ReadKey(), ' ');
    // The line feed and the carriage return after it give two separate Returns, not one merged
    // pair.
    EXPECT_EQ(keyboard.ReadKey(), pc98::Key::Return);
    EXPECT_EQ(keyboard.ReadKey(), pc98::Key::Return);
    EXPECT_EQ(keyboard.ReadKey(), '2');
    // Starting from 0 makes the check below fail if ReadKey returns without throwing.
    int exitCode = 0;
    try {
      keyboard.ReadKey();
    } catch (const pc98::ProgramExit& exit) {
      exitCode = exit.Code();
    }
    EXPECT_EQ(exitCode, 1);
  }
  std::fclose(input);
  EXPECT_EQ(console.Output(), "input ended\n");
}

}  // namespace
