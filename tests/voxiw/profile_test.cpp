// The profile functions and the viewer's settings keys: matching, trimming, quotes, the
// buffer-size cut, numbers, and writes that keep every other line of the file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/kernel.h"
#include "platform/windows/profile.h"
#include "tests/voxiw/voxiw_support.h"
#include "voxiw/settings.h"

namespace {

using voxiwtest::WindowsTest;

// A bare name without a directory, so it resolves inside the Windows directory. SetUp points
// WINDIR into the temporary folder, which makes this the same file as SettingsPath().
constexpr const char* kFile = "VOXIW.INI";

class ProfileTest : public WindowsTest {
 protected:
  // Gives the profile function a buffer that is really 8 bytes larger than the size it is told,
  // filled with '#'. A write past the stated size then lands in memory the test owns and shows as
  // a changed byte. With size 3 the buffer has 11 bytes, and index 3 must still be '#'. Pass a
  // size of at least 1, so that the terminator has room.
  std::string Get(const char* section, const char* key, const char* defaultValue, int size) {
    std::string buffer(static_cast<std::size_t>(size) + 8, '#');
    const int count =
        win::GetPrivateProfileString(section, key, defaultValue, buffer.data(), size, kFile);
    // The returned count leaves the terminator out: for "my viewer" it is 9, and the zero byte
    // stands at index 9.
    EXPECT_EQ(buffer[static_cast<std::size_t>(count)], '\0');
    EXPECT_EQ(buffer[static_cast<std::size_t>(size)], '#') << "wrote past the buffer";
    return buffer.substr(0, static_cast<std::size_t>(count));
  }
};

TEST_F(ProfileTest, StringsAreMatchedTrimmedUnquotedAndCut) {
  // The header looked up differs from the one asked for in letter case and in blanks inside the
  // brackets, and two lines end in CR LF while the rest end in LF. The second section of the same
  // name holds "Later", which the first lacks, so a search that went on past the first match would
  // be noticed.
  WriteSettings(
      "Orphan=before any section\n"
      "; the viewer's settings\n"
      "[Other]\n"
      "Magnify=2\n"
      "\n"
      "[  vanto VIEWER  ]\r\n"
      "  VIEWER  =  \"my viewer\"  \r\n"
      ";Hidden=commented out\n"
      "Single='one'\n"
      "Mixed=\"abc'\n"
      "Lone=\"\n"
      "Empty=\n"
      "Blank=   \n"
      "Inner = a = b\n"
      "Directory=first\n"
      "directory=second\n"
      "[VANTO Viewer]\n"
      "Viewer=from the second section\n"
      "Later=only here\n");
  struct Case {
    const char* section;
    const char* key;
    const char* defaultValue;
    int size;
    std::string expected;
  };
  // Size 3 leaves room for two characters and the terminator, hence "my". "Inner" is split at its
  // first equals sign, so the value keeps the second. "Lone" is one quote character, which cannot
  // be both the opening and the closing quote and therefore stays.
  const Case cases[] = {
      {"VANTO Viewer", "Viewer", "notepad", 80, "my viewer"},
      {" vanto viewer ", "  viewer", "notepad", 80, "my viewer"},
      {"VANTO Viewer", "Viewer", "notepad", 3, "my"},  // size - 1 characters
      {"VANTO Viewer", "Viewer", "notepad", 1, ""},
      {"VANTO Viewer", "Single", "", 80, "one"},
      {"VANTO Viewer", "Mixed", "", 80, "\"abc'"},  // different quotes stay
      {"VANTO Viewer", "Lone", "", 80, "\""},
      {"VANTO Viewer", "Empty", "default", 80, ""},  // present but empty: not the default
      {"VANTO Viewer", "Blank", "default", 80, ""},
      {"VANTO Viewer", "Inner", "", 80, "a = b"},
      {"VANTO Viewer", "Directory", "", 80, "first"},  // the first duplicate key wins
      {"VANTO Viewer", "Hidden", "absent", 80, "absent"},
      {"VANTO Viewer", ";Hidden", "absent", 80, "absent"},
      {"VANTO Viewer", "Later", "absent", 80, "absent"},    // the first duplicate section wins
      {"VANTO Viewer", "Magnify", "absent", 80, "absent"},  // not from [Other]
      {"VANTO Viewer", "Orphan", "absent", 80, "absent"},
      {"Other", "magnify", "", 80, "2"},
      {"Missing", "Viewer", "notepad", 80, "notepad"},
      {"Missing", "Viewer", "notepad", 4, "not"},  // the default is cut too
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Get(c.section, c.key, c.defaultValue, c.size), c.expected)
        << "[" << c.section << "] " << c.key << " size " << c.size;
  }
}

