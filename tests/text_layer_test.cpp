// The text screen of the machine as the console writes it: cells, wrapping, scrolling,
// windows, reverse video and double-width characters, the upgrade of an earlier machine
// file, and `pc98 text` after real programs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/console/text_layer.h"
#include "platform/machine/frame.h"
#include "platform/machine/machine_file.h"
#include "platform/machine/machine_state.h"
#include "tests/support/host_status.h"
#include "tests/support/memory_console.h"
#include "tests/support/process.h"
#include "tests/support/screen_files.h"

namespace {

using vantotest::MemoryConsole;
using vantotest::ProcessResult;
using vantotest::Sandbox;

std::vector<std::string> Rows(const pc98::TextScreen& screen) {
  std::vector<std::string> rows;
  for (int row = 0; row < pc98::kTextRows; ++row)
    rows.push_back(pc98::TextRowUtf8(screen, row));
  return rows;
}

std::string Numbered(int n) {
  return "line " + std::to_string(n);
}

struct LayerCase {
  const char* name;
  std::function<void(pc98::Console&)> write;
  // Expected rows from the top (the rest empty), and the cursor (0-based).
  std::vector<std::string> rows;
  int cursorColumn;
  int cursorRow;
};

TEST(TextLayer, ConsoleOperationsAsTheOldTextScreen) {
  const std::string eighty(80, 'a');
  std::vector<std::string> scrolled;
  for (int n = 2; n <= 26; ++n)
    scrolled.push_back(Numbered(n));
  scrolled.back() = "";  // the cursor's new line
  scrolled[23] = Numbered(25);
  const LayerCase cases[] = {
      {"lines", [](pc98::Console& c) { c.Write("AB\nC"); }, {"AB", "C"}, 1, 1},
      {"a character past the last column goes to the next line",
       [&](pc98::Console& c) { c.Write(eighty + "X"); },
       {eighty, "X"},
       1,
       1},
      {"a full line leaves the cursor past the edge, not on the next line",
       [&](pc98::Console& c) { c.Write(eighty); },
       {eighty},
       80,
       0},
      {"the 26th line scrolls the screen by one",
       [](pc98::Console& c) {
         for (int n = 1; n <= 25; ++n)
           c.WriteLine(Numbered(n));
       },
       scrolled, 0, 24},
      {"carriage return and backspace move the cursor",
       [](pc98::Console& c) { c.Write("abcd\rX\b\bY"); },
       {"Ybcd"},
       1,
       0},
      {"double-width characters take two cells",
       [](pc98::Console& c) { c.Write("漢字ｱA"); },
       {"漢字ｱA"},
       6,
       0},
      {"a double-width character never splits at the edge",
       [](pc98::Console& c) { c.Write(std::string(79, '-') + "字"); },
       {std::string(79, '-'), "字"},
       2,
       1},
      {"clearing blanks all and homes the cursor",
       [](pc98::Console& c) {
         c.WriteLine("gone");
         c.ClearScreen();
         c.Write("new");
       },
       {"new"},
       3,
       0},
      {"a text window keeps positions, clearing and scrolling inside it",
       [](pc98::Console& c) {
         for (int n = 1; n <= 4; ++n)
           c.WriteLine(std::string(20, static_cast<char>('0' + n)));
         c.SetWindow(3, 2, 8, 3);  // columns 3-8, rows 2-3
         c.ClearScreen();
         c.Write("abcdefgh");  // wraps at column 8 within the window
         c.WriteLine();
         c.Write("XY");  // the third line of a two-row window scrolls it
         c.GotoXY(5, 1);
         c.Write("!");
       },
       {"11111111111111111111", "22gh  ! 222222222222", "33XY    333333333333",
        "44444444444444444444"},
       7,
       1},
  };
  for (const LayerCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = std::make_unique<pc98::MachineState>();
    pc98::PowerOn(*state);
    MemoryConsole console;
    console.Get().AttachTextScreen(&state->text);
    c.write(console.Get());
    std::vector<std::string> expected = c.rows;
    expected.resize(pc98::kTextRows);
    EXPECT_EQ(Rows(state->text), expected);
    EXPECT_EQ(state->text.cursorColumn, c.cursorColumn);
    EXPECT_EQ(state->text.cursorRow, c.cursorRow);
    EXPECT_EQ(state->text.cursorShown, 1);
  }
}

TEST(TextLayer, CellsOfDoubleWidthAndReverseText) {
  auto state = std::make_unique<pc98::MachineState>();
  pc98::PowerOn(*state);
  MemoryConsole console;
  pc98::Console& c = console.Get();
  c.AttachTextScreen(&state->text);
  c.Write("a");
  c.SetReverse(true);
  c.Write("漢");
  c.SetReverse(false);
  c.Write("b");
  const auto& cells = state->text.cells;
  EXPECT_EQ(cells[0].code, 'a');
  EXPECT_EQ(cells[0].attribute, 0);
  EXPECT_EQ(cells[1].code, 0x6F22);
  EXPECT_EQ(cells[1].part, pc98::CellPart::LeftHalf);
  EXPECT_EQ(cells[2].code, 0x6F22);
  EXPECT_EQ(cells[2].part, pc98::CellPart::RightHalf);
  EXPECT_EQ(cells[1].attribute, pc98::TextAttribute::Reverse);
  EXPECT_EQ(cells[2].attribute, pc98::TextAttribute::Reverse);
  EXPECT_EQ(cells[3].code, 'b');
  EXPECT_EQ(cells[3].attribute, 0);
  // Overwriting one half of a double-width character blanks the other.
  c.GotoXY(3, 1);
  c.Write("c");
  EXPECT_EQ(cells[1].code, 0);
  EXPECT_EQ(cells[1].part, pc98::CellPart::Single);
  EXPECT_EQ(pc98::TextRowUtf8(state->text, 0), "a cb");
  // The sequences a program writes itself take effect on the text screen too.
  c.Write("\x1b[7mR\x1b[27m\x1b[?25l");
  EXPECT_EQ(cells[3].code, 'R');
  EXPECT_EQ(cells[3].attribute, pc98::TextAttribute::Reverse);
  EXPECT_EQ(state->text.cursorShown, 0);
  c.Write("\x1b[2J\x1b[3;5Hz");
  EXPECT_EQ(pc98::TextRowUtf8(state->text, 0), "");
  EXPECT_EQ(pc98::TextRowUtf8(state->text, 2), "    z");
}

TEST(TextLayer, StandardOutputStaysAsWithoutIt) {
  const auto run = [](bool attached) {
    auto state = std::make_unique<pc98::MachineState>();
    pc98::PowerOn(*state);
    MemoryConsole console("answer\n");
    pc98::Console& c = console.Get();
    if (attached) c.AttachTextScreen(&state->text);
    c.WriteLine("Produced by VANTO");
    c.SetWindow(1, 1, 40, 10);
    c.ClearScreen();
    c.SetReverse(true);
    c.Write("漢字");
    c.SetReverse(false);
    c.GotoXY(2, 2);
    EXPECT_EQ(c.ReadLine(), "answer");
    c.WriteLine("done");
    return console.Output();
  };
  EXPECT_EQ(run(true), run(false));
}

// The screen of the earlier machine file below: a pattern of all 16 colours on page 0,
// the power-on palette with entry 5 changed.
vantotest::ScreenPicture Version1Screen() {
  vantotest::ScreenPicture screen;
  screen.palette = pc98::DefaultPalette();
  screen.palette[5] = {1, 2, 3};
  for (int y = 0; y < pc98::kScreenHeight; ++y) {
    for (int x = 0; x < pc98::kScreenWidth; ++x)
      screen.frame.At(x, y) = static_cast<std::uint8_t>((x ^ y) & 15);
  }
  return screen;
}

// A machine file as the first layout of the suite wrote it: the header and the pages.
std::string Version1File() {
  std::string bytes(pc98::kMachineVersion1Bytes, '\0');
  auto state = std::make_unique<pc98::MachineState>();
  pc98::PowerOn(*state);
  state->version = 1;
  state->sizeBytes = pc98::kMachineVersion1Bytes;
  state->graphicsOn = 1;
  const vantotest::ScreenPicture screen = Version1Screen();
  state->palette = screen.palette;
  pc98::WritePage(state->pages[0], screen.frame);
  std::memcpy(bytes.data(), state.get(), bytes.size());
  return bytes;
}

TEST(MachineFileLayout, AnEarlierFileIsUpgradedInPlaceWithItsScreenKept) {
  Sandbox sandbox;
  const std::string old = Version1File();
  const std::filesystem::path path = sandbox.Write("old.machine", old);
  {
    pc98::MachineFile machine;
    ASSERT_TRUE(vantotest::Succeeded(machine.Open(path.string())));
    EXPECT_EQ(std::filesystem::file_size(path), sizeof(pc98::MachineState));
    const pc98::MachineState& state = machine.State();
    EXPECT_EQ(state.version, pc98::kMachineVersion);
    EXPECT_EQ(state.sizeBytes, sizeof(pc98::MachineState));
    EXPECT_EQ(vantotest::ReadFile(path).substr(16, old.size() - 16), old.substr(16))
        << "the header after its stamp, the palette and both pages are kept byte for byte";
    for (int row = 0; row < pc98::kTextRows; ++row)
      EXPECT_EQ(pc98::TextRowUtf8(state.text, row), "");
    EXPECT_EQ(state.keyBuffer.written, state.keyBuffer.taken);
  }

  // The programs see the old screen and palette on the upgraded file, and an empty text
  // layer.
  sandbox.SetEnv("VANTO_MACHINE", path.string());
  const ProcessResult text = sandbox.Run("pc98", {"text"}, "", 5000);
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out, std::string(pc98::kTextRows, '\n'));
  const vantotest::ScreenPicture expected = Version1Screen();
  const vantotest::ScreenPicture shot = vantotest::ShotScreen(sandbox);
  EXPECT_EQ(vantotest::Differences(expected, shot), "");
  for (int entry = 0; entry < pc98::kPaletteEntries; ++entry) {
    EXPECT_EQ(shot.palette[entry].red, expected.palette[entry].red) << entry;
    EXPECT_EQ(shot.palette[entry].green, expected.palette[entry].green) << entry;
    EXPECT_EQ(shot.palette[entry].blue, expected.palette[entry].blue) << entry;
  }
  EXPECT_FALSE(std::filesystem::exists(sandbox.MachinePath()))
      << "the programs ran on the upgraded file, not on a machine of their own";

