// The Preferences dialog driven for real: set-up from the settings file, OK and Cancel,
// the magnification buttons, and when each change takes effect.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "tests/support/vnt_encoder.h"
#include "tests/voxiw/voxiw_support.h"
#include "voxiw/preferences_dialog.h"
#include "voxiw/resources.h"
#include "voxiw/viewer_window.h"

namespace {

using voxiw::PreferencesDialog;
using voxiw::ViewerWindow;
using voxiwtest::WidgetOf;
namespace Control = voxiw::Control;

class PreferencesTest : public voxiwtest::WindowsTest {
 protected:
  void SetUp() override { WindowsTest::SetUp(); }
  void TearDown() override {
    // The window goes before the base class takes down the environment in which its widgets were
    // made.
    window_.reset();
    WindowsTest::TearDown();
  }

  // Settings a test needs must be written before this call, because the window picks up AutoResize
  // while it starts. A second call would replace the window and leave earlier references dangling.
  ViewerWindow& Start() {
    window_ =
        std::make_unique<ViewerWindow>(nullptr, voxiw::kViewerTitle, std::vector<std::string>{});
    window_->Create();
    window_->Show(win::SW_SHOWNORMAL);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&WidgetOf(*window_)));
    return *window_;
  }

  // Runs the Preferences command; `act` works the dialog while it is up and ends it.
  void RunPreferences(const std::function<void(PreferencesDialog&)>& act) {
    bool ran = false;
    // The dialog is modal: trigger() below does not return until it closes, so the work on it has
    // to come from a timer started beforehand. The captured references stay good because this
    // function is still waiting while the dialog is up.
    auto* poll = new QTimer;
    auto attempts = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [&, poll, attempts] {
      auto* dialog =
          dynamic_cast<PreferencesDialog*>(win::qt::ObjectOf(QApplication::activeModalWidget()));
      // Until the dialog is active the timer just tries again, 250 times at 20 ms, about five
      // seconds. After that the null pointer reaches the assertion below.
      if (dialog == nullptr && ++*attempts < 250) return;
      // Stopped before `act` runs, since clicks in there may process events and a further timeout
      // would enter this function again. deleteLater is needed because the timer is still
      // delivering its own signal.
      poll->stop();
      poll->deleteLater();
      ASSERT_NE(dialog, nullptr);
      ran = true;
      act(*dialog);
      // A dialog left open would keep trigger() waiting for ever, so it is reported and then
      // cancelled.
      if (WidgetOf(*dialog).isVisible()) {
        ADD_FAILURE() << "the dialog was left open";
        dialog->EndDialog(win::IDCANCEL);
      }
    });
    poll->start(20);
    window_->Attr.menu->items.at(voxiw::Command::Preferences)->trigger();
    // An ASSERT inside the lambda leaves only the lambda; this line makes a dialog that never came
    // up fail here as well.
    EXPECT_TRUE(ran);
  }

  static bool Checked(PreferencesDialog& dialog, int id) {
    return win::SendDlgItemMessage(&dialog, id, win::BM_GETCHECK, 0, 0) != 0;
  }
  static QAbstractButton* Button(PreferencesDialog& dialog, int id) {
    return qobject_cast<QAbstractButton*>(win::qt::DialogControl(&dialog, id));
  }
  static std::string ViewerText(PreferencesDialog& dialog) {
    return qobject_cast<QLineEdit*>(win::qt::DialogControl(&dialog, Control::Viewer))
        ->text()
        .toStdString();
  }

  std::unique_ptr<ViewerWindow> window_;
};

TEST_F(PreferencesTest, WithoutASettingsFileCancelWritesNothingAndOkWritesThreeKeys) {
  Start();
  RunPreferences([](PreferencesDialog& dialog) {
    EXPECT_EQ(WidgetOf(dialog).windowTitle(), "Preferences...");
    EXPECT_EQ(ViewerText(dialog), "notepad");
    EXPECT_TRUE(Checked(dialog, Control::Magnify1));
    EXPECT_FALSE(Checked(dialog, Control::Magnify2));
    EXPECT_FALSE(Checked(dialog, Control::Magnify4));
    EXPECT_TRUE(Checked(dialog, Control::AutoResize));
    Button(dialog, win::IDCANCEL)->click();
  });
  // Showing the defaults must not store them: Cancel leaves no file behind, and only OK creates
  // one.
  EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
  RunPreferences([](PreferencesDialog& dialog) { Button(dialog, win::IDOK)->click(); });
  EXPECT_EQ(Read(SettingsPath()), "[VANTO Viewer]\nViewer=notepad\nMagnify=1\nAutoResize=Yes\n");
}