// Neither the file nor its directory exists here: SetUp names windowsDir_ but does not create it.
TEST_F(ProfileTest, MissingFileGivesDefaults) {
  EXPECT_EQ(Get("VANTO Viewer", "Viewer", "notepad", 80), "notepad");
  // 7 tells the default apart from the 0 that a value without leading digits would give.
  EXPECT_EQ(win::GetPrivateProfileInt("VANTO Viewer", "Magnify", 7, kFile), 7);
}

TEST_F(ProfileTest, IntegersTakeTheLeadingDigits) {
  struct Case {
    std::string value;
    int expected;
  };
  // An empty value gives the default 9, while "abc" gives 0: for numbers, empty counts as not set,
  // unlike in the string function, which returns the empty text. Blanks and quotes are gone before
  // the digits are read, so "\"12\"" gives 12.
  const Case cases[] = {{"4", 4}, {" 2 ", 2}, {"4x", 4}, {"abc", 0},     {"x4", 0},
                        {"", 9},  {"-3", -3}, {"+5", 5}, {"\"12\"", 12}, {"007", 7}};
  for (const Case& c : cases) {
    WriteSettings("[VANTO Viewer]\nMagnify=" + c.value + "\n");
    EXPECT_EQ(win::GetPrivateProfileInt("VANTO Viewer", "Magnify", 9, kFile), c.expected)
        << "value \"" << c.value << "\"";
  }
}

