// The Doc... command: the viewer started on an argument vector without a shell, so that no
// character of a document's name can make a command; "notepad" standing in through the
// desktop's text viewer; and the words and Exec lines that make the vectors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/windows/exec.h"
#include "tests/support/vnt_encoder.h"
#include "tests/voxiw/voxiw_support.h"
#include "voxiw/resources.h"
#include "voxiw/viewer_window.h"

namespace {

using voxiw::ViewerWindow;
using voxiwtest::WidgetOf;

// Each test points the settings at a viewer, shows a picture with a document beside it, triggers
// the Doc command and checks what was started. A shell script stands in for the viewer and leaves
// its arguments in args.txt, which RecordedArguments waits for. The tests write the settings
// before the window is made. The working directory is the test's own for the whole run, so a stray
// command leaves its traces where Files looks.
class DocViewerTest : public voxiwtest::WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    saved_ = std::filesystem::current_path();
    // A shell that ran the document's name would make its files here.
    std::filesystem::current_path(dir_);
    recorder_ = (dir_ / "rec.sh").string();
    // The script writes to args.txt.part and renames it when complete. RecordedArguments waits
    // only for args.txt to exist, so without the rename it could read half a list.
    Write("rec.sh",
          "#!/bin/sh\n"
          "out=\"$(dirname \"$0\")/args.txt\"\n"
          "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.part\" && mv \"$out.part\" "
          "\"$out\"\n");
    chmod(recorder_.c_str(), 0755);
  }
  void TearDown() override {
    // The window is destroyed while the test's directory is still current and the base fixture is
    // still set up.
    window_.reset();
    std::filesystem::current_path(saved_);
    WindowsTest::TearDown();
  }

  // A window showing `name`, with the document beside it.
  ViewerWindow& ShowPictureWithDocument(const std::string& name) {
    const std::string picture =
        Write(name + ".vnt", vantotest::EncodeVnt(vantotest::FilledPicture(2, 2))).string();
    // The document shares the picture's stem, and it has to exist before the window is made for
    // the menu item checked below to be enabled.
    Write(name + ".doc", "the document\n");
    window_ = std::make_unique<ViewerWindow>(nullptr, voxiw::kViewerTitle,
                                             std::vector<std::string>{picture});
    window_->Create();
    window_->Show(win::SW_SHOWNORMAL);
    EXPECT_TRUE(window_->Attr.menu->items.at(voxiw::Command::Doc)->isEnabled());
    return *window_;
  }

  void RunDoc() { window_->Attr.menu->items.at(voxiw::Command::Doc)->trigger(); }

  // The recorder's arguments, one a line, once it has run.
  std::string RecordedArguments() {
    // qWaitFor keeps the Qt event loop running while it waits. A timeout fails the test but does
    // not stop it.
    const auto path = dir_ / "args.txt";
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(path); }, 10000));
    return Read(path);
  }

  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  std::filesystem::path saved_;
  std::string recorder_;
  std::unique_ptr<ViewerWindow> window_;
};

TEST_F(DocViewerTest, TheDocumentIsOneArgumentWhateverItsName) {
  for (const std::string name : {"x;touch PWNED;", "$(touch PWNED)", "a b `touch PWNED` 'q\" &"}) {
    SCOPED_TRACE(name);
    // A file left from the previous name would end the wait at once with the old arguments.
    std::filesystem::remove(dir_ / "args.txt");
    // The two spaces before -x must not yield an empty argument.
    WriteSettings("[VANTO Viewer]\nViewer=" + recorder_ + " --flag  -x\n");
    ShowPictureWithDocument(name);
    RunDoc();
    EXPECT_EQ(RecordedArguments(), "--flag\n-x\n" + (dir_ / (name + ".doc")).string() + "\n");
    // Gives a command hidden in the name time to make its file before the search.
    QTest::qWait(100);
    for (const std::string& file : Files())
      EXPECT_NE(file, "PWNED");
    EXPECT_TRUE(boxes_.empty());
  }
}

