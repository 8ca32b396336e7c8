// vntmenu run as a program: options, the catalogue, the key loop on a pipe and on a real
// terminal, the command tails it starts, and the whole chain through the suite's command
// interpreter to the 16-colour viewer.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "platform/dos/dos_keyboard.h"
#include "platform/machine/frame.h"
#include "platform/machine/machine_file.h"
#include "tests/support/host_status.h"
#include "tests/support/memory_console.h"
#include "tests/support/process.h"
#include "tests/support/vnt_encoder.h"
#include "vntmenu/launcher.h"
#include "vntmenu/menu_state.h"

namespace {

using vantotest::Lines;
using vantotest::ProcessResult;
using vantotest::Sandbox;
using vantotest::WaitFor;
using Words = std::vector<std::string>;

const std::string kInstructionLine = "テンキーで選択、スペースでマーク／リセット、リターンでロード";
const std::string kBadOptionLine = "オプションに誤りがあります。";
const std::string kConflictLine = "-8オプションと -m,-fオプションは同時に指定出来ません。";
const std::string kHelpText =
    "VANTO Menu Program For PC-286/386/98\n"
    "\n"
    "Usage: VNTMENU [Options]\n"
    "\n"
    "Options:\n"
    "    ?,H:Display This Help Message.\n"
    "      V:Display Revision Number.\n"
    "      8:Use VOXIMV3\n"
    "\n"
    "      M:Use Option /m\n"
    "      F:Use Option /f\n"
    "      (Option M & F can't use with Option 8\n";

std::string Picture(const std::string& writer = "TESTER", std::uint16_t width = 2,
                    std::uint16_t height = 2) {
  vantotest::VntPicture picture = vantotest::FilledPicture(width, height, false, 3);
  picture.writer = writer;
  picture.date = "90/01/02";
  picture.time = "12:00:00";
  return vantotest::EncodeVnt(picture);
}

// An entry's line as the menu writes it on a pipe: the fields padded to their window columns
// 1 (mark), 2 (name), 16 (writer), 26 (date), 35 (time) and 46 (size).
std::string Row(const std::string& name, bool marked = false, const std::string& writer = "TESTER",
                int width = 2, int height = 2) {
  std::string row = marked ? "*" : " ";
  row += name;
  row.resize(15, ' ');
  row += (writer + "        ").substr(0, 8);
  row.resize(25, ' ');
  row += "90/01/02";
  row.resize(34, ' ');
  row += "12:00:00";
  row.resize(45, ' ');
  return row + "(" + std::to_string(width) + "," + std::to_string(height) + ")";
}

// A COMSPEC that writes each start's arguments, one per line, and "--" after them.
class Recorder {
 public:
  explicit Recorder(Sandbox& sandbox) : log_(sandbox.Dir() / "starts.log") {
    const std::filesystem::path script = sandbox.Write(
        "record.sh",
        "#!/bin/sh\n{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo --; } >> '" +
            log_.string() + "'\n");
    chmod(script.c_str(), 0755);
    sandbox.SetEnv("COMSPEC", script.string());
  }
  // The arguments of every start, in order.
  std::vector<Words> Starts() const {
    std::vector<Words> starts(1);
    for (const std::string& line : Lines(vantotest::ReadFile(log_))) {
      if (line == "--") {
        starts.emplace_back();
      } else {
        starts.back().push_back(line);
      }
    }
    starts.pop_back();
    return starts;
  }
  // The file of every start.
  Words Files() const {
    Words files;
    for (const Words& start : Starts())
      files.push_back(start.size() > 2 ? start[2] : "?");
    return files;
  }