TEST_F(PreferencesTest, ShowsTheFileAndClicksChangeIt) {
  WriteSettings("[VANTO Viewer]\nViewer=mousepad -p\nMagnify=4\nAutoResize=yes\n");
  ViewerWindow& window = Start();
  RunPreferences([](PreferencesDialog& dialog) {
    EXPECT_EQ(ViewerText(dialog), "mousepad -p");
    EXPECT_TRUE(Checked(dialog, Control::Magnify4));
    EXPECT_FALSE(Checked(dialog, Control::AutoResize));  // "yes" is not "Yes"
    // The group box frames the buttons without covering them: a click reaches X 2.
    QAbstractButton* two = Button(dialog, Control::Magnify2);
    auto* box = WidgetOf(dialog).findChild<QGroupBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->geometry().contains(two->geometry()));
    // A real mouse click near the left edge, where the button's mark is, rather than click(), so
    // that hit testing within the button takes part.
    QTest::mouseClick(two, Qt::LeftButton, Qt::NoModifier, QPoint(4, two->height() / 2));
    EXPECT_TRUE(Checked(dialog, Control::Magnify2));
    EXPECT_FALSE(Checked(dialog, Control::Magnify4));  // one group
    Button(dialog, Control::AutoResize)->click();
    Button(dialog, win::IDOK)->click();
  });
  EXPECT_EQ(Read(SettingsPath()),
            "[VANTO Viewer]\nViewer=mousepad -p\nMagnify=2\nAutoResize=Yes\n");
  // AutoResize reaches the running loader when OK is pressed, whereas the magnification waits in
  // the file until the next load reads it.
  EXPECT_TRUE(window.Loader.AutoResize);  // at once

  // The next picture is made at X 2 and fitted.
  const auto path = Write("p.vnt", vantotest::EncodeVnt(vantotest::FilledPicture(60, 40)));
  ASSERT_TRUE(window.Loader.LoadFile(path.string()));
  // Lets pending resize events arrive before the size is read: 60 x 40 at X 2 makes 120 x 80.
  QApplication::processEvents();
  EXPECT_EQ(window.Loader.Magnify, 2);
  EXPECT_EQ(win::qt::ClientWidget(&window)->size(), QSize(120, 80));
}

TEST_F(PreferencesTest, ClearingAutoResizeStopsFittingFromTheNextLoad) {
  WriteSettings("[VANTO Viewer]\nAutoResize=Yes\n");
  ViewerWindow& window = Start();
  ASSERT_TRUE(window.Loader.AutoResize);
  RunPreferences([](PreferencesDialog& dialog) {
    Button(dialog, Control::AutoResize)->click();
    Button(dialog, win::IDOK)->click();
  });
  EXPECT_FALSE(window.Loader.AutoResize);
  // A key already in the file keeps its place and the missing ones are added after it, so the
  // order differs from that of a new file.
  EXPECT_EQ(Read(SettingsPath()), "[VANTO Viewer]\nAutoResize=No\nViewer=notepad\nMagnify=1\n");
  const auto path = Write("p.vnt", vantotest::EncodeVnt(vantotest::FilledPicture(60, 40)));
  ASSERT_TRUE(window.Loader.LoadFile(path.string()));
  QApplication::processEvents();
  // Without fitting, the window keeps its opening size although a 60 x 40 picture was loaded.
  EXPECT_EQ(WidgetOf(window).size(), QSize(300, 200));
}

TEST_F(PreferencesTest, ViewerTextIsStoredAsTypedUpToTheOldLimit) {
  Start();
  RunPreferences([](PreferencesDialog& dialog) {
    qobject_cast<QLineEdit*>(win::qt::DialogControl(&dialog, Control::Viewer))->setText("");
    Button(dialog, win::IDOK)->click();
  });
  // A key that is present but empty must be told apart from a missing one, which would give
  // "notepad".
  EXPECT_EQ(voxiw::ReadViewer(), "");  // empty, and the default no longer applies
  RunPreferences([](PreferencesDialog& dialog) {
    qobject_cast<QLineEdit*>(win::qt::DialogControl(&dialog, Control::Viewer))
        ->setText(QString(100, QLatin1Char('v')));
    Button(dialog, win::IDOK)->click();
  });
  // 100 characters were set and the first 78 are kept.
  EXPECT_EQ(voxiw::ReadViewer(), std::string(78, 'v'));
}

TEST_F(PreferencesTest, TheLargestTickedMagnificationWins) {
  Start();
  RunPreferences([](PreferencesDialog& dialog) {
    struct Case {
      bool one, two, four;
      int magnify;
    };
    // Two ticks at once yield the larger value, as in 1 and 2 giving 2, and no tick at all yields
    // 1.
    const Case cases[] = {{true, false, false, 1}, {false, true, false, 2},
                          {false, false, true, 4}, {true, true, false, 2},
                          {true, false, true, 4},  {false, false, false, 1}};
    for (const Case& c : cases) {
      // BM_SETCHECK acts on the one button it is sent to, so states that clicks in an exclusive
      // group cannot produce can be set up here.
      win::SendDlgItemMessage(&dialog, Control::Magnify1, win::BM_SETCHECK, c.one, 0);
      win::SendDlgItemMessage(&dialog, Control::Magnify2, win::BM_SETCHECK, c.two, 0);
      win::SendDlgItemMessage(&dialog, Control::Magnify4, win::BM_SETCHECK, c.four, 0);
      EXPECT_EQ(dialog.GetMagnifyButtons(), c.magnify) << c.one << c.two << c.four;
    }
    for (const int m : {1, 2, 4}) {
      // The buttons must also be cleared, not just ticked: at 2 the tick left by 1 has to go, or
      // the next read could report the wrong value.
      dialog.SetMagnifyButtons(m);
      EXPECT_EQ(Checked(dialog, Control::Magnify1), m == 1);
      EXPECT_EQ(Checked(dialog, Control::Magnify2), m == 2);
      EXPECT_EQ(Checked(dialog, Control::Magnify4), m == 4);
    }
    dialog.EndDialog(win::IDCANCEL);
  });
  EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
}

}  // namespace