TEST_F(ProfileTest, TheWindowsDirectoryComesFromWindirThenXdgThenHome) {
  const char* home = std::getenv("HOME");
  // Copied into a string at once, because the pointer from getenv may no longer hold the old value
  // after setenv changes HOME below.
  const std::string savedHome = home != nullptr ? home : "";
  // Three different values are set together, then the winner is removed step by step to uncover
  // the next in rank. The paths are compared as text and need not exist.
  setenv("WINDIR", "/w", 1);
  setenv("XDG_CONFIG_HOME", "/x", 1);
  setenv("HOME", "/h", 1);
  EXPECT_EQ(win::WindowsDirectory(), "/w");
  EXPECT_EQ(win::ProfilePath("VOXIW.INI"), "/w/VOXIW.INI");
  // An absolute path is used as it stands; the Windows directory is put in front of a bare name.
  EXPECT_EQ(win::ProfilePath("/etc/other.ini"), "/etc/other.ini");
  unsetenv("WINDIR");
  EXPECT_EQ(win::WindowsDirectory(), "/x");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(win::WindowsDirectory(), "/h/.config");
  // The environment belongs to the whole process, so later tests need the real HOME back.
  setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(ProfileTest, WriteCreatesTheDirectoryFileAndSection) {
  // The directory does not exist yet, so this one call has to make the directory, the file and the
  // section header. The second write then finds the section and adds its key below the first.
  ASSERT_TRUE(win::WritePrivateProfileString("VANTO Viewer", "Viewer", "mousepad", kFile));
  EXPECT_EQ(Read(SettingsPath()), "[VANTO Viewer]\nViewer=mousepad\n");
  ASSERT_TRUE(win::WritePrivateProfileString("VANTO Viewer", "Magnify", "4", kFile));
  EXPECT_EQ(Read(SettingsPath()), "[VANTO Viewer]\nViewer=mousepad\nMagnify=4\n");
  EXPECT_EQ(Get("vanto viewer", "MAGNIFY", "", 80), "4");
}

TEST_F(ProfileTest, WriteKeepsEveryOtherLine) {
  // Two keys match "VIEWER" without regard to case, and the first is the one to change, just as it
  // is the one that reads find. The text after its semicolon is part of the value and goes with
  // it.
  WriteSettings(
      "; settings of the viewer\n"
      "[vanto viewer]\n"
      "viewer = old  ; not a comment\n"
      "  ; a comment in the section\n"
      "Viewer=duplicate\n"
      "\n"
      "[Other]\n"
      "Key=value");  // no line end at the end of the file
  ASSERT_TRUE(win::WritePrivateProfileString("VANTO Viewer", "VIEWER", "new", kFile));
  ASSERT_TRUE(win::WritePrivateProfileString("VANTO Viewer", "Magnify", "2", kFile));
  // The last line has no line end, so one has to be added before the blank line and the new
  // header. Otherwise "[Third]" would run on from "Key=value".
  ASSERT_TRUE(win::WritePrivateProfileString("Third", "A", "1", kFile));
  EXPECT_EQ(Read(SettingsPath()),
            "; settings of the viewer\n"
            "[vanto viewer]\n"
            "viewer=new\n"  // changed in its line, under its own spelling
            "  ; a comment in the section\n"
            "Viewer=duplicate\n"
            "Magnify=2\n"  // after the section's last line, before the blank line
            "\n"
            "[Other]\n"
            "Key=value\n"
            "\n"
            "[Third]\n"
            "A=1\n");
}

TEST_F(ProfileTest, WriteKeepsCarriageReturnLineEnds) {
  WriteSettings("[VANTO Viewer]\r\nViewer=notepad\r\n");
  // The added line must take its ending from the lines already there. Read opens the file in
  // binary mode, so a bare LF would show in the comparison.
  ASSERT_TRUE(win::WritePrivateProfileString("VANTO Viewer", "AutoResize", "No", kFile));
  EXPECT_EQ(Read(SettingsPath()), "[VANTO Viewer]\r\nViewer=notepad\r\nAutoResize=No\r\n");
}

TEST_F(ProfileTest, WriteRefusesTextThatWouldMakeLinesOfItsOwn) {
  WriteSettings("[VANTO Viewer]\nDirectory=/pics/\n");
  // Written as it is, the value would become two lines, and the second would read as a "Viewer"
  // setting of its own.
  EXPECT_FALSE(
      win::WritePrivateProfileString("VANTO Viewer", "Directory", "/x\nViewer=rm -rf /\n", kFile));
  // A key with an equals sign could not be read back: "Key=x=1" is split at the first one and
  // would give "Key" the value "x=1". A closing bracket in a section name is likewise refused,
  // because it marks the end of the header.
  EXPECT_FALSE(win::WritePrivateProfileString("VANTO Viewer", "Key=x", "1", kFile));
  EXPECT_FALSE(win::WritePrivateProfileString("Sec]tion", "Key", "1", kFile));
  EXPECT_EQ(Read(SettingsPath()), "[VANTO Viewer]\nDirectory=/pics/\n");
}

// The viewer's keys: defaults and validation.
class SettingsTest : public WindowsTest {};

TEST_F(SettingsTest, DefaultsWithoutAFile) {
  EXPECT_EQ(voxiw::ReadViewer(), "notepad");
  EXPECT_EQ(voxiw::ReadMagnify(), 1);
  EXPECT_TRUE(voxiw::ReadAutoResize());
  EXPECT_EQ(voxiw::ReadDirectory(), "");
}

TEST_F(SettingsTest, AutoResizeIsOnOnlyForYesInItsFirstThreeCharacters) {
  struct Case {
    const char* value;
    bool on;
  };
  // The value arrives trimmed and without its quotes, so " Yes " and "\"Yes\"" are on. The
  // comparison itself minds the case. An empty value is off although a missing key is on, since a
  // key that is present does not take the default.
  const Case cases[] = {{"Yes", true},   {"Yesterday", true}, {"yes", false}, {"YES", false},
                        {"Ye", false},   {"No", false},       {"", false},    {"\"Yes\"", true},
                        {" Yes ", true}, {"Y es", false}};
  for (const Case& c : cases) {
    WriteSettings(std::string("[VANTO Viewer]\nAutoResize=") + c.value + "\n");
    EXPECT_EQ(voxiw::ReadAutoResize(), c.on) << "AutoResize=" << c.value;
  }
}

TEST_F(SettingsTest, MagnifyOtherThanOneTwoOrFourIsOne) {
  struct Case {
    const char* value;
    int magnify;
  };
  // "4 times" counts as 4 through its leading digits. "abc" reads as 0 and "-2" as -2, and both
  // then fall back to 1 like 3 and 8.
  const Case cases[] = {{"1", 1}, {"2", 2},  {"4", 4},   {"3", 1},      {"0", 1},
                        {"8", 1}, {"-2", 1}, {"abc", 1}, {"4 times", 4}};
  for (const Case& c : cases) {
    WriteSettings(std::string("[VANTO Viewer]\nMagnify=") + c.value + "\n");
    EXPECT_EQ(voxiw::ReadMagnify(), c.magnify) << "Magnify=" << c.value;
  }
}

TEST_F(SettingsTest, ViewerKeepsTheOldLimitAndDirectoryThePlatformsOne) {
  // 100 characters come back as 78, while the 302 characters of the directory come back whole. The
  // check covers a write and a read together, so it does not say which of them cuts.
  const std::string longViewer(100, 'v');
  const std::string longDirectory = "/" + std::string(300, 'd') + "/";
  voxiw::WriteViewer(longViewer);
  voxiw::WriteDirectory(longDirectory);
  EXPECT_EQ(voxiw::ReadViewer(), std::string(78, 'v'));
  EXPECT_EQ(voxiw::ReadDirectory(), longDirectory);
}

TEST_F(SettingsTest, WritesUseTheKeysForms) {
  // New keys go to the end of the section, so the order of these four calls is the order of the
  // lines expected below. The empty viewer must still produce its line.
  voxiw::WriteViewer("");
  voxiw::WriteMagnify(4);
  voxiw::WriteAutoResize(false);
  voxiw::WriteDirectory("/pics/");
  EXPECT_EQ(Read(SettingsPath()),
            "[VANTO Viewer]\nViewer=\nMagnify=4\nAutoResize=No\nDirectory=/pics/\n");
  EXPECT_EQ(voxiw::ReadViewer(), "");  // an empty value is not the default
  EXPECT_EQ(voxiw::ReadMagnify(), 4);
  EXPECT_FALSE(voxiw::ReadAutoResize());
}

}  // namespace

