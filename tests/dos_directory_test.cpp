// DOS directory search, 8.3 aliases and their opening, command tails, the environment and
// program execution.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_exec.h"
#include "platform/dos/dos_file.h"
#include "tests/support/environment_guard.h"
#include "tests/support/process.h"

namespace {

using pc98::DosError;
namespace Attr = pc98::DosAttribute;

TEST(DosNames, WhichHostNamesDosHoldsAsTheyAre) {
  struct Case {
    const char* name;
    bool valid;
  };
  const Case cases[] = {
      {"PIC.VNT", true},
      {"pic.vnt", true},
      {"ABCDEFGH.VNT", true},
      {"A", true},
      {"A.B", true},
      {"!#$%&'()", true},
      {"-@^_`{}~.X", true},
      {"ABCDEFGHI.VNT", false},
      {"PIC.VNTX", false},
      {"PIC.", false},
      {".VNT", false},
      {"", false},
      {"A.B.C", false},
      {"MY PIC.VNT", false},
      {"A+B.VNT", false},
      {"A;B.VNT", false},
      {"PIC[1].VNT", false},
      {"A\x1B.VNT", false},
      // Shift-JIS: a double-byte character counts two bytes, a half-width katakana one.
      {"写真.VNT", true},
      {"写真写真.VNT", true},
      {"写真写真A.VNT", false},
      {"ｱｲｳｴｵｶｷｸ.ｹｺｻ", true},
      {"ｱｲｳｴｵｶｷｸｹ.VNT", false},
      {"PIC.写", true},
      {"PIC.写A", true},
      {"PIC.写真", false},
      {"写 真.VNT", false},
      {"写真+.VNT", false},
      {"～.VNT", true},         // U+FF5E: 8160h, which reads back as U+FF5E
      {"〜.VNT", false},        // U+301C: also written 8160h, but read back as U+FF5E
      {"café.VNT", false},      // no é in CP932
      {"\xE7\x94.VNT", false},  // no UTF-8
  };
  for (const Case& c : cases)
    EXPECT_EQ(pc98::IsDosName(c.name), c.valid) << c.name;
}

TEST(DosNames, AliasBasisKeepsWhatDosAllows) {
  struct Case {
    const char* hostName;
    const char* base;
    const char* extension;
  };
  const Case cases[] = {
      {"My Long Picture.vnt", "MYLONGPICTURE", "VNT"},
      {"x;touch PWNED;.vnt", "X_TOUCHPWNED_", "VNT"},
      {"archive.tar.gz", "ARCHIVETAR", "GZ"},  // dots of the base are dropped
      {".hidden.vnt", "HIDDEN", "VNT"},        // leading dots too
      {".profile", "PROFILE", ""},
      {"picture.jpeg", "PICTURE", "JPE"},
      {"画像.vnt", "画像", "VNT"},  // Shift-JIS characters are kept
      {"ｶﾞｿﾞｳ.vnt", "ｶﾞｿﾞｳ", "VNT"},
      {"café crème.vnt", "CAF_CR_ME", "VNT"},  // one "_" per character CP932 lacks
      {"\xE7\x94.\x94vnt", "_", "VNT"},        // no UTF-8: a lead byte "_", a stray byte dropped
      {"\xC0\x80x.vnt", "_X", "VNT"},          // C0 leads no UTF-8: "_", its stray byte dropped
      {"\xF8\x80\x80\x80y.vnt", "_Y", "VNT"},
      {"\xED\xA0\x80z.vnt", "_Z", "VNT"},  // a surrogate: no CP932 form
      {"pic.写真ab", "PIC", "写"},         // three bytes of extension
      {"〜.vnt", "_", "VNT"},              // no CP932 form that reads back
      {" .vnt", "_", "VNT"},
      {"a+b=c.v+t", "A_B_C", "V_T"},
  };
  for (const Case& c : cases) {
    const pc98::AliasBasis basis = pc98::AliasBasisOf(c.hostName);
    EXPECT_EQ(basis.base, c.base) << c.hostName;
    EXPECT_EQ(basis.extension, c.extension) << c.hostName;
  }
}

TEST(DosNames, LengthsAreCountedInShiftJisBytes) {
  struct Case {
    const char* text;
    std::size_t bytes;
  };
  const Case cases[] = {{"", 0},
                        {"PIC.VNT", 7},
                        {"写真.VNT", 8},
                        {"ｱｲｳ.VNT", 7},
                        {"café", 5},  // no CP932 form: its UTF-8 length
                        {"/C VOXIM16.EXE 写真.VNT -k ", 27}};
  for (const Case& c : cases)
    EXPECT_EQ(pc98::DosByteLength(c.text), c.bytes) << c.text;
  std::string cp932;
  ASSERT_TRUE(pc98::ToShiftJis("写真ｱ.VNT", cp932));
  EXPECT_EQ(cp932, "\x8E\xCA\x90\x5E\xB1.VNT");
}

TEST(DosPatterns, MatchAsDosMatchesEntryNames) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.VNT", "PIC.VNT", true},
      {"*.VNT", "pic.vnt", true},
      {"*.vnt", "PIC.VNT", true},
      {"*.VNT", "PIC.VN", false},
      {"*.VNT", "PIC", false},
      {"*.VNT", "VNT", false},
      {"*.*", "README", true},
      {"*", "README", true},
      {"*", "PIC.VNT", false},
      {"P?C.VNT", "PIC.VNT", true},
      {"P?C.VNT", "PC.VNT", false},
      {"PIC??.*", "PIC.X", true},
      {"P*X.VNT", "PICTURE.VNT", true},  // what follows "*" in its part is not looked at
      {"*.V*", "A.VNT", true},
      {"*.V*", "A.TXT", false},
      // In CP932 bytes: "?" is one byte, a double-byte character two.
      {"写*.VNT", "写真.VNT", true},
      {"?.VNT", "写.VNT", false},
      {"??.VNT", "写.VNT", true},
      {"ｱ?.VNT", "ｱｲ.VNT", true},
      {"写真.*", "写真.VNT", true},
      {"写真.*", "写具.VNT", false},
      // 斬 is 8E 61h: its second byte is no letter "a", or it would match 拶, 8E 41h.
      {"斬.VNT", "拶.VNT", false},
      {"斬.VNT", "斬.VNT", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc98::MatchesDosPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

class DosDirectory : public testing::Test {
 protected:
  std::string At(const std::string& relative) const { return (sandbox.Dir() / relative).string(); }
  std::vector<std::string> Search(const std::string& pattern, std::uint8_t mask) {
    std::vector<std::string> names;
    pc98::DosDirectorySearch search;
    for (DosError e = search.FindFirst(pattern, mask); e == DosError::None; e = search.FindNext()) {
      names.push_back(search.Found().name);
    }
    return names;
  }
  vantotest::Sandbox sandbox;
};

TEST_F(DosDirectory, ListsMatchesInAscendingOrderWithoutRegardToCase) {
  for (const char* name : {"b.vnt", "C.VNT", "a.Vnt", "D.VNTX", "E.VN", "f.vnt.txt", ".g.vnt"}) {
    sandbox.Write(name, "x");
  }
  std::filesystem::create_directory(sandbox.Dir() / "DIR.VNT");
  mkfifo(At("FIFO.VNT").c_str(), 0600);
  std::filesystem::create_symlink("nowhere", sandbox.Dir() / "LINK.VNT");
  std::filesystem::create_symlink("b.vnt", sandbox.Dir() / "TOB.VNT");

  // D.VNTX is no DOS name; its alias D~1.VNT keeps three letters of the extension and so
  // matches, as it does under DOS on a long-name file system.
  const std::string pattern = At("*.VNT");
  EXPECT_EQ(Search(pattern, 0),
            (std::vector<std::string>{"A.VNT", "B.VNT", "C.VNT", "D~1.VNT", "TOB.VNT"}))
      << "regular files only, through links; no FIFO, dangling link, directory or hidden file";
  EXPECT_EQ(Search(pattern, Attr::Directory | Attr::Hidden),
            (std::vector<std::string>{"A.VNT", "B.VNT", "C.VNT", "DIR.VNT", "D~1.VNT", "G~1.VNT",
                                      "TOB.VNT"}))
      << "a dot-file is hidden; its name is no DOS name";
  EXPECT_EQ(Search(At("*.vn"), 0), (std::vector<std::string>{"E.VN"}));
}

TEST_F(DosDirectory, FoundFilesCarryTheirAttributesAndSize) {
  sandbox.Write("RO.VNT", "12345");
  chmod(At("RO.VNT").c_str(), 0444);
  pc98::DosDirectorySearch search;
  ASSERT_EQ(search.FindFirst(At("ro.vnt"), 0), DosError::None);
  EXPECT_EQ(search.Found().name, "RO.VNT");
  EXPECT_EQ(search.Found().sizeBytes, 5u);
  EXPECT_EQ(search.Found().attributes, Attr::Archive | Attr::ReadOnly);
  EXPECT_EQ(search.FindNext(), DosError::NoMoreFiles);
  EXPECT_EQ(search.FindNext(), DosError::NoMoreFiles);
}

TEST_F(DosDirectory, NoMatchAndNoDirectoryAreErrors) {
  sandbox.Write("PIC.TXT", "x");
  pc98::DosDirectorySearch search;
  EXPECT_EQ(search.FindFirst(At("*.VNT"), 0x2F), DosError::FileNotFound);
  EXPECT_EQ(search.FindFirst(At("NOWHERE/*.VNT"), 0x2F), DosError::PathNotFound);
  EXPECT_EQ(search.FindFirst(At("PIC.TXT/*.VNT"), 0x2F), DosError::PathNotFound);
  EXPECT_EQ(search.FindNext(), DosError::NoMoreFiles);
}

TEST_F(DosDirectory, SearchesTheCurrentDirectoryAndDirectoriesNamedWithoutCase) {
  std::filesystem::create_directories(sandbox.Dir() / "Pics");
  sandbox.Write("Pics/ONE.VNT", "x");
  EXPECT_EQ(Search(At("PICS\\*.VNT"), 0), (std::vector<std::string>{"ONE.VNT"}));
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(sandbox.Dir() / "Pics");
  EXPECT_EQ(Search("*.VNT", 0), (std::vector<std::string>{"ONE.VNT"}));
  std::filesystem::current_path(before);
}

// Aliases worked out by the rules: the basis, cut to 6 characters before "~N", numbered in
// ascending order of the host names without regard to case (" 2" sorts before "."), past
// every name already taken by a DOS name of the directory.
TEST_F(DosDirectory, LongNamesAreListedAndOpenedUnderTheirAliases) {
  sandbox.Write("My Long Picture.vnt", "~4: ~3 is taken");
  sandbox.Write("My Long Picture 2.vnt", "~1");
  sandbox.Write("mylong~3.vnt", "a DOS name of its own");
  sandbox.Write("My Long Picture 3.vnt", "~2");
  sandbox.Write("x;touch PWNED;.vnt", "semicolons");
  sandbox.Write("Short.vnt", "short");
  EXPECT_EQ(Search(At("*.VNT"), 0),
            (std::vector<std::string>{"MYLONG~1.VNT", "MYLONG~2.VNT", "MYLONG~3.VNT",
                                      "MYLONG~4.VNT", "SHORT.VNT", "X_TOUC~1.VNT"}));

  struct Case {
    const char* name;
    const char* contents;
  };
  const Case cases[] = {{"MYLONG~1.VNT", "~1"},
                        {"mylong~2.vnt", "~2"},
                        {"MYLONG~3.VNT", "a DOS name of its own"},
                        {"MYLONG~4.VNT", "~4: ~3 is taken"},
                        {"X_TOUC~1.VNT", "semicolons"},
                        {"SHORT.VNT", "short"}};
  for (const Case& c : cases) {
    pc98::DosFile file;
    ASSERT_EQ(file.Open(At(c.name)), DosError::None) << c.name;
    char bytes[64];
    EXPECT_EQ(std::string(bytes, file.Read(bytes, sizeof bytes)), c.contents) << c.name;
  }
  std::string host;
  EXPECT_EQ(pc98::ResolveDosPath(At("MYLONG~5.VNT"), host), DosError::FileNotFound);
}

// Names a Japanese DOS held are DOS names as they are (letters upper-cased), found and
// opened by that name; only the others get aliases.
TEST_F(DosDirectory, ShiftJisNamesAreTheirOwnDosNames) {
  struct Case {
    const char* hostName;
    const char* dosName;  // as the search lists it
    const char* opened;   // a spelling the programs open it by
  };
  const Case cases[] = {
      {"写真.vnt", "写真.VNT", "写真.VNT"},
      {"ｱｲｳ.VNT", "ｱｲｳ.VNT", "ｱｲｳ.vnt"},
      {"Photo.Vnt", "PHOTO.VNT", "photo.VNT"},
      {"とても長い名前.vnt", "とても~1.VNT", "とても~1.vnt"},  // 14 bytes: too long
      {"ｱｲｳｴｵｶｷｸｹ.vnt", "ｱｲｳｴｵｶ~1.VNT", "ｱｲｳｴｵｶ~1.VNT"},       // 9 bytes
      {"café.vnt", "CAF_~1.VNT", "caf_~1.vnt"},                // not in CP932
      {"写 真.vnt", "写真~1.VNT", "写真~1.VNT"},               // a space
  };
  for (const Case& c : cases)
    sandbox.Write(c.hostName, c.hostName);
  std::vector<std::string> listed, hostNames;
  pc98::DosDirectorySearch search;
  for (DosError e = search.FindFirst(At("*.VNT"), 0); e == DosError::None; e = search.FindNext()) {
    listed.push_back(search.Found().name);
    hostNames.push_back(search.Found().hostName);
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"CAF_~1.VNT", "PHOTO.VNT", "とても~1.VNT", "写真.VNT",
                                              "写真~1.VNT", "ｱｲｳ.VNT", "ｱｲｳｴｵｶ~1.VNT"}));
  EXPECT_EQ(hostNames,
            (std::vector<std::string>{"café.vnt", "Photo.Vnt", "とても長い名前.vnt", "写真.vnt",
                                      "写 真.vnt", "ｱｲｳ.VNT", "ｱｲｳｴｵｶｷｸｹ.vnt"}));
  for (const Case& c : cases) {
    for (const char* name : {c.dosName, c.opened}) {
      pc98::DosFile file;
      ASSERT_EQ(file.Open(At(name)), DosError::None) << name;
      char bytes[64];
      EXPECT_EQ(std::string(bytes, file.Read(bytes, sizeof bytes)), c.hostName) << name;
    }
  }
}