TEST_F(DocViewerTest, NotepadFallsBackToTheDesktopsTextViewer) {
  const char* path = std::getenv("PATH");
  // Copied, because setenv may invalidate the pointer getenv returned.
  const std::string savedPath = path != nullptr ? path : "";
  // The recorder still needs sh, dirname and mv from these directories.
  setenv("PATH", "/usr/bin:/bin", 1);  // no notepad there
  setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
  // Nonexistent directories keep the machine's own associations out of the result.
  setenv("XDG_CONFIG_DIRS", (dir_ / "none").c_str(), 1);
  setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
  setenv("XDG_DATA_DIRS", (dir_ / "none").c_str(), 1);
  unsetenv("XDG_CURRENT_DESKTOP");
  // Neither other.desktop nor missing.desktop has an entry file, so the lookup must pass over them
  // to reach reader.desktop.
  Write("config/mimeapps.list",
        "[Added Associations]\ntext/plain=other.desktop\n"
        "[Default Applications]\ntext/plain=missing.desktop;reader.desktop;\n");
  // The --from-desktop flag shows in the recorded arguments that this Exec line was used.
  Write(
      "data/applications/reader.desktop",
      "[Desktop Entry]\nType=Application\nName=Reader\nExec=" + recorder_ + " --from-desktop %f\n");
  WriteSettings("[VANTO Viewer]\n");  // "notepad" by default
  ShowPictureWithDocument("notes; rm -rf");
  RunDoc();
  EXPECT_EQ(RecordedArguments(), "--from-desktop\n" + (dir_ / "notes; rm -rf.doc").string() + "\n");
  setenv("PATH", savedPath.c_str(), 1);
  for (const char* name :
       {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
    unsetenv(name);
  }
}

TEST_F(DocViewerTest, AnEmptyViewerNeverRunsTheDocumentItself) {
  WriteSettings("[VANTO Viewer]\nViewer=\n");
  ViewerWindow& window = ShowPictureWithDocument("run");
  // The document is a program that would leave RAN behind.
  Write("run.doc", "#!/bin/sh\ntouch \"$(dirname \"$0\")/RAN\"\n");
  // Executable, so that starting it by mistake would really leave RAN.
  chmod((dir_ / "run.doc").c_str(), 0755);
  // With no viewer words the document is the vector's first element, the place of the program, yet
  // triggering the command must not start it.
  EXPECT_EQ(window.DocViewerCommand(), (std::vector<std::string>{(dir_ / "run.doc").string()}));
  RunDoc();
  QTest::qWait(300);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "RAN"));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(DocViewerTest, AViewerThatCannotStartIsNotReported) {
  WriteSettings("[VANTO Viewer]\nViewer=/no/such/viewer\n");
  ShowPictureWithDocument("pic");
  RunDoc();
  EXPECT_TRUE(boxes_.empty());
  // WinExec reports failure by a value below 32.
  EXPECT_EQ(win::WinExec({"/no/such/viewer", "x"}, win::SW_SHOWNORMAL), 2u);
}

TEST(CommandWords, SplitAtSpacesAndTabs) {
  EXPECT_EQ(win::CommandWords("  view  -a\t-b "), (std::vector<std::string>{"view", "-a", "-b"}));
  EXPECT_TRUE(win::CommandWords(" ").empty());
}

TEST(ExecLine, FieldCodesTakeTheDocument) {
  const std::string doc = "/p/a b;c.doc";
  struct Case {
    std::string exec;
    std::vector<std::string> arguments;
  };
  // A line without a field code gets the document appended, as with mousepad. %i vanishes as a
  // whole argument, while --name=%c keeps its prefix with nothing after it. In the last case \s
  // becomes a space before the words are split, so ed\s--x gives two arguments.
  const std::vector<Case> cases = {
      {"gedit %U", {"gedit", "file:///p/a b;c.doc"}},
      {"kate -b %f", {"kate", "-b", doc}},
      {"mousepad", {"mousepad", doc}},
      {"\"/opt/My Editor/ed\" --name=%c %i %F", {"/opt/My Editor/ed", "--name=", doc}},
      {"ed --open=%f 100%%", {"ed", "--open=" + doc, "100%"}},
      {"\"quoted \\\"word\\\"\" %f", {"quoted \"word\"", doc}},
      {"ed\\s--x %f", {"ed", "--x", doc}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(win::ExecLineArguments(c.exec, doc), c.arguments) << c.exec;
}

}  // namespace