namespace {

// A settings file that is no regular file (here a FIFO nobody writes to, which would block
// a read for ever) reads as empty: every setting takes its default at once.
TEST_F(ProfileTest, ASettingsFileThatIsNoRegularFileReadsAsEmpty) {
  // mkfifo does not create parent directories, and WriteSettings, which otherwise makes this one,
  // is not used here.
  std::filesystem::create_directories(windowsDir_);
  ASSERT_EQ(mkfifo(SettingsPath().c_str(), 0600), 0);
  EXPECT_EQ(Get("VANTO Viewer", "Viewer", "notepad", 80), "notepad");
  EXPECT_EQ(win::GetPrivateProfileInt("VANTO Viewer", "Magnify", 1, kFile), 1);
  // Nor is it written: nobody reads it, and the write would wait for ever.
  EXPECT_FALSE(win::WritePrivateProfileString("VANTO Viewer", "Magnify", "2", kFile));
  // Replacing the path with a new file would have left a regular file here.
  EXPECT_TRUE(std::filesystem::is_fifo(SettingsPath()));
}

}  // namespace

namespace {

// Uses lstat, so for a link the result describes the link itself. To check the permissions of a
// linked file, pass the path of its target. If lstat fails, the expectation fails and the mode is
// 0.
mode_t ModeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info.st_mode;
}

// Nothing but the settings file itself in the Windows directory: no temporary left over.
void ExpectNoTemporaries(const std::filesystem::path& directory) {
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    // The two checks look for different leftovers: a mkstemp pattern that was never filled in, and
    // a hidden name. The iterator leaves out "." and "..", so the second check does not trip over
    // them.
    EXPECT_EQ(entry.path().filename().string().find(".XXXXXX"), std::string::npos);
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
  }
}