// From ~10 on the base is cut to 5 bytes, never inside a double-byte character: 4 here.
TEST_F(DosDirectory, AliasesCutShiftJisBasesBetweenCharacters) {
  for (int i = 0; i <= 10; ++i)
    sandbox.Write("長い名前の写真" + std::to_string(i) + ".vnt", std::to_string(i));
  std::vector<std::string> expected{"長い~10.VNT", "長い~11.VNT"};
  for (int n = 1; n <= 9; ++n)
    expected.push_back("長い名~" + std::to_string(n) + ".VNT");
  EXPECT_EQ(Search(At("*.VNT"), 0), expected);
  // Numbered in ascending order of the host names: 0, 1, 10, 2, ... 9.
  for (const auto& [alias, contents] : {std::pair{"長い名~3.VNT", "10"},
                                        {"長い名~4.VNT", "2"},
                                        {"長い~10.VNT", "8"},
                                        {"長い~11.VNT", "9"}}) {
    pc98::DosFile file;
    ASSERT_EQ(file.Open(At(alias)), DosError::None) << alias;
    char bytes[8];
    EXPECT_EQ(std::string(bytes, file.Read(bytes, sizeof bytes)), contents) << alias;
  }
}

// Host names that are one DOS name without regard to case keep their own spellings, so that
// each is still opened by its own name.
TEST_F(DosDirectory, HostNamesEqualWithoutCaseKeepTheirSpellings) {
  sandbox.Write("pic.vnt", "lower");
  sandbox.Write("PIC.VNT", "upper");
  sandbox.Write("other.vnt", "other");
  EXPECT_EQ(Search(At("*.VNT"), 0), (std::vector<std::string>{"OTHER.VNT", "PIC.VNT", "pic.vnt"}));
  for (const auto& [name, contents] :
       {std::pair{"pic.vnt", "lower"}, {"PIC.VNT", "upper"}, {"OTHER.VNT", "other"}}) {
    pc98::DosFile file;
    ASSERT_EQ(file.Open(At(name)), DosError::None) << name;
    char bytes[8];
    EXPECT_EQ(std::string(bytes, file.Read(bytes, sizeof bytes)), contents) << name;
  }
}

