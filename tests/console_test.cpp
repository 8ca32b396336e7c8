// Console input rules and Shift-JIS output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/console/shift_jis.h"
#include "platform/dos/run_time.h"
#include "tests/support/memory_console.h"

namespace {

using vantotest::MemoryConsole;

// Each ReadLine takes up where the previous one stopped, so the order of the checks follows the
// input. Of the 300 x's, 255 are returned and the other 45 are consumed with their line end;
// otherwise they would come back in place of "last", which ends without a newline.
TEST(ConsoleReadLine, LineEndsLengthAndEndOfInput) {
  MemoryConsole console("first\r\nsecond\n" + std::string(300, 'x') + "\nlast");
  pc98::Console& c = console.Get();
  EXPECT_EQ(c.ReadLine(), "first");
  EXPECT_EQ(c.ReadLine(), "second");
  EXPECT_EQ(c.ReadLine(), std::string(255, 'x')) << "the rest of a long line is dropped";
  EXPECT_EQ(c.ReadLine(), "last");
  EXPECT_EQ(c.ReadLine(), "") << "end of input reads as an empty line";
  EXPECT_EQ(c.ReadLine(), "");
}

// Folds the ways a body can end into one number: a run-time error gives its code, a program exit
// its code negated, and a normal return 0. Other exceptions pass through to the test.
int RuntimeCodeOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const pc98::RuntimeError& error) {
    return error.Code();
  } catch (const pc98::ProgramExit& exit) {
    return -exit.Code();
  }
  return 0;
}

TEST(ConsoleReadInteger, NumbersAndRunTimeError106) {
  struct Case {
    const char* input;
    std::int32_t value;  // when no error
    int error;
  };
  // Blank lines are skipped until a number turns up, and text after it is accepted only behind a
  // space. Input that runs out first is error 106, unlike ReadLine's empty line. The last two rows
  // sit at the 32-bit limits: -2147483648 fits, 2147483648 is one too many.
  const Case cases[] = {
      {"12\n", 12, 0},
      {"  -7  \n", -7, 0},
      {"+15\n", 15, 0},
      {"\n\n3\n", 3, 0},
      {"2 rest\n", 2, 0},
      {"8", 8, 0},
      {"abc\n", 0, 106},
      {"12abc\n", 0, 106},
      {"-\n", 0, 106},
      {"", 0, 106},
      {"\n\n", 0, 106},
      {"99999999999\n", 0, 106},
      {"-2147483648\n", INT32_MIN, 0},
      {"2147483648\n", 0, 106},
  };
  for (const Case& c : cases) {
    // A fresh console for each case keeps unread input, such as " rest", out of the next one.
    MemoryConsole console(c.input);
    std::int32_t value = 0;
    const int error = RuntimeCodeOf([&] { value = console.Get().ReadInteger(); });
    EXPECT_EQ(error, c.error) << '"' << c.input << '"';
    if (c.error == 0) {
      EXPECT_EQ(value, c.value) << c.input;
    }
  }
}

TEST(ConsoleOutput, ScreenOperationsWriteNothingOffATerminal) {
  MemoryConsole console;
  pc98::Console& c = console.Get();
  c.ClearScreen();
  c.SetWindow(1, 3, 80, 23);
  c.GotoXY(5, 2);
  c.SetReverse(true);
  c.Write("Text ");
  c.WriteNumber(-320);
  c.WriteLine();
  c.SetReverse(false);
  EXPECT_EQ(console.Output(), "Text -320\n");
}

TEST(ShiftJis, ConvertsToUtf8AndReplacesBadBytes) {
  EXPECT_EQ(pc98::ShiftJisToUtf8("plain text"), "plain text");
  // Katakana "te su to", a half-width katakana "a", and a full-width question mark.
  EXPECT_EQ(pc98::ShiftJisToUtf8("\x83\x65\x83\x58\x83\x67\xB1\x81\x48"),
            "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88\xEF\xBD\xB1\xEF\xBC\x9F");
  // A lead byte with nothing after it, and a byte that is no character at all.
  EXPECT_EQ(pc98::ShiftJisToUtf8("A\x83"), "A\xEF\xBF\xBD");
  EXPECT_EQ(pc98::ShiftJisToUtf8("\xA0Z"), "\xEF\xBF\xBDZ");
}

TEST(ConsoleOutput, FileTextsShowControlCharactersAsBlanks) {
  MemoryConsole console;
  // The length is given because the text holds a NUL, which would end a plain C string after "J".
  // The 9 bytes are A, ESC, "[2J", NUL, DEL and the two bytes of one katakana.
  console.Get().WriteShiftJis(std::string("A\x1b[2J\0\x7F\x83\x65", 9));
  EXPECT_EQ(console.Output(), "A [2J  \xE3\x83\x86");
}

TEST(RunDosProgram, RunTimeErrorLineAndExitCode) {
  MemoryConsole console;
  const int code = pc98::RunDosProgram(
      console.Get(), []() -> int { pc98::RaiseRuntimeError(pc98::RuntimeErrorCode::DiskRead); });
  EXPECT_EQ(code, 100);
  // MatchesRegex must match the whole output, so nothing may be printed around the error line.
  EXPECT_TRUE(testing::Matches(
      testing::MatchesRegex("Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\n"))(console.Output()))
      << console.Output();
  EXPECT_EQ(pc98::RunDosProgram(console.Get(), []() -> int { pc98::ExitProgram(3); }), 3);
}

// The position names the raising routine, not where the source tree happened to be built
// nor the line it stands on: two checkouts, or an edit above the raising line, print the
// same line.
TEST(RunDosProgram, RunTimeErrorPositionNamesTheRaisingRoutineOnly) {
  auto position = [](const char* file, const char* function) {
    try {
      pc98::RaiseRuntimeError(100, file, function);
    } catch (const pc98::RuntimeError& error) {
      return error.Position();
    }
    // Reached only if nothing was raised; two empty strings would then fail the EXPECT_NE checks
    // below.
    return std::string();
  };
  EXPECT_EQ(position("/home/someone/vanto/view16/viewer.cpp", "ReadCodedByte"),
            position("/tmp/clone/view16/viewer.cpp", "ReadCodedByte"));
  EXPECT_NE(position("/src/view16/viewer.cpp", "ReadCodedByte"),
            position("/src/view16/viewer.cpp", "ReadImageHeader"));
  // Same routine name, but a different folder and file.
  EXPECT_NE(position("/src/view16/viewer.cpp", "ReadCodedByte"),
            position("/src/prnout/file_reader.cpp", "ReadCodedByte"));
}

}  // namespace