  // A file of that size that is no machine file is refused and left as it is.
  std::string foreign = old;
  foreign[0] = 'X';
  const std::filesystem::path strange = sandbox.Write("strange.machine", foreign);
  pc98::MachineFile refused;
  const host::Status opened = refused.Open(strange.string());
  EXPECT_FALSE(opened);
  EXPECT_NE(opened.Message().find("not a machine file"), std::string::npos) << opened.Message();
  EXPECT_EQ(vantotest::ReadFile(strange), foreign);
}

std::vector<std::string> MachineRows(const Sandbox& sandbox) {
  pc98::MachineFile machine;
  if (const host::Status opened = machine.Open(sandbox.MachinePath().string()); !opened) {
    return {opened.Message()};
  }
  return Rows(machine.State().text);
}

// The lines of a program's output as the text screen keeps them: no trailing blanks.
std::vector<std::string> ScreenLines(const std::string& text) {
  std::vector<std::string> lines = vantotest::Lines(text);
  for (std::string& line : lines)
    line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

// view16 with its answer held back: the header report is on the text screen while it waits
// for Return. It clears the screen after the header and after the decoding, as the old
// text screen was cleared, so at its end the screen holds the lines written after the
// decoding.
TEST(TextLayerRun, View16WritesItsReportsOnTheTextScreen) {
  Sandbox sandbox;
  // view16 reads Return from a FIFO that the test holds open (read and write, so that the
  // open never blocks) and writes to once the prompt is on the text screen.
  const std::filesystem::path answer = sandbox.Dir() / "answer";
  ASSERT_EQ(mkfifo(answer.c_str(), 0600), 0);
  const int answerFd = open(answer.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(answerFd, 0);
  ProcessResult view;
  std::thread viewer([&] {
    view =
        sandbox.Run("/bin/sh",
                    {"-c", "exec \"$0\" \"$1\" <answer", vantotest::ProgramPath("view16").string(),
                     vantotest::SourcePath("samples/PHOTO.VNT").string()},
                    "", 20000);
  });
  std::vector<std::string> waiting;
  const bool prompted = vantotest::WaitFor(
      [&] {
        waiting = MachineRows(sandbox);
        return waiting.size() > 4 && waiting[4] == "Push [RETURN]";
      },
      10000);
  EXPECT_EQ(write(answerFd, "\n", 1), 1);
  close(answerFd);
  viewer.join();
  EXPECT_TRUE(prompted) << "view16 did not wait for Return on the text screen";
  ASSERT_EQ(view.exitCode, 0) << view.out << view.err;
  const std::vector<std::string> out = ScreenLines(view.out);
  ASSERT_GT(out.size(), 8u);
  ASSERT_EQ(waiting.size(), static_cast<std::size_t>(pc98::kTextRows));
  for (int row = 0; row < 5; ++row)
    EXPECT_EQ(waiting[row], out[row]);
  EXPECT_EQ(waiting[0], "Produced by VANTO");
  EXPECT_EQ(waiting[4], "Push [RETURN]");

  // Lines 1-5 are the header, 6-8 the decoding, the rest the colours and the drawing.
  std::vector<std::string> expected(out.begin() + 8, out.end());
  expected.resize(pc98::kTextRows);
  EXPECT_EQ(MachineRows(sandbox), expected);

  // A reset clears the text screen with the rest of the machine.
  ASSERT_EQ(sandbox.Run("pc98", {"reset"}).exitCode, 0);
  const ProcessResult text = sandbox.Run("pc98", {"text"});
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_EQ(text.out, std::string(pc98::kTextRows, '\n'));
}

// The prompts of the ramp tools are double-width text, and the answers from a pipe show
// after them as they would when typed.
TEST(TextLayerRun, PromptsAndAnswersOfARampTool) {
  Sandbox sandbox;
  sandbox.Write("drag.txt", "0 10 10 0\n100 10 10 1\n200 10 10 0\n300 20 20 0\n400 20 20 1\n");
  sandbox.SetEnv("VANTO_MOUSE", "drag.txt");
  const ProcessResult run = sandbox.Run("dithramp", {}, "3\n7\n");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const ProcessResult text = sandbox.Run("pc98", {"text"});
  ASSERT_EQ(text.exitCode, 0);
  const std::vector<std::string> rows = ScreenLines(text.out);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(pc98::kTextRows));
  EXPECT_EQ(rows[0], "グラデーション開始パレット番号：");
  EXPECT_EQ(rows[1], "3");
  EXPECT_EQ(rows[2], "グラデーション終了パレット番号：");
  EXPECT_EQ(rows[3], "7");
  pc98::MachineFile machine;
  ASSERT_TRUE(vantotest::Succeeded(machine.Open(sandbox.MachinePath().string())));
  // 16 double-width characters: 32 cells, the cursor after the answers' line.
  EXPECT_EQ(machine.State().text.cells[31].part, pc98::CellPart::RightHalf);
  EXPECT_EQ(machine.State().text.cells[32].code, 0);
  EXPECT_EQ(machine.State().text.cursorRow, 4);
}

}  // namespace