TEST_F(DosDirectory, AliasesNameDirectoriesOnTheWay) {
  std::filesystem::create_directories(sandbox.Dir() / "Holiday Pictures" / "Day one");
  sandbox.Write("Holiday Pictures/Day one/Beach at noon.vnt", "sand");
  pc98::DosFile file;
  ASSERT_EQ(file.Open(At("HOLIDA~1\\DAYONE~1\\BEACHA~1.VNT")), DosError::None);
  char bytes[8];
  EXPECT_EQ(std::string(bytes, file.Read(bytes, sizeof bytes)), "sand");
  std::string host;
  EXPECT_EQ(pc98::ResolveDosPath(At("HOLIDA~2/DAYONE~1/BEACHA~1.VNT"), host),
            DosError::PathNotFound);
}

TEST(DosCommandTail, WordsAreSplitAtSpaces) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(pc98::SplitCommandTail("/C VOXIM16.EXE PIC.VNT -k "),
            (Words{"/C", "VOXIM16.EXE", "PIC.VNT", "-k"}));
  EXPECT_EQ(pc98::SplitCommandTail("  a   b"), (Words{"a", "b"}));
  EXPECT_EQ(pc98::SplitCommandTail("a;b $(c) 'd'"), (Words{"a;b", "$(c)", "'d'"}));
  EXPECT_EQ(pc98::SplitCommandTail("   "), Words{});
  EXPECT_EQ(pc98::SplitCommandTail(""), Words{});
}