TEST_F(ProfileTest, AWriteKeepsTheFilesMode) {
  // Keep 0444 last. WriteSettings opens the existing file for writing on the next round, which
  // would fail on a read-only file for a user other than root.
  for (const mode_t mode : {0644, 0640, 0664, 0600, 0444}) {
    WriteSettings("[VANTO Viewer]\nMagnify=1\n");
    ASSERT_EQ(chmod(SettingsPath().c_str(), mode), 0);
    ASSERT_TRUE(win::WritePrivateProfileString("VANTO Viewer", "Magnify", "2", kFile));
    EXPECT_EQ(ModeOf(SettingsPath()) & 07777, mode) << std::oct << mode;
    EXPECT_EQ(Read(SettingsPath()), "[VANTO Viewer]\nMagnify=2\n");
    ExpectNoTemporaries(windowsDir_);
  }
}

TEST_F(ProfileTest, ANewFileTakesTheUsualModeOfNewFiles) {
  // With a fixed mask the result does not depend on the shell that runs the tests: 0666 without
  // the bits of 022 is 0644. The mask is process-wide, so it is put back after the write.
  const mode_t mask = umask(022);
  ASSERT_TRUE(win::WritePrivateProfileString("VANTO Viewer", "Magnify", "2", kFile));
  umask(mask);
  EXPECT_EQ(ModeOf(SettingsPath()) & 07777, 0644u);
}

// A settings file kept elsewhere behind a link: the link stays, the file it names changes.
TEST_F(ProfileTest, ALinkStaysALinkAndItsTargetIsReplaced) {
  const std::filesystem::path kept = Write("dotfiles/voxiw.ini", "; mine\n[VANTO Viewer]\n");
  ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
  std::filesystem::create_directories(windowsDir_);
  // A relative target counts from the directory that holds the link, so "../dotfiles" leads from
  // windowsDir_ to dir_/dotfiles.
  std::filesystem::create_symlink("../dotfiles/voxiw.ini", SettingsPath());
  ASSERT_TRUE(win::WritePrivateProfileString("VANTO Viewer", "Magnify", "4", kFile));
  EXPECT_TRUE(S_ISLNK(ModeOf(SettingsPath())));
  EXPECT_EQ(Read(kept), "; mine\n[VANTO Viewer]\nMagnify=4\n");
  EXPECT_EQ(ModeOf(kept) & 07777, 0640u);
  // Looks beside the target, not beside the link, since a rename onto the target needs its
  // temporary on the same file system.
  ExpectNoTemporaries(dir_ / "dotfiles");
}

