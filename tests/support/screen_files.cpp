// Screens to and from PNG files for the end-to-end tests of the drawing programs.
#include "tests/support/screen_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "tools/pc98/png_screen.h"

namespace vantotest {

// Builds test screens, moves them in and out of a sandbox's machine, and compares them. A test
// typically fills a ScreenPicture, passes it to LoadScreen, runs a drawing program in the same
// sandbox, and hands the result of ShotScreen to Differences. The machine's state carries over
// between these separate pc98 runs, so they must share one Sandbox.
void ScreenPicture::Fill(int x1, int y1, int x2, int y2, std::uint8_t index) {
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x)
      frame.At(x, y) = index;
  }
}

ScreenPicture PlainPicture(std::uint8_t index) {
  ScreenPicture picture;
  picture.Fill(0, 0, pc98::kScreenWidth - 1, pc98::kScreenHeight - 1, index);
  for (std::uint8_t i = 0; i < pc98::kPaletteEntries; ++i)
    picture.palette[i] = {i, i, i};
  return picture;
}

void LoadScreen(const Sandbox& sandbox, const ScreenPicture& picture) {
  // The machine tool's own writer: these tests are about the programs that draw, and
  // pc98 load's reading of other PNGs has tests of its own.
  const std::string path = (sandbox.Dir() / "loaded.png").string();
  const host::Status written =
      pc98tool::WriteIndexedPng(path, picture.frame, pc98::PaletteToRgb8(picture.palette));
  // ASSERT_TRUE returns from this function only, not from the calling test, which runs on after a
  // failure.
  ASSERT_TRUE(written) << written.Message();
  const ProcessResult load = sandbox.Run("pc98", {"load", path});
  ASSERT_EQ(load.exitCode, 0) << load.err;
}

ScreenPicture ShotScreen(const Sandbox& sandbox) {
  ScreenPicture picture;
  const std::string path = (sandbox.Dir() / "shot.png").string();
  const ProcessResult shot = sandbox.Run("pc98", {"shot", path});
  EXPECT_EQ(shot.exitCode, 0) << shot.err;
  const auto read = pc98tool::ReadIndexedPng(path);
  EXPECT_TRUE(read) << read.Message();
  // The EXPECT checks above do not stop the function, so an unreadable shot returns the default
  // picture before png is touched.
  if (!read) return picture;
  const pc98tool::IndexedPng& png = *read;
  picture.frame = png.frame;
  // Bounded by both sizes: a shorter PNG palette leaves the remaining entries at zero, and surplus
  // entries are dropped.
  for (std::size_t i = 0; i < png.palette.size() && i < picture.palette.size(); ++i) {
    picture.palette[i] = pc98::Rgb8ToLevels(png.palette[i]);
  }
  return picture;
}

std::string UseMouseScript(Sandbox& sandbox, const std::string& lines) {
  const std::string path = sandbox.Write("mouse.txt", lines).string();
  sandbox.SetEnv("VANTO_MOUSE", path);
  return path;
}

std::string ClickMoveClick(int x1, int y1, int x2, int y2) {
  std::ostringstream script;
  // Each line holds time, x, y and button state. The release at 200 makes the press at 400 a
  // second click rather than one long drag.
  script << "0 " << x1 << ' ' << y1 << " 0\n"
         << "100 " << x1 << ' ' << y1 << " 1\n"
         << "200 " << x1 << ' ' << y1 << " 0\n"
         << "300 " << x2 << ' ' << y2 << " 0\n"
         << "400 " << x2 << ' ' << y2 << " 1\n";
  return script.str();
}

std::string Differences(const ScreenPicture& expected, const ScreenPicture& actual) {
  std::ostringstream text;
  int count = 0;
  for (int y = 0; y < pc98::kScreenHeight; ++y) {
    for (int x = 0; x < pc98::kScreenWidth; ++x) {
      const int want = expected.frame.At(x, y), got = actual.frame.At(x, y);
      if (want == got) continue;
      // Details stop after eight pixels but counting goes on: ten differences print eight entries,
      // then "10 pixels differ".
      if (count < 8) text << "(" << x << "," << y << ") " << want << "->" << got << " ";
      ++count;
    }
  }
  if (count > 0) text << count << " pixels differ";
  return text.str();
}

}  // namespace vantotest