TEST(DosEnvironment, ComspecDefaultsToTheSuitesInterpreter) {
  vantotest::EnvironmentGuard env;
  env.Set("COMSPEC", std::nullopt);
  // The test binary is built beside the programs.
  const std::string interpreter = (std::filesystem::path(VANTO_BIN_DIR) / "pc98-command").string();
  EXPECT_EQ(pc98::ReadEnvironment("COMSPEC"), interpreter);
  env.Set("COMSPEC", "");
  EXPECT_EQ(pc98::ReadEnvironment("COMSPEC"), interpreter);
  env.Set("COMSPEC", "/some/shell");
  EXPECT_EQ(pc98::ReadEnvironment("COMSPEC"), "/some/shell");
  env.Set("VANTO_NOT_SET_ANYWHERE", std::nullopt);
  EXPECT_EQ(pc98::ReadEnvironment("VANTO_NOT_SET_ANYWHERE"), "");
}

TEST(DosExec, RunsTheProgramWithTheTailsWordsAndWaits) {
  vantotest::Sandbox sandbox;
  const std::string log = (sandbox.Dir() / "args.log").string();
  sandbox.Write("Record", "#!/bin/sh\nsleep 0.2\nfor a in \"$@\"; do echo \"[$a]\"; done > " + log +
                              "\nexit 7\n");
  chmod((sandbox.Dir() / "Record").c_str(), 0755);
  sandbox.Write("plain", "not executable");

  const pc98::ExecResult run =
      pc98::ExecProgram((sandbox.Dir() / "RECORD").string(), " a;b  $(touch PWNED) -k ");
  EXPECT_EQ(run.error, DosError::None);
  EXPECT_EQ(run.exitCode, 7);
  EXPECT_EQ(vantotest::ReadFile(log), "[a;b]\n[$(touch]\n[PWNED)]\n[-k]\n")
      << "written before the start returned: it was waited for";
  EXPECT_FALSE(std::filesystem::exists("PWNED"));
  EXPECT_FALSE(std::filesystem::exists(sandbox.Dir() / "PWNED"));

  EXPECT_EQ(pc98::ExecProgram("", "/C X").error, DosError::FileNotFound);
  EXPECT_EQ(pc98::ExecProgram((sandbox.Dir() / "none").string(), "").error, DosError::FileNotFound);
  EXPECT_EQ(pc98::ExecProgram((sandbox.Dir() / "no/none").string(), "").error,
            DosError::PathNotFound);
  EXPECT_EQ(pc98::ExecProgram((sandbox.Dir() / "plain").string(), "").error,
            DosError::AccessDenied);
  EXPECT_EQ(pc98::ExecProgram(sandbox.Dir().string(), "").error, DosError::AccessDenied);
  EXPECT_EQ(pc98::ExecProgram((sandbox.Dir() / "Record").string(), std::string(127, 'a')).error,
            DosError::AccessDenied)
      << "a tail DOS cannot hold is not started";
  // 63 double-byte characters are 126 bytes in CP932 (189 in UTF-8): DOS holds them.
  std::string kanji;
  for (int i = 0; i < 63; ++i)
    kanji += "写";
  EXPECT_EQ(pc98::ExecProgram((sandbox.Dir() / "Record").string(), kanji).exitCode, 7);
  EXPECT_EQ(vantotest::ReadFile(log), "[" + kanji + "]\n") << "passed on in UTF-8";
  EXPECT_EQ(pc98::ExecProgram((sandbox.Dir() / "Record").string(), kanji + "a").error,
            DosError::AccessDenied);
}

}  // namespace