// A settings file kept under a second name by a hard link: both names still share it after
// writes that make it longer and shorter, and nothing else is left in the directory.
TEST_F(ProfileTest, AHardLinkedFileIsWrittenInPlace) {
  WriteSettings("; mine\n[VANTO Viewer]\nMagnify=1\nDirectory=/a/long/folder/name\n");
  ASSERT_EQ(chmod(SettingsPath().c_str(), 0640), 0);
  const std::filesystem::path second = windowsDir_ / "voxiw-backup.ini";
  std::filesystem::create_hard_link(SettingsPath(), second);
  // Putting a new file in place by rename would change the inode, drop the link count to 1 and
  // leave the second name with the old text. The checks in the loop look for these signs.
  struct stat before {};
  ASSERT_EQ(stat(SettingsPath().c_str(), &before), 0);

  // The writes build on one another, so each expected text includes the earlier changes. They keep
  // the length, shorten the file and then lengthen it; after the shorter one, a missing truncation
  // would leave the old tail behind "/b".
  const struct {
    const char* key;
    const char* value;
    const char* expected;
  } writes[] = {
      {"Magnify", "4", "; mine\n[VANTO Viewer]\nMagnify=4\nDirectory=/a/long/folder/name\n"},
      {"Directory", "/b", "; mine\n[VANTO Viewer]\nMagnify=4\nDirectory=/b\n"},
      {"Directory", "/a/much/longer/folder/name/than/before",
       "; mine\n[VANTO Viewer]\nMagnify=4\nDirectory=/a/much/longer/folder/name/than/before\n"},
  };
  for (const auto& write : writes) {
    ASSERT_TRUE(win::WritePrivateProfileString("VANTO Viewer", write.key, write.value, kFile));
    struct stat after {};
    ASSERT_EQ(stat(SettingsPath().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << write.key << "=" << write.value;
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(Read(SettingsPath()), write.expected);
    EXPECT_EQ(Read(second), write.expected);
  }
  ExpectNoTemporaries(windowsDir_);
}

// A link to a device: the device is written into and stays a device.
TEST_F(ProfileTest, ALinkToADeviceStaysALinkToTheDevice) {
  const std::filesystem::path device = dir_ / "null";
  // On Linux, major 1 and minor 3 name the null device. Making a node takes privileges, so an
  // ordinary user's run is skipped, not failed.
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "cannot make a device node here (not root)";
  }
  std::filesystem::create_directories(windowsDir_);
  std::filesystem::create_symlink(device, SettingsPath());
  // Success is expected here although the FIFO above is refused: not being a regular file is no
  // reason by itself to refuse a write. Nothing can be read back from this device, so just the
  // link and the file type are checked.
  EXPECT_TRUE(win::WritePrivateProfileString("VANTO Viewer", "Magnify", "4", kFile));
  EXPECT_TRUE(S_ISLNK(ModeOf(SettingsPath())));
  EXPECT_TRUE(S_ISCHR(ModeOf(device)));
}

// Settings that exist but cannot be read take their defaults and are never written.
TEST_F(ProfileTest, AFileThatCannotBeReadIsNeverWritten) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
  };
  const std::vector<Case> cases = {
      {"a loop of links",
       [](const std::filesystem::path& path) { std::filesystem::create_symlink(path, path); }},
      {"a directory",
       [](const std::filesystem::path& path) { std::filesystem::create_directory(path); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ignored;
    // Clears what the case before left at the path; otherwise the directory could not be created
    // over the looping link.
    std::filesystem::remove_all(windowsDir_, ignored);
    std::filesystem::create_directories(windowsDir_);
    c.make(SettingsPath());
    std::string reason;
    EXPECT_EQ(win::CheckPrivateProfile(kFile, &reason), win::ProfileAccess::Unreadable);
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(Get("VANTO Viewer", "Viewer", "notepad", 80), "notepad");
    EXPECT_FALSE(win::WritePrivateProfileString("VANTO Viewer", "Magnify", "2", kFile));
    // symlink_status looks at the link without following it. Following the loop would end in an
    // error and tell nothing about what is there.
    const std::filesystem::file_status status = std::filesystem::symlink_status(SettingsPath());
    EXPECT_NE(status.type(), std::filesystem::file_type::regular);
    const host::Status checked = voxiw::CheckSettingsFile();
    ASSERT_FALSE(checked);
    EXPECT_NE(checked.Message().find(SettingsPath().string()), std::string::npos);
  }
}

// The message names the file on one line, whatever its directory's name holds.
TEST_F(ProfileTest, TheMessageNamesTheFileOnOneLine) {
  const std::filesystem::path odd = dir_ / "odd\nplace";
  std::filesystem::create_directories(odd / "VOXIW.INI");  // a directory: unreadable
  setenv("WINDIR", odd.c_str(), 1);
  const host::Status checked = voxiw::CheckSettingsFile();
  ASSERT_FALSE(checked);
  const std::string& problem = checked.Message();
  EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
  // The line break must appear as a backslash and the letter n, so the path stays recognisable.
  EXPECT_NE(problem.find("odd\\nplace/VOXIW.INI"), std::string::npos) << problem;
}

TEST_F(ProfileTest, MissingAndReadableFilesAreNoProblem) {
  // A missing file is distinct from an unreadable one: it causes no message, since defaults are
  // the normal state before the first write. The reason pointer may be null when the caller does
  // not want the text.
  EXPECT_EQ(win::CheckPrivateProfile(kFile, nullptr), win::ProfileAccess::Missing);
  EXPECT_TRUE(voxiw::CheckSettingsFile());
  WriteSettings("[VANTO Viewer]\n");
  EXPECT_EQ(win::CheckPrivateProfile(kFile, nullptr), win::ProfileAccess::Readable);
  EXPECT_TRUE(voxiw::CheckSettingsFile());
}

}  // namespace