 private:
  std::filesystem::path log_;
};

struct OptionCase {
  Words args;
  int exitCode;
  std::string out;  // the whole output, for the runs that end before the menu
};

TEST(VntmenuOptions, HelpRevisionAndErrorsEndTheProgramBeforeTheCatalogue) {
  Sandbox sandbox;  // no picture: a run that got as far as the catalogue would say "Error."
  Recorder recorder(sandbox);
  const std::string revision = "VNTMenu $Revision: 1.2 $\n";
  const OptionCase cases[] = {
      {{"-h"}, 0, kHelpText},
      {{"/?"}, 0, kHelpText},
      {{"-H", "-x"}, 0, kHelpText},
      {{"-V"}, 0, revision},
      {{"/v", "PIC.VNT"}, 0, revision},
      {{"-8", "-m", "-v"}, 0, revision},
      {{"-x", "-h"}, 1, kBadOptionLine + "\n"},
      {{"-"}, 1, kBadOptionLine + "\n"},
      {{"/"}, 1, kBadOptionLine + "\n"},
      {{"-m", "/"}, 1, kBadOptionLine + "\n"},
      {{"--helpful"}, 1, kBadOptionLine + "\n"},  // --help itself is the suite's usage
      {{"PIC.VNT"}, 1, "vntmenu -h for help.\n"},
      {{"-m", "PIC.VNT", "-h"}, 1, "vntmenu -h for help.\n"},
      {{""}, 1, "vntmenu -h for help.\n"},
      {{"-8", "-m"}, 1, kConflictLine + "\n"},
      {{"-m", "-8"}, 1, kConflictLine + "\n"},
      {{"/8", "/f"}, 1, kConflictLine + "\n"},
      {{"-m"}, 1, "Error.\n"},
      {{}, 1, "Error.\n"},
  };
  for (const OptionCase& c : cases) {
    const ProcessResult run = sandbox.Run("vntmenu", c.args);
    std::string label;
    for (const std::string& arg : c.args)
      label += "[" + arg + "]";
    EXPECT_EQ(run.exitCode, c.exitCode) << label << run.err;
    EXPECT_EQ(run.out, c.out) << label;
  }
  EXPECT_TRUE(recorder.Starts().empty());
}

struct TailCase {
  Words args;
  Words start;  // the arguments the interpreter receives
};

TEST(VntmenuOptions, TheViewerAndItsArgumentsFollowTheOptions) {
  Sandbox sandbox;
  sandbox.Write("PIC.VNT", Picture());
  Recorder recorder(sandbox);
  const TailCase cases[] = {
      {{}, {"/C", "VOXIM16.EXE", "PIC.VNT", "-k"}},
      {{"-m"}, {"/C", "VOXIM16.EXE", "PIC.VNT", "-k", "-m"}},
      {{"/M"}, {"/C", "VOXIM16.EXE", "PIC.VNT", "-k", "-m"}},
      {{"-Mxyz"}, {"/C", "VOXIM16.EXE", "PIC.VNT", "-k", "-m"}},
      {{"-mf"}, {"/C", "VOXIM16.EXE", "PIC.VNT", "-k", "-m"}},
      {{"-f", "-m", "-f"}, {"/C", "VOXIM16.EXE", "PIC.VNT", "-k", "-m", "-f"}},
      {{"-8"}, {"/C", "VOXIMV3.EXE", "PIC.VNT", "-k"}},
      {{"/8", "-8"}, {"/C", "VOXIMV3.EXE", "PIC.VNT", "-k"}},
  };
  std::vector<Words> expected;
  for (const TailCase& c : cases) {
    const ProcessResult run = sandbox.Run("vntmenu", c.args, "\n");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    expected.push_back(c.start);
  }
  EXPECT_EQ(recorder.Starts(), expected);
}

TEST(VntmenuLauncher, CommandTailsAsTheInterpreterGetsThem) {
  vntmenu::Settings settings;
  EXPECT_EQ(vntmenu::CommandTail(settings, "PIC.VNT"), "/C VOXIM16.EXE PIC.VNT -k ");
  settings.optionM = settings.optionF = true;
  EXPECT_EQ(vntmenu::CommandTail(settings, "PIC.VNT"), "/C VOXIM16.EXE PIC.VNT -k -m -f ");
  settings.optionM = false;
  EXPECT_EQ(vntmenu::ViewerArguments(settings), " -k -f ");
  settings = vntmenu::Settings{};
  settings.viewerProgram = vntmenu::kViewerV3;
  EXPECT_EQ(vntmenu::CommandTail(settings, "LONGNA~1.VNT"), "/C VOXIMV3.EXE LONGNA~1.VNT -k ");
}

// What the menu does when it starts the viewer on two entries, named `first` and `second`:
// its console output and the files the recorded viewer was started on.
struct TwoStarts {
  std::string output;
  Words started;
};
TwoStarts StartTwoViewers(const std::string& first, const std::string& second) {
  Sandbox sandbox;
  Recorder recorder(sandbox);
  const std::string comspec = (sandbox.Dir() / "record.sh").string();
  setenv("COMSPEC", comspec.c_str(), 1);
  vantotest::MemoryConsole console;
  std::FILE* keys = std::fopen("/dev/null", "r");
  EXPECT_NE(keys, nullptr);
  if (keys != nullptr) {
    {
      pc98::DosKeyboard keyboard(keys, console.Get());
      vntmenu::MenuState menu(console.Get(), keyboard);
      menu.Entry(1).fileName = first;
      menu.Entry(2).fileName = second;
      vntmenu::StartViewer(menu, 1);
      vntmenu::StartViewer(menu, 2);
    }
    std::fclose(keys);
  }
  unsetenv("COMSPEC");
  return {console.Output(), recorder.Files()};
}

TEST(VntmenuLauncher, ATailDosCannotHoldIsNotStarted) {
  // 3 + 12 + 4 characters around the name: a name of 108 makes a tail of 127.
  const TwoStarts run = StartTwoViewers(std::string(108, 'A'), std::string(107, 'B'));
  EXPECT_EQ(run.output, "Command line too long, not started: " + std::string(108, 'A') + "\n");
  EXPECT_EQ(run.started, Words{std::string(107, 'B')}) << "126 characters still go";
}

// DOS counts the tail in CP932 bytes: a Japanese name of two bytes a character there, and
// three in UTF-8, goes when its CP932 tail fits in 126 bytes, however long its UTF-8 is.
TEST(VntmenuLauncher, ATailIsCountedInCp932Bytes) {
  std::string fits = "A", tooLong;
  for (int i = 0; i < 53; ++i)
    fits += "\u3042";  // 53 characters of 2 bytes and one of 1: 107 bytes, a tail of 126
  for (int i = 0; i < 54; ++i)
    tooLong += "\u3044";  // 108 bytes, a tail of 127
  ASSERT_GT(vntmenu::CommandTail(vntmenu::Settings{}, fits).size(), 126u) << "UTF-8 is longer";
  const TwoStarts run = StartTwoViewers(fits, tooLong);
  EXPECT_EQ(run.output, "Command line too long, not started: " + tooLong + "\n");
  EXPECT_EQ(run.started, Words{fits});
}

TEST(VntmenuCatalogue, NothingToShowIsAnError) {
  Sandbox sandbox;
  Recorder recorder(sandbox);
  sandbox.Write("PIC.TXT", Picture());
  sandbox.Write("BAD.VNT", "Q_2" + Picture().substr(3));
  sandbox.Write("SHORT.VNT", Picture().substr(0, 56));
  sandbox.Write("EMPTY.VNT", "");
  std::filesystem::create_directory(sandbox.Dir() / "DIR.VNT");
  const ProcessResult run = sandbox.Run("vntmenu", {}, "\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "Error.\n") << "no empty menu, no viewer started on nothing";
  EXPECT_TRUE(recorder.Starts().empty());
}

// Only the 57 bytes up to the height are read: a file of exactly those is an entry, one
// byte less is left out like a wrong signature, and the other files stay usable.
TEST(VntmenuCatalogue, BadFilesAreLeftOutAndTakeNoPlace) {
  Sandbox sandbox;
  Recorder recorder(sandbox);
  std::string header(57, ' ');
  header.replace(0, 3, "Q_3");
  header.replace(29, 24, "SIZES   90/01/0212:00:00");
  header[53] = 0x01, header[54] = 0x40, header[55] = 0x00, header[56] = static_cast<char>(0xC8);
  sandbox.Write("A.VNT", "q_3" + Picture().substr(3));
  sandbox.Write("B.VNT", header);
  sandbox.Write("C.VNT", header.substr(0, 56));
  sandbox.Write("D.VNT", Picture("DEE"));
  sandbox.Write("E.VNT", Picture("UNREAD"));
  chmod((sandbox.Dir() / "E.VNT").c_str(), 0);
  const bool unreadable = geteuid() != 0;  // root reads every file whatever its mode
  const ProcessResult run = sandbox.Run("vntmenu", {}, "2222\n");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 3u) << run.out;
  EXPECT_EQ(lines[0], kInstructionLine);
  EXPECT_EQ(lines[1], Row("B.VNT", false, "SIZES", 320, 200)) << "entry 1; bytes 01 40 00 C8";
  EXPECT_EQ(lines[2], Row("D.VNT", false, "DEE"));
  EXPECT_EQ(lines.size(), unreadable ? 13u : 14u) << run.out;
  EXPECT_EQ(recorder.Files(), Words{unreadable ? "D.VNT" : "E.VNT"}) << "the last entry";
}

TEST(VntmenuCatalogue, ControlCharactersOfTheHeaderAreShownAsSpaces) {
  Sandbox sandbox;
  Recorder recorder(sandbox);
  sandbox.Write("ESC.VNT", Picture("A\x1b[2J\x07\x7f"));
  const ProcessResult run = sandbox.Run("vntmenu", {}, "\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], Row("ESC.VNT", false, "A [2J  "));
}

TEST(VntmenuCatalogue, AtMostAHundredEntriesInAscendingNameOrder) {
  Sandbox sandbox;
  Recorder recorder(sandbox);
  const std::string picture = Picture();
  // Written in descending order, so that the directory's own order is not the names'.
  for (int i = 149; i >= 0; --i) {
    char name[16];
    std::snprintf(name, sizeof name, i % 2 == 0 ? "P%03d.VNT" : "p%03d.vnt", i);
    sandbox.Write(name, picture);
  }
  // 120 moves down stop at entry 100; Return starts it.
  const ProcessResult run = sandbox.Run("vntmenu", {}, std::string(120, '2') + "\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(recorder.Files(), Words{"P099.VNT"}) << "p099.vnt, as DOS shows it";
  const std::vector<std::string> lines = Lines(run.out);
  // Page 1 is entries 1..20; "p001.vnt" is its second line whatever the case of the names.
  ASSERT_GT(lines.size(), 3u);
  EXPECT_EQ(lines[1], Row("P000.VNT"));
  EXPECT_EQ(lines[2], Row("P001.VNT"));
  EXPECT_EQ(run.out.find("P100.VNT"), std::string::npos) << "the 101st file is no entry";
}

TEST(VntmenuCatalogue, PatternWithoutRegardToCaseAndLongNamesUnderTheirAliases) {
  Sandbox sandbox;
  Recorder recorder(sandbox);
  for (const char* name : {"b.vnt", "A.VNT", "c.Vnt", "E.VN", "f.vnt.txt", "My Long Picture.vnt",
                           "x;touch PWNED;.vnt"}) {
    sandbox.Write(name, Picture());
  }
  // Space marks and moves down; on the last entry it stays.
  const ProcessResult run = sandbox.Run("vntmenu", {}, "     \n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(recorder.Files(), (Words{"A.VNT", "B.VNT", "C.VNT", "MYLONG~1.VNT", "X_TOUC~1.VNT"}));
  EXPECT_FALSE(std::filesystem::exists(sandbox.Dir() / "PWNED"));
}

// Names a Japanese DOS held are listed and passed on as they are; the others under aliases.
// The tail is counted in CP932 bytes: 写真.VNT is 8 of them.
TEST(VntmenuCatalogue, ShiftJisNamesAreListedAndStartedAsThemselves) {
  Sandbox sandbox;
  Recorder recorder(sandbox);
  for (const char* name : {"写真.VNT", "ｱｲｳ.vnt", "café.Vnt", "とても長い名前.VNT"}) {
    sandbox.Write(name, Picture());
  }
  const ProcessResult run = sandbox.Run("vntmenu", {}, "    \n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(recorder.Files(), (Words{"CAF_~1.VNT", "とても~1.VNT", "写真.VNT", "ｱｲｳ.VNT"}));
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 5u);
  // Padded by columns: a double-byte character takes two, a half-width katakana one.
  EXPECT_EQ(lines[3], " 写真.VNT      TESTER    90/01/02 12:00:00   (2,2)");
  EXPECT_EQ(lines[4], " ｱｲｳ.VNT       TESTER    90/01/02 12:00:00   (2,2)");
}

TEST(VntmenuLauncher, AStartThatFailsIsNotReportedAndTheNextIsTried) {
  Sandbox sandbox;
  sandbox.SetEnv("COMSPEC", (sandbox.Dir() / "NO" / "COMMAND.COM").string());
  sandbox.Write("A.VNT", Picture());
  sandbox.Write("B.VNT", Picture());
  const ProcessResult run = sandbox.Run("vntmenu", {}, "  \n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), Row("B.VNT", true)) << "nothing written after the menu's last line";
}

struct KeyCase {
  const char* keys;
  Words started;  // in order
};

TEST(VntmenuKeys, MarksAndMovesDecideWhatIsStarted) {
  Sandbox sandbox;
  Recorder recorder(sandbox);
  for (int i = 1; i <= 10; ++i)
    sandbox.Write("P" + std::to_string(i / 10) + std::to_string(i % 10) + ".VNT", Picture());
  const KeyCase cases[] = {
      {"\n", {"P01.VNT"}},
      {"\r", {"P01.VNT"}},
      {"8\n", {"P01.VNT"}},                         // "8" on entry 1 stays there
      {"x2q\n", {"P02.VNT"}},                       // other keys do nothing
      {"222222 88888 \n", {"P03.VNT", "P07.VNT"}},  // marked 7, then 3: started 3, then 7
      {" 8 \n", {"P02.VNT"}},                       // marked and unmarked: the current one
      {"222222222 8 \n", {"P09.VNT", "P10.VNT"}},   // space on the last entry stays on it
      {"222222222  \n", {"P10.VNT"}},
      {"2222222222222\n", {"P10.VNT"}},
  };
  std::size_t startsBefore = 0;
  for (const KeyCase& c : cases) {
    const ProcessResult run = sandbox.Run("vntmenu", {}, c.keys);
    EXPECT_EQ(run.exitCode, 0) << c.keys << run.err;
    const Words files = recorder.Files();
    EXPECT_EQ(Words(files.begin() + static_cast<std::ptrdiff_t>(startsBefore), files.end()),
              c.started)
        << "keys: " << c.keys;
    startsBefore = files.size();
  }
}

// The escape layer under the menu's keys, over a scripted byte source in which "|" is a
// pause longer than a sequence may take.
TEST(VntmenuKeys, EscapeSequencesAreOneKeyEach) {
  constexpr int Ignored = pc98::DosKey::Ignored, Escape = pc98::DosKey::Escape;
  struct Case {
    std::string bytes;
    std::vector<int> keys;  // until the end of input (EOF, not listed)
  };
  const Case cases[] = {
      {"\x1b[A\x1bOA\x1b[B\x1bOB", {'8', '8', '2', '2'}},  // both cursor-key modes
      {"\x1b[1;2A\x1b[1;5B", {'8', '2'}},                  // with Shift, with Ctrl
      {"\x1bOM", {'\r'}},                                  // keypad Enter
      {"\x1bOx\x1bOr\x1bOp\x1bOy\x1bOj\x1bOn\x1bOX", {'8', '2', '0', '9', '*', '.', '='}},
      {"\x1b[C\x1b[D\x1b[2~\x1b[20~\x1b[200~", {Ignored, Ignored, Ignored, Ignored, Ignored}},
      {"\x1bOP\x1bOC\x1b[[A\x1b[?1;2c", {Ignored, Ignored, Ignored, Ignored}},
      {"\x1b|2", {Escape, '2'}},      // ESC, then nothing for a while
      {"\x1b", {Escape}},             // ESC at the end of input
      {"\x1b\x1b[B", {Escape, '2'}},  // the ESC key, then an arrow
      {"\x1bx\x1b"
       "2\x1b ",
       {Ignored, Ignored, Ignored}},  // Alt and a key
      {"\x1b\r", {Escape, '\r'}},
      {"\x1b[|B", {Ignored, 'B'}},  // a sequence cut short; what comes later is a key
      {"\x1b[1\r2", {Ignored, '\r', '2'}},
      {"\x1bO|B", {Ignored, 'B'}},
      {"\x1b[" + std::string(40, '1') + "C", {Ignored}},  // read to its end
      {"28 \r", {'2', '8', ' ', '\r'}},
  };
  for (const Case& c : cases) {
    std::size_t at = 0;
    pc98::EscapeDecoder decoder([&](int timeoutMs) {
      while (at < c.bytes.size() && c.bytes[at] == '|') {
        ++at;
        if (timeoutMs >= 0) return pc98::kNoByteYet;
      }
      return at < c.bytes.size() ? static_cast<unsigned char>(c.bytes[at++]) : EOF;
    });
    std::vector<int> keys;
    for (int key = decoder.NextKey(); key != EOF && keys.size() < 50; key = decoder.NextKey())
      keys.push_back(key);
    EXPECT_EQ(keys, c.keys) << testing::PrintToString(c.bytes);
  }
}

// From a pipe too: the sequences of Insert and F9 hold a "2" that is no key.
TEST(VntmenuKeys, ArrowsMoveAndOtherSequencesDoNothing) {
  Sandbox sandbox;
  Recorder recorder(sandbox);
  for (const char* name : {"A.VNT", "B.VNT", "C.VNT", "D.VNT"})
    sandbox.Write(name, Picture());
  const ProcessResult run =
      sandbox.Run("vntmenu", {}, "\x1b[B\x1bOB\x1b[B\x1bOA\x1b[2~\x1b[20~\x1bOM");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(recorder.Files(), Words{"C.VNT"});
}

TEST(VntmenuKeys, TheEndOfInputEndsTheMenu) {
  Sandbox sandbox;
  Recorder recorder(sandbox);
  sandbox.Write("PIC.VNT", Picture());
  const ProcessResult run = sandbox.Run("vntmenu", {}, "2 ");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out.substr(run.out.size() - 12), "input ended\n");
  EXPECT_TRUE(recorder.Starts().empty());
}

// Each DrawEntry is one line on a pipe. Worked out from the rules: the first page, then per
// key the current entry twice (highlighted, then normal) and the page that a move onto
// entry 21 (21 mod 20 = 1) or back onto 20 (20 mod 20 = 0) calls for.
TEST(VntmenuKeys, FortyFiveEntriesPageByTwenty) {
  Sandbox sandbox;
  Recorder recorder(sandbox);
  Words names;
  for (int i = 1; i <= 45; ++i) {
    names.push_back("E" + std::to_string(100 + i) + ".VNT");
    sandbox.Write(names.back(), Picture());
  }
  const auto entry = [&](int k) { return Row(names[static_cast<std::size_t>(k - 1)]); };
  const auto page = [&](int first, std::vector<std::string>& lines) {
    for (int k = first; k < first + 20 && k <= 45; ++k)
      lines.push_back(entry(k));
  };
  std::vector<std::string> expected{kInstructionLine};
  page(1, expected);
  for (int k = 1; k <= 20; ++k)
    expected.insert(expected.end(), 2, entry(k));  // "2" x 20
  page(21, expected);
  expected.insert(expected.end(), 2, entry(21));  // "8"
  page(1, expected);
  expected.insert(expected.end(), 2, entry(20));  // "2"
  page(21, expected);
  for (int k = 21; k <= 40; ++k)
    expected.insert(expected.end(), 2, entry(k));  // "2" x 20
  page(41, expected);
  for (int k = 41; k <= 45; ++k)
    expected.insert(expected.end(), 2, entry(k));  // "2" x 5
  expected.insert(expected.end(), 2, entry(45));   // Return

  const ProcessResult run = sandbox.Run(
      "vntmenu", {}, std::string(20, '2') + "8" + "2" + std::string(20, '2') + "22222" + "\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Lines(run.out), expected);
  EXPECT_EQ(recorder.Files(), Words{"E145.VNT"});
}

TEST(VntmenuKeys, DownOnALastEntryThatBeginsAPageRedrawsIt) {
  Sandbox sandbox;
  Recorder recorder(sandbox);
  for (int i = 1; i <= 21; ++i)
    sandbox.Write("F" + std::to_string(100 + i) + ".VNT", Picture());
  const ProcessResult run = sandbox.Run("vntmenu", {}, std::string(21, '2') + "\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 5u);
  // The "2" on entry 21: its two lines, the page (entry 21 alone), then Return's two.
  const std::vector<std::string> tail(lines.end() - 5, lines.end());
  EXPECT_EQ(tail, std::vector<std::string>(5, Row("F121.VNT")));
  EXPECT_EQ(lines.size(), 1u + 20 + 2 * 20 + 1 + 2 * 1 + 1 + 2) << run.out;
}

// The whole chain: no COMSPEC, so the suite's interpreter runs VOXIM16.EXE, which shows each
// marked file with view16, in catalogue order. The second name needs an alias and would run
// a command if anything in between were a shell; the third is a Shift-JIS DOS name.
TEST(VntmenuChain, MarkedPicturesAreShownInTurnByTheSixteenColourViewer) {
  Sandbox sandbox;
  sandbox.UnsetEnv("COMSPEC");
  const auto uniform = [](const std::string& writer, std::uint8_t r, std::uint8_t g,
                          std::uint8_t b) {
    vantotest::VntPicture picture = vantotest::FilledPicture(80, 50);
    std::fill(picture.red.begin(), picture.red.end(), r);
    std::fill(picture.green.begin(), picture.green.end(), g);
    std::fill(picture.blue.begin(), picture.blue.end(), b);
    picture.writer = writer;
    return vantotest::EncodeVnt(picture);
  };
  sandbox.Write("x;touch PWNED;.vnt", uniform("BLUE", 0, 0, 31));
  sandbox.Write("PLAIN.VNT", uniform("RED", 31, 0, 0));
  sandbox.Write("写真.vnt", uniform("GREEN", 0, 31, 0));
  // Marks on all three; then Return for each viewer's header report and a key for each -k.
  const ProcessResult run = sandbox.Run("vntmenu", {},
                                        "   \n"
                                        "\nk"
                                        "\nk"
                                        "\nk",
                                        30000);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::size_t red = run.out.find("Produced by RED");
  const std::size_t blue = run.out.find("Produced by BLUE");
  const std::size_t green = run.out.find("Produced by GREEN");
  ASSERT_NE(red, std::string::npos) << run.out;
  ASSERT_NE(blue, std::string::npos) << run.out;
  ASSERT_NE(green, std::string::npos) << "写真.VNT opened by view16: " << run.out;
  EXPECT_LT(red, blue) << "PLAIN.VNT is entry 1, X_TOUC~1.VNT entry 2";
  EXPECT_LT(blue, green) << "写真.VNT is entry 3";

  EXPECT_EQ(run.out.find("Not Found"), std::string::npos) << run.out;
  EXPECT_FALSE(std::filesystem::exists(sandbox.Dir() / "PWNED"));

  // The screen shows the last picture: its one colour, green at the full level.
  pc98::MachineFile machine;
  ASSERT_TRUE(vantotest::Succeeded(machine.Open(sandbox.MachinePath())));
  const pc98::IndexedFrame frame = pc98::ReadDisplayFrame(machine.State());
  const pc98::PaletteLevels shown = machine.State().palette[frame.At(0, 0)];
  EXPECT_EQ(shown.red, 0);
  EXPECT_EQ(shown.green, 15);
  EXPECT_EQ(shown.blue, 0);
  EXPECT_EQ(frame.At(639, 399), frame.At(0, 0));
}

// A one-plane picture is listed like the others; view16, which always reads three planes,
// ends on it with run-time error 100, and the menu goes on with the next file.
TEST(VntmenuChain, AOnePlanePictureEndsView16WithRunTimeError100) {
  Sandbox sandbox;
  sandbox.UnsetEnv("COMSPEC");
  vantotest::VntPicture grey = vantotest::FilledPicture(16, 10, true, 20);
  grey.writer = "GREY";
  grey.date = "90/01/02";
  grey.time = "12:00:00";
  sandbox.Write("A_GREY.VNT", vantotest::EncodeVnt(grey));
  vantotest::VntPicture colour = vantotest::FilledPicture(16, 10, false, 20);
  colour.writer = "COLOUR";
  sandbox.Write("B_COLOUR.VNT", vantotest::EncodeVnt(colour));
  // Marks on both; Return for the grey header and a key for its -k; the same for the other.
  const ProcessResult run = sandbox.Run("vntmenu", {}, "  \n\nk\nk", 30000);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1], Row("A_GREY.VNT", false, "GREY", 16, 10)) << "listed like the others";
  const std::size_t error = run.out.find("Runtime error 100 at ");
  const std::size_t next = run.out.find("Produced by COLOUR");
  ASSERT_NE(error, std::string::npos) << run.out;
  ASSERT_NE(next, std::string::npos) << run.out;
  EXPECT_LT(error, next) << "the menu went on with the next file";
  EXPECT_LT(run.out.find("Produced by GREY"), error);
}

// vntmenu -8 without a desktop: the Windows viewer's one line for each file, and the menu
// goes on to the next.
TEST(VntmenuChain, TheWindowsViewerWithoutADesktopSaysSoInOneLine) {
  if (!VANTO_DESKTOP_BUILT) GTEST_SKIP() << "voxiw is not built (VANTO_BUILD_DESKTOP=OFF)";
  Sandbox sandbox;
  for (const char* name : {"COMSPEC", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    sandbox.UnsetEnv(name);
  sandbox.Write("A.VNT", Picture());
  sandbox.Write("B.VNT", Picture());
  const ProcessResult run = sandbox.Run("vntmenu", {"-8"}, "  \n");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.err,
            "voxiw: no desktop display; set DISPLAY or WAYLAND_DISPLAY\n"
            "voxiw: no desktop display; set DISPLAY or WAYLAND_DISPLAY\n");
}

// The menu on a real terminal: tmux runs it in an 80 x 25 pane.
class VntmenuTerminal : public testing::Test {
 protected:
  void SetUp() override {
    if (tmux_.empty()) GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
    socket_ = (sandbox.Dir() / "tmux.sock").string();
  }
  void TearDown() override {
    if (!socket_.empty()) Tmux({"kill-server"});
  }
  ProcessResult Tmux(const Words& args) const {
    Words all{"-S", socket_};
    all.insert(all.end(), args.begin(), args.end());
    return sandbox.Run(tmux_, all, "", 10000);
  }
  // The pane's rows, with SGR sequences when `escapes`.
  std::vector<std::string> Screen(bool escapes = false) const {
    Words args{"capture-pane", "-p", "-t", "menu"};
    if (escapes) args.push_back("-e");
    return Lines(Tmux(args).out);
  }
  // Waits (at most 10 s) until row `row` (1-based) of the pane reads `text` from column 1.
  bool WaitForRow(int row, const std::string& text) const {
    return WaitFor(
        [&] {
          const std::vector<std::string> rows = Screen();
          return static_cast<int>(rows.size()) >= row &&
                 rows[static_cast<std::size_t>(row - 1)].rfind(text, 0) == 0;
        },
        10000);
  }
  // Waits (at most 10 s) until `path` exists and holds something.
  bool WaitForFile(const std::filesystem::path& path) const {
    return WaitFor(
        [&] { return std::filesystem::exists(path) && !vantotest::ReadFile(path).empty(); }, 10000);
  }

  // Waits (at most 10 s) until the pane's rows satisfy `ready`.
  template <typename Ready>
  bool WaitForScreen(Ready ready) const {
    return WaitFor([&] { return ready(Screen()); }, 10000);
  }
  static bool HasRow(const std::vector<std::string>& rows, const std::string& text) {
    return std::find(rows.begin(), rows.end(), text) != rows.end();
  }
  static bool HasText(const std::vector<std::string>& rows, const std::string& text) {
    return std::any_of(rows.begin(), rows.end(),
                       [&](const std::string& row) { return row.find(text) != std::string::npos; });
  }

  // A fresh tmux server on a socket of its own for the next part of a test.
  void NextServer() {
    Tmux({"kill-server"});
    socket_ = (sandbox.Dir() / ("tmux" + std::to_string(++servers_) + ".sock")).string();
  }

  // An interactive shell in a `columns` x `rows` pane, with the prompt "$ " and the menu's
  // environment; `./menu` runs the menu and leaves its process id in menu.pid.
  void StartShell(const std::string& comspec, int columns = 80, int rows = 25) {
    const std::filesystem::path menu =
        sandbox.Write("menu", "#!/bin/sh\necho $$ > menu.pid\nexec '" +
                                  vantotest::ProgramPath("vntmenu").string() + "' \"$@\"\n");
    chmod(menu.c_str(), 0755);
    const ProcessResult started =
        Tmux({"new-session", "-d",
              "-s",          "menu",
              "-x",          std::to_string(columns),
              "-y",          std::to_string(rows),
              "-c",          sandbox.Dir().string(),
              "-e",          "VANTO_MACHINE=" + sandbox.MachinePath().string(),
              "-e",          "VANTO_MONITOR=off",
              "-e",          "VANTO_PAUSE=off",
              "-e",          "COMSPEC=" + comspec,
              "-e",          "PS1=$ ",
              "/bin/bash",   "--norc",
              "--noprofile", "-i"});
    ASSERT_EQ(started.exitCode, 0) << started.err;
    ASSERT_TRUE(WaitForRow(1, "$"));  // the prompt, its trailing space not captured
  }
  // Types `line` and Enter into the pane.
  void Type(const std::string& line) const {
    Tmux({"send-keys", "-t", "menu", "-l", line});
    Tmux({"send-keys", "-t", "menu", "Enter"});
  }
  // Waits (at most 10 s) until process `pid` has ended and been reaped.
  static bool WaitForExit(pid_t pid) {
    return WaitFor([&] { return kill(pid, 0) != 0 && errno == ESRCH; }, 10000);
  }
  // The menu's process id, once it has started.
  pid_t MenuPid() const {
    const std::filesystem::path file = sandbox.Dir() / "menu.pid";
    if (!WaitForFile(file)) return -1;
    return static_cast<pid_t>(std::stol(vantotest::ReadFile(file)));
  }

  const std::string tmux_ = vantotest::FindOnPath("tmux");
  Sandbox sandbox;
  std::string socket_;
  int servers_ = 0;
};

TEST_F(VntmenuTerminal, RowsColumnsHighlightAndTheTerminalBackBeforeTheStart) {
  for (int i = 1; i <= 25; ++i)
    sandbox.Write("T" + std::to_string(100 + i) + ".VNT", Picture());
  // The interpreter stand-in records the terminal mode it finds and its arguments.
  const std::filesystem::path log = sandbox.Dir() / "start.log";
  const std::filesystem::path script = sandbox.Write(
      "record.sh", "#!/bin/sh\n{ stty -a; printf '%s\\n' \"$@\"; } > '" + log.string() + ".new'\n" +
                       "mv '" + log.string() + ".new' '" + log.string() + "'\n");
  chmod(script.c_str(), 0755);
  const ProcessResult started =
      Tmux({"new-session", "-d", "-s", "menu", "-x", "80", "-y", "25", "-c", sandbox.Dir().string(),
            "-e", "VANTO_MACHINE=" + sandbox.MachinePath().string(), "-e", "VANTO_MONITOR=off",
            "-e", "VANTO_PAUSE=off", "-e", "COMSPEC=" + script.string(),
            vantotest::ProgramPath("vntmenu").string()});
  ASSERT_EQ(started.exitCode, 0) << started.err;
  ASSERT_TRUE(WaitForRow(22, Row("T120.VNT"))) << "page 1 is on screen rows 3..22";

  // Down to entry 4, mark it (the mark moves on to 5): keys without Return, unechoed.
  Tmux({"send-keys", "-t", "menu", "2", "2", "2", "Space"});
  ASSERT_TRUE(WaitForRow(6, Row("T104.VNT", true)));
  std::vector<std::string> rows = Screen();
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], kInstructionLine);
  EXPECT_EQ(rows[1], "");
  for (int k = 1; k <= 20; ++k) {
    EXPECT_EQ(rows[static_cast<std::size_t>(k + 1)],
              Row("T" + std::to_string(100 + k) + ".VNT", k == 4))
        << "entry " << k << " on screen row " << k + 2;
  }
  for (int row = 23; row <= 25; ++row)
    EXPECT_EQ(rows[static_cast<std::size_t>(row - 1)], "");
  // Entry 5 is the current one: its fields (not the gaps between them) in reverse video.
  std::vector<std::string> coloured = Screen(true);
  ASSERT_EQ(coloured.size(), 25u);
  EXPECT_EQ(coloured[6].rfind("\x1b[7m T105.VNT", 0), 0u) << coloured[6];
  EXPECT_EQ(coloured[5].find("\x1b[7m"), std::string::npos) << coloured[5];

  // On to entry 21: the second page, entries 21..25, entry 21 highlighted on window row 1.
  for (int i = 0; i < 16; ++i)
    Tmux({"send-keys", "-t", "menu", "2"});
  ASSERT_TRUE(WaitForRow(7, Row("T125.VNT")));
  rows = Screen();
  for (int k = 21; k <= 25; ++k)
    EXPECT_EQ(rows[static_cast<std::size_t>(k - 19)], Row("T" + std::to_string(100 + k) + ".VNT"));
  EXPECT_EQ(rows[7], "") << "the rest of the window was cleared";
  coloured = Screen(true);
  EXPECT_EQ(coloured[2].rfind("\x1b[7m T121.VNT", 0), 0u) << coloured[2];

  Tmux({"send-keys", "-t", "menu", "Enter"});
  ASSERT_TRUE(WaitForFile(log));
  const std::string recorded = vantotest::ReadFile(log);
  EXPECT_NE(recorded.find(" icanon "), std::string::npos) << recorded;
  EXPECT_NE(recorded.find(" echo "), std::string::npos)
      << "the terminal mode is back: " << recorded;
  EXPECT_NE(recorded.find("\n/C\nVOXIM16.EXE\nT104.VNT\n-k\n"), std::string::npos) << recorded;
}

TEST_F(VntmenuTerminal, AnInterruptPutsTheTerminalModeBack) {
  sandbox.Write("PIC.VNT", Picture());
  const std::filesystem::path after = sandbox.Dir() / "after.txt";
  // A shell around the menu reports the terminal mode once the menu has ended; its trap is a
  // handler, not an ignore, so the menu gets Ctrl-C as usual.
  const ProcessResult started =
      Tmux({"new-session", "-d", "-s", "menu", "-x", "80", "-y", "25", "-c", sandbox.Dir().string(),
            "-e", "VANTO_MACHINE=" + sandbox.MachinePath().string(), "-e", "VANTO_MONITOR=off",
            "/bin/sh", "-c",
            "trap : INT; \"$0\"; echo \"status $?\" > after.new; stty -a >> after.new; mv "
            "after.new after.txt",
            vantotest::ProgramPath("vntmenu").string()});
  ASSERT_EQ(started.exitCode, 0) << started.err;
  ASSERT_TRUE(WaitForRow(3, Row("PIC.VNT")));
  Tmux({"send-keys", "-t", "menu", "C-c"});
  ASSERT_TRUE(WaitForFile(after));
  const std::string text = vantotest::ReadFile(after);
  EXPECT_EQ(text.rfind("status 130\n", 0), 0u) << "ended by SIGINT: " << text;
  EXPECT_NE(text.find(" icanon "), std::string::npos) << text;
  EXPECT_NE(text.find(" echo "), std::string::npos) << text;
}

TEST_F(VntmenuTerminal, CtrlCInAViewerEndsTheRemainingStarts) {
  sandbox.Write("A.VNT", Picture());
  sandbox.Write("B.VNT", Picture());
  const std::filesystem::path log = sandbox.Dir() / "starts.log";
  const std::filesystem::path viewer = sandbox.Write(
      "viewer.sh", "#!/bin/sh\necho \"$3\" >> '" + log.string() + "'\nexec sleep 30\n");
  chmod(viewer.c_str(), 0755);
  const std::filesystem::path after = sandbox.Dir() / "after.txt";
  const ProcessResult started =
      Tmux({"new-session",
            "-d",
            "-s",
            "menu",
            "-x",
            "80",
            "-y",
            "25",
            "-c",
            sandbox.Dir().string(),
            "-e",
            "VANTO_MACHINE=" + sandbox.MachinePath().string(),
            "-e",
            "VANTO_MONITOR=off",
            "-e",
            "COMSPEC=" + viewer.string(),
            "/bin/sh",
            "-c",
            "trap : INT; \"$0\"; echo \"status $?\" > after.new; mv after.new after.txt",
            vantotest::ProgramPath("vntmenu").string()});
  ASSERT_EQ(started.exitCode, 0) << started.err;
  ASSERT_TRUE(WaitForRow(4, Row("B.VNT")));
  Tmux({"send-keys", "-t", "menu", "Space", "Space", "Enter"});
  ASSERT_TRUE(WaitForFile(log));
  Tmux({"send-keys", "-t", "menu", "C-c"});
  ASSERT_TRUE(WaitForFile(after));
  EXPECT_EQ(vantotest::ReadFile(after), "status 130\n");
  EXPECT_EQ(vantotest::ReadFile(log), "A.VNT\n") << "B.VNT was not started";
}

// Every way out of the menu leaves the alternate screen: the shell's screen is back as it
// was, the prompt on a line of its own below it, and the terminal mode as before.
TEST_F(VntmenuTerminal, EveryWayOutBringsTheShellsScreenBack) {
  enum class Way { Viewers, CtrlC, Terminate, HangUp };
  struct Case {
    Way way;
    const char* name;
  };
  const Case cases[] = {{Way::Viewers, "viewers done"},
                        {Way::CtrlC, "Ctrl-C"},
                        {Way::Terminate, "SIGTERM"},
                        {Way::HangUp, "SIGHUP"}};
  sandbox.Write("PIC.VNT", Picture());
  const std::filesystem::path viewer =
      sandbox.Write("viewer.sh", "#!/bin/sh\necho \"viewer on $3\"\n");
  chmod(viewer.c_str(), 0755);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NextServer();
    std::filesystem::remove(sandbox.Dir() / "menu.pid");
    ASSERT_NO_FATAL_FAILURE(StartShell(viewer.string()));
    Type("stty -a > before.txt; echo shell before");
    ASSERT_TRUE(WaitForScreen([](const auto& rows) { return HasRow(rows, "shell before"); }));
    Type("./menu");
    ASSERT_TRUE(WaitForRow(3, Row("PIC.VNT")));
    const pid_t pid = MenuPid();
    ASSERT_GT(pid, 0);
    switch (c.way) {
      case Way::Viewers:
        Tmux({"send-keys", "-t", "menu", "Enter"});
        break;
      case Way::CtrlC:
        Tmux({"send-keys", "-t", "menu", "C-c"});
        break;
      case Way::Terminate:
        kill(pid, SIGTERM);
        break;
      case Way::HangUp:
        kill(pid, SIGHUP);
        break;
    }
    // Typed once the menu is gone, so that the menu reads none of it as keys.
    ASSERT_TRUE(WaitForExit(pid));
    Type("stty -a > after.txt; echo shell after");
    ASSERT_TRUE(WaitForScreen([](const auto& rows) { return HasRow(rows, "shell after"); }));
    const std::vector<std::string> rows = Screen();
    EXPECT_EQ(rows[0], "$ stty -a > before.txt; echo shell before");
    EXPECT_EQ(rows[1], "shell before");
    EXPECT_EQ(rows[2], "$ ./menu");
    EXPECT_FALSE(HasText(rows, kInstructionLine)) << "the menu's screen is gone";
    EXPECT_FALSE(HasText(rows, "TESTER"));
    EXPECT_TRUE(HasRow(rows, "$ stty -a > after.txt; echo shell after"))
        << "the prompt on a line of its own";
    if (c.way == Way::Viewers) {
      EXPECT_EQ(rows[3], "viewer on PIC.VNT") << "the viewer wrote on the shell's screen";
    }
    EXPECT_EQ(vantotest::ReadFile(sandbox.Dir() / "after.txt"),
              vantotest::ReadFile(sandbox.Dir() / "before.txt"));
    // No reverse video is left on: the shell's text is written in normal video.
    for (const std::string& row : Screen(true))
      EXPECT_EQ(row.find("\x1b[7m"), std::string::npos) << row;
  }
}

// The arrow keys move as 8 and 2 in both cursor-key modes (ESC [ B and ESC O B); keypad
// Enter is Return; Insert (ESC [ 2 ~) moves nothing. Names a Japanese DOS held are listed
// at their columns and started as themselves.
TEST_F(VntmenuTerminal, ArrowKeysInBothCursorKeyModesAndShiftJisNames) {
  for (const char* name : {"写真.VNT", "ｱｲｳ.vnt", "café.Vnt", "PIC.VNT"})
    sandbox.Write(name, Picture());
  Recorder recorder(sandbox);
  struct Case {
    const char* mode;  // written to the terminal before the menu starts
    const char* name;
  };
  const Case cases[] = {{"\\033[?1l", "normal cursor keys"},
                        {"\\033[?1h\\033=", "application cursor keys and keypad"}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    NextServer();
    ASSERT_NO_FATAL_FAILURE(StartShell((sandbox.Dir() / "record.sh").string()));
    Type(std::string("printf '") + c.mode + "'; clear; ./menu");
    ASSERT_TRUE(WaitForRow(6, " ｱｲｳ.VNT       TESTER    90/01/02 12:00:00   (2,2)"));
    std::vector<std::string> rows = Screen();
    EXPECT_EQ(rows[2], Row("CAF_~1.VNT"));
    EXPECT_EQ(rows[3], Row("PIC.VNT"));
    EXPECT_EQ(rows[4], " 写真.VNT      TESTER    90/01/02 12:00:00   (2,2)");
    // Down, down, down, up: entry 3; Insert moves nothing, so Space marks entry 3.
    Tmux({"send-keys", "-t", "menu", "Down", "Down", "Down", "Up", "IC", "Space"});
    ASSERT_TRUE(WaitForRow(5, "*写真.VNT"));
    EXPECT_EQ(Screen()[5], " ｱｲｳ.VNT       TESTER    90/01/02 12:00:00   (2,2)") << "not marked";
    // Keypad Enter as the application keypad sends it.
    Tmux({"send-keys", "-t", "menu", "-H", "1b", "4f", "4d"});
    WaitFor([&] { return recorder.Files().size() > i; }, 10000);
    ASSERT_EQ(recorder.Files().size(), i + 1) << "started by keypad Enter";
  }
  EXPECT_EQ(recorder.Files(), (Words{"写真.VNT", "写真.VNT"}));
}

// A terminal smaller than the menu's 80 x 25 is refused in one line; piped keys are not
// the terminal's and are not checked.
TEST_F(VntmenuTerminal, ASmallTerminalIsRefusedInOneLine) {
  sandbox.Write("PIC.VNT", Picture());
  Recorder recorder(sandbox);
  ASSERT_NO_FATAL_FAILURE(StartShell((sandbox.Dir() / "record.sh").string(), 70, 20));
  Type("./menu; echo \"status $?\"");
  ASSERT_TRUE(WaitForScreen([](const auto& rows) { return HasText(rows, "status 1"); }));
  std::vector<std::string> rows = Screen();
  EXPECT_EQ(rows[1], "vntmenu: the terminal is 70 x 20; the menu needs at least 80 x 25");
  EXPECT_EQ(rows[2], "status 1");
  Type("clear; printf '\\n' | ./menu; echo \"piped $?\"");
  ASSERT_TRUE(WaitForScreen([](const auto& rows) { return HasRow(rows, "piped 0"); }));
  EXPECT_EQ(recorder.Files(), Words{"PIC.VNT"});
}

// After Ctrl-Z the shell's screen shows; after fg, and after a resize, the menu's page is
// drawn again, the current entry highlighted.
TEST_F(VntmenuTerminal, ThePageIsDrawnAgainAfterAStopAndAResize) {
  for (const char* name : {"A.VNT", "B.VNT", "C.VNT"})
    sandbox.Write(name, Picture());
  Recorder recorder(sandbox);
  ASSERT_NO_FATAL_FAILURE(StartShell((sandbox.Dir() / "record.sh").string()));
  Type("./menu");
  ASSERT_TRUE(WaitForRow(5, Row("C.VNT")));
  Tmux({"send-keys", "-t", "menu", "2"});
  const auto pageShown = [](const std::vector<std::string>& rows) {
    return rows.size() >= 5 && rows[0] == kInstructionLine && rows[2] == Row("A.VNT") &&
           rows[3] == Row("B.VNT") && rows[4] == Row("C.VNT");
  };
  const auto secondHighlighted = [this] {
    const std::vector<std::string> coloured = Screen(true);
    return coloured.size() > 3 && coloured[3].rfind("\x1b[7m B.VNT", 0) == 0;
  };
  ASSERT_TRUE(WaitForScreen([&](const auto&) { return secondHighlighted(); }));

  Tmux({"send-keys", "-t", "menu", "C-z"});
  ASSERT_TRUE(WaitForScreen([](const auto& rows) { return HasText(rows, "Stopped"); }));
  EXPECT_FALSE(HasText(Screen(), kInstructionLine)) << "the shell's screen while stopped";
  Type("fg");
  ASSERT_TRUE(WaitForScreen(pageShown)) << "drawn again after fg";
  EXPECT_TRUE(secondHighlighted());

  // Text written over the page by someone else is gone once the resize has drawn it again.
  const std::string tty =
      Lines(Tmux({"display-message", "-p", "-t", "menu", "#{pane_tty}"}).out)[0];
  {
    std::FILE* out = std::fopen(tty.c_str(), "w");
    ASSERT_NE(out, nullptr) << tty;
    std::fputs("\x1b[2J\x1b[1;1Hscribbled over", out);
    std::fclose(out);
  }
  ASSERT_TRUE(WaitForRow(1, "scribbled over"));
  Tmux({"resize-window", "-t", "menu", "-x", "90", "-y", "30"});
  ASSERT_TRUE(WaitForScreen(pageShown)) << "drawn again after the resize";
  EXPECT_TRUE(secondHighlighted());
  Tmux({"send-keys", "-t", "menu", "Enter"});
  ASSERT_TRUE(WaitForFile(sandbox.Dir() / "starts.log"));
  EXPECT_EQ(recorder.Files(), Words{"B.VNT"});
}

}  // namespace