namespace {

// pc98 dir lists what the DOS programs see; each DOS name it shows opens the host file
// beside it, and a DOS name as the pattern finds its host name again.
TEST(Pc98Dir, ListsEachDosNameBesideItsHostName) {
  vantotest::Sandbox sandbox;
  for (const char* name : {"写真.vnt", "My Long Picture.vnt", "PIC.VNT", "evil\x1b[2J.vnt"}) {
    sandbox.Write(name, name);
  }
  std::filesystem::create_directory(sandbox.Dir() / "Holiday Pictures");
  sandbox.Write("Holiday Pictures/ｱｲｳ.vnt", "x");
  const vantotest::ProcessResult run =
      sandbox.Run("/bin/sh", {"-c", "cd \"$0\" && \"$1\" dir", sandbox.Dir().string(),
                              vantotest::ProgramPath("pc98").string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // DOS names padded to 12 columns (CP932 bytes), then two spaces; control bytes escaped.
  EXPECT_EQ(run.out,
            "EVIL__~1.VNT  evil\\x1B[2J.vnt\n"
            "HOLIDA~1      Holiday Pictures/\n"
            "MYLONG~1.VNT  My Long Picture.vnt\n"
            "PIC.VNT       PIC.VNT\n"
            "写真.VNT      写真.vnt\n");

  // Both ways: each listed DOS name opens the host file named beside it.
  for (const auto& [dosName, hostName] :
       {std::pair{"MYLONG~1.VNT", "My Long Picture.vnt"}, {"写真.VNT", "写真.vnt"}}) {
    pc98::DosFile file;
    ASSERT_EQ(file.Open((sandbox.Dir() / dosName).string()), DosError::None) << dosName;
    char bytes[64];
    EXPECT_EQ(std::string(bytes, file.Read(bytes, sizeof bytes)), hostName);
  }
  struct Case {
    std::string pattern;
    int exitCode;
    std::string out;
  };
  const std::string dir = sandbox.Dir().string();
  const Case cases[] = {
      {dir + "/mylong~1.vnt", 0, "MYLONG~1.VNT  My Long Picture.vnt\n"},
      {dir + "/HOLIDA~1", 0, "ｱｲｳ.VNT       ｱｲｳ.vnt\n"},  // a directory: all of it
      {dir + "\\HOLIDA~1\\*.VNT", 0, "ｱｲｳ.VNT       ｱｲｳ.vnt\n"},
      {dir + "/*.TXT", 1, ""},
      {dir + "/NOWHERE/*.*", 1, ""},
  };
  for (const Case& c : cases) {
    const vantotest::ProcessResult one = sandbox.Run("pc98", {"dir", c.pattern});
    EXPECT_EQ(one.exitCode, c.exitCode) << c.pattern;
    EXPECT_EQ(one.out, c.out) << c.pattern;
    EXPECT_EQ(one.err.empty(), c.exitCode == 0) << one.err;
    EXPECT_EQ(std::count(one.err.begin(), one.err.end(), '\n'), c.exitCode == 0 ? 0 : 1);
  }
  EXPECT_EQ(sandbox.Run("pc98", {"dir", "A", "B"}).exitCode, 2);
}

// A listed host name never looks like another: control characters, C1 controls and bytes
// that are no UTF-8 are "\xNN", and a backslash is "\\".
TEST(Pc98Dir, HostNamesAreShownWithEscapesThatNoNameHolds) {
  vantotest::Sandbox sandbox;
  sandbox.Write(
      "a\\b\nc\td\xFF\xC2\x85"
      "e.vnt",
      "x");
  const vantotest::ProcessResult run = sandbox.Run("pc98", {"dir", sandbox.Dir().string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("  a\\\\b\\x0Ac\\x09d\\xFF\\xC2\\x85e.vnt\n"), std::string::npos)
      << run.out;
  const vantotest::ProcessResult missing =
      sandbox.Run("pc98", {"dir", sandbox.Dir().string() + "/no\nne\\*.*"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;
  EXPECT_NE(missing.err.find("no\\x0Ane\\*.*"), std::string::npos) << missing.err;
}

}  // namespace
