// The viewer's main window driven for real on the offscreen platform: start-up, menu,
// painting, fitting, scrolling by dragging, the thumbnail, the commands and closing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/windows/dialog.h"
#include "platform/windows/gdi.h"
#include "platform/windows/kernel.h"
#include "tests/support/vnt_encoder.h"
#include "tests/voxiw/voxiw_support.h"
#include "voxiw/resources.h"
#include "voxiw/viewer_window.h"

namespace {

using vantotest::EncodeVnt;
using vantotest::VntPicture;
using voxiw::ViewerWindow;
using voxiwtest::WidgetOf;

// Red x, green y, blue x + y, each mod 32: every pixel tells where it came from.
std::array<int, 3> Gradient(int x, int y) {
  // The components stay in 0 to 31 and the pattern repeats after 32 pixels: (33, 2) gives 1, 2, 3.
  // A shift by a multiple of 32 in both directions would therefore go unnoticed.
  return {x % 32, y % 32, (x + y) % 32};
}

VntPicture GradientPicture(int width, int height) {
  VntPicture picture = vantotest::FilledPicture(static_cast<std::uint16_t>(width),
                                                static_cast<std::uint16_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto s = Gradient(x, y);
      // The three colour planes are stored row by row, one entry per pixel: in a picture 40 wide,
      // (3, 2) is entry 83.
      const auto i = static_cast<std::size_t>(y * width + x);
      picture.red[i] = static_cast<std::uint8_t>(s[0]);
      picture.green[i] = static_cast<std::uint8_t>(s[1]);
      picture.blue[i] = static_cast<std::uint8_t>(s[2]);
    }
  }
  picture.writer = "VANTO";
  return picture;
}

// The colour expected on screen for a picture pixel. Components are scaled by 8, so 31 becomes
// 248, not 255, and (33, 2) becomes 8, 16, 24.
QRgb PictureColour(int x, int y) {
  const auto s = Gradient(x, y);
  return qRgb(s[0] * 8, s[1] * 8, s[2] * 8);
}

class WindowTest : public voxiwtest::WindowsTest {
 protected:
  void TearDown() override {
    // The window goes first, because destroying it writes "Directory" to the settings file. That
    // needs WINDIR, the temporary folder and the captured message boxes, which the base class
    // takes away.
    window_.reset();
    WindowsTest::TearDown();
  }

  // The main window as the application makes it: constructed, created and shown.
  ViewerWindow& Start(const std::vector<std::string>& arguments = {}) {
    // Assigning constructs the new window before the old one is destroyed. Tests that start a
    // second window call window_.reset() first, so that the old one has saved its settings by
    // then.
    window_ = std::make_unique<ViewerWindow>(nullptr, voxiw::kViewerTitle, arguments);
    window_->Create();
    window_->Show(win::SW_SHOWNORMAL);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&WidgetOf(*window_)));
    QApplication::processEvents();
    return *window_;
  }

  std::string Picture(const std::string& name, int width, int height) {
    return Write(name, EncodeVnt(GradientPicture(width, height))).string();
  }

  QImage Client() {
    // Handles pending resizes and paints before the picture is taken. The conversion to RGB32
    // makes the pixels opaque, so they can be compared directly with qRgb values.
    QApplication::processEvents();
    return win::qt::ClientWidget(window_.get())
        ->grab()
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }

  // at() throws for a command that is not in the menu, so a wrong number ends the test with an
  // error and not with a null pointer.
  QAction* MenuItem(int command) const { return window_->Attr.menu->items.at(command); }

  // Runs `act` on the next modal dialog once it is up; a dialog that never comes fails
  // the test instead of hanging it.
  static void WhenModal(std::function<void(QWidget*)> act) {
    // Call this before the action that opens the dialog: that action blocks in the dialog's own
    // event loop, and the timer fires inside it. 250 attempts 20 ms apart give up after about 5
    // seconds.
    auto* poll = new QTimer;
    // Shared with the callback, which runs after this function has returned.
    auto attempts = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, attempts, act] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr && ++*attempts < 250) return;
      // Stopped before `act` runs, because `act` may wait in an event loop of its own, where
      // another tick would run it a second time. Deletion is deferred since the timer is still
      // emitting its signal.
      poll->stop();
      poll->deleteLater();
      if (modal == nullptr) {
        ADD_FAILURE() << "no modal dialog came up";
        return;
      }
      act(modal);
      // Whatever `act` did, the dialog ends here.
      if (auto* dialog = qobject_cast<QDialog*>(modal); dialog != nullptr && dialog->isVisible()) {
        // A failed ASSERT inside `act` leaves just that lambda, with the dialog still open. Ending
        // the dialog here lets the blocked call in the test return.
        ADD_FAILURE() << "the dialog was left open";
        dialog->done(win::IDCANCEL);
      }
    });
    poll->start(20);
  }

  // Every pixel of the client area: the picture at magnification m from the scroll
  // position, the window colour beyond it.
  void ExpectClient(int magnify, int width, int height, int xPos, int yPos) {
    // Works back from client pixels to picture pixels: add the scroll position, then divide by the
    // magnification. At magnification 2 and xPos 12, client column 5 is 17 / 2, picture column 8.
    // Columns from 2 * width on must show the background.
    const QImage image = Client();
    const QRgb background =
        win::qt::ClientWidget(window_.get())->palette().color(QPalette::Base).rgb();
    int wrong = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const int px = x + xPos;
        const int py = y + yPos;
        const QRgb expected = px < magnify * width && py < magnify * height
                                  ? PictureColour(px / magnify, py / magnify)
                                  : background;
        // Counts the wrong pixels but reports just the first five, so a shifted picture does not
        // flood the output.
        if (image.pixel(x, y) != expected && ++wrong <= 5) {
          ADD_FAILURE() << "client pixel (" << x << "," << y << "): " << std::hex
                        << image.pixel(x, y) << " instead of " << expected;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  // Owns the window that Start returns by reference; that reference is dead after a reset.
  std::unique_ptr<ViewerWindow> window_;
};

TEST_F(WindowTest, StartsEmptyWithItsMenuAndSize) {
  ViewerWindow& window = Start();
  // The size of the whole widget, menu included, so the client area is smaller.
  EXPECT_EQ(WidgetOf(window).size(), QSize(300, 200));
  EXPECT_EQ(WidgetOf(window).windowTitle(), "VANTO Loader");
  const Qt::WindowFlags flags = WidgetOf(window).windowFlags();
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);

  // Pop-ups, items, mnemonics, separators and the initial states.
  QMenuBar* bar = window.Attr.menu->bar;
  ASSERT_NE(bar, nullptr);
  // Flattens the menu into one list, with pop-ups in brackets, so a single comparison covers the
  // order, the texts and the grayed state.
  std::vector<std::string> shown;
  for (QAction* popup : bar->actions()) {
    shown.push_back("[" + popup->text().toStdString() + "]");
    for (QAction* item : popup->menu()->actions()) {
      shown.push_back(item->isSeparator()
                          ? "-"
                          : item->text().toStdString() + (item->isEnabled() ? "" : " (grayed)"));
    }
  }
  const std::vector<std::string> expected = {"[&File]",
                                             "&Open...",
                                             "-",
                                             "&Preferences...",
                                             "-",
                                             "E&xit",
                                             "[&Info]",
                                             "&Picture (grayed)",
                                             "&Doc... (grayed)",
                                             "[&Help]",
                                             "&About..."};
  EXPECT_EQ(shown, expected);

  // Nothing but the window colour.
  const QImage client = Client();
  const QRgb background = win::qt::ClientWidget(&window)->palette().color(QPalette::Base).rgb();
  EXPECT_EQ(client.pixel(0, 0), background);
  EXPECT_EQ(client.pixel(client.width() - 1, client.height() - 1), background);
}

TEST_F(WindowTest, OneArgumentOpensThePictureUnfitted) {
  WriteSettings("[VANTO Viewer]\nMagnify=2\nAutoResize=Yes\nDirectory=/remembered/\n");
  // Written in capitals to show that the title puts the name in lower case.
  const std::string path = Picture("pics/SAMPLE.VNT", 40, 30);
  ViewerWindow& window = Start({path});
  EXPECT_EQ(WidgetOf(window).size(), QSize(300, 200));  // not fitted, AutoResize on or not
  EXPECT_TRUE(window.Loader.AutoResize);
  EXPECT_EQ(window.Loader.Directory, "/remembered/");  // the settings file's, not the picture's
  EXPECT_EQ(window.Loader.Magnify, 2);
  ExpectClient(2, 40, 30, 0, 0);  // 80 x 60 in the corner, the window colour around it
  EXPECT_EQ(WidgetOf(window).windowTitle(), "sample.vnt");
  EXPECT_TRUE(MenuItem(voxiw::Command::Picture)->isEnabled());
  EXPECT_FALSE(MenuItem(voxiw::Command::Doc)->isEnabled());
}

TEST_F(WindowTest, TwoArgumentsOpenNothing) {
  // The file is a valid picture, so an empty window can only come from the number of arguments.
  const std::string path = Picture("a.vnt", 4, 4);
  ViewerWindow& window = Start({path, path});
  EXPECT_EQ(window.Loader.PictureBitmap, nullptr);
  EXPECT_EQ(WidgetOf(window).windowTitle(), "VANTO Loader");
  EXPECT_FALSE(MenuItem(voxiw::Command::Picture)->isEnabled());
}

TEST_F(WindowTest, CommandsReachTheirHandlersFromTheMenuAndByNumber) {
  // Integer division makes the width 123. The box pads numbers to four places, which gives " 123"
  // and "   1".
  VntPicture picture = GradientPicture(12345 / 100, 1);
  // The explicit length keeps the zero byte and what follows it; without it the string would end
  // after "AB" and the test would prove nothing.
  picture.writer = std::string("AB\0CD", 5);
  ViewerWindow& window = Start({Write("w.vnt", EncodeVnt(picture)).string()});
  // The same command once by message and once through the menu item: both must end in the same
  // handler, hence two equal boxes.
  window.SendMessage(win::WM_COMMAND, voxiw::Command::Picture, 0);
  MenuItem(voxiw::Command::Picture)->trigger();
  ASSERT_EQ(boxes_.size(), 2u);
  for (const auto& box : boxes_) {
    EXPECT_EQ(box.text, "Writer:AB\r\nSize ( 123,   1)");  // the zero byte ends the producer
    EXPECT_EQ(box.caption, "Info...");
    EXPECT_EQ(box.owner, &window);
  }
  boxes_.clear();
  // A width of five digits is printed in full.
  window.Loader.PictureWidth = 12345;
  window.SendMessage(win::WM_COMMAND, voxiw::Command::Picture, 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Writer:AB\r\nSize (12345,   1)");

  // Exit closes the window.
  MenuItem(voxiw::Command::Exit)->trigger();
  // The window is hidden but still owned by window_, so the reference stays usable here.
  EXPECT_FALSE(WidgetOf(window).isVisible());
}

TEST_F(WindowTest, AutoResizeFitsTheClientAreaToThePicture) {
  WriteSettings("[VANTO Viewer]\nMagnify=4\nAutoResize=Yesterday\n");
  ViewerWindow& window = Start();
  ASSERT_TRUE(window.Loader.AutoResize);
  ASSERT_TRUE(window.Loader.LoadFile(Picture("fit.vnt", 50, 30)));
  QApplication::processEvents();
  // 50 x 30 at magnification 4 is 200 x 120. A client area of exactly that size leaves nothing to
  // scroll, so both ranges are 0.
  EXPECT_EQ(win::qt::ClientWidget(&window)->size(), QSize(200, 120));
  EXPECT_EQ(window.scroller->XRange, 0);
  EXPECT_EQ(window.scroller->YRange, 0);
  ExpectClient(4, 50, 30, 0, 0);

  // A picture larger than the screen: 640 x 400 at X 4. The window stops at the screen's
  // available area, and the scroll ranges reach the rest of the picture.
  WriteSettings("[VANTO Viewer]\nMagnify=4\n");
  ASSERT_TRUE(window.Loader.LoadFile(Picture("big.vnt", 640, 400)));
  QApplication::processEvents();
  const QRect available = WidgetOf(window).screen()->availableGeometry();
  // 640 x 400 at 4 is 2560 x 1600. These guards stop the test on a screen big enough to show it
  // whole, where the checks below would mean nothing.
  ASSERT_LT(available.width(), 2560);
  ASSERT_LT(available.height(), 1600);
  EXPECT_LE(WidgetOf(window).frameGeometry().width(), available.width());
  EXPECT_LE(WidgetOf(window).frameGeometry().height(), available.height());
  // Without a lower bound, a window that had shrunk to almost nothing would pass the two checks
  // above.
  EXPECT_GT(win::qt::ClientWidget(&window)->width(), available.width() / 2);
  EXPECT_EQ(window.scroller->XRange, 2560 - win::qt::ClientWidget(&window)->width());
  EXPECT_EQ(window.scroller->YRange, 1600 - win::qt::ClientWidget(&window)->height());
  // At the end of both ranges the last client column is 2559, which is picture column 639, so the
  // far corner of the picture is really reachable.
  window.scroller->ScrollTo(window.scroller->XRange, window.scroller->YRange);
  ExpectClient(4, 640, 400, window.scroller->XRange, window.scroller->YRange);
}

// Pictures shorter than the menu, or narrower than it: the menu wraps onto more rows and the
// client area is still exactly the picture.
TEST_F(WindowTest, FittingIsExactForPicturesSmallerThanTheMenu) {
  struct Case {
    int width, height, magnify;
  };
  // Sizes on screen: 320 x 16 is wide but low, 2 x 2 is smaller than any menu row, 16 x 2 at 4
  // makes 64 x 8, and 300 x 1 at 2 makes 600 x 2.
  for (const Case c :
       {Case{320, 16, 1}, Case{2, 2, 1}, Case{16, 2, 4}, Case{64, 40, 1}, Case{300, 1, 2}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                 std::to_string(c.magnify));
    WriteSettings("[VANTO Viewer]\nMagnify=" + std::to_string(c.magnify) + "\n");
    ViewerWindow& window = Start();
    ASSERT_TRUE(window.Loader.LoadFile(Picture("small.vnt", c.width, c.height)));
    QApplication::processEvents();
    EXPECT_EQ(win::qt::ClientWidget(&window)->size(),
              QSize(c.magnify * c.width, c.magnify * c.height));
    // Every pop-up is on a menu row, none folded into an extension button.
    int shown = 0;
    // The rows of a wrapped menu can be separate menu bars, so the visible ones are searched
    // together and the pop-ups added up.
    for (QMenuBar* bar : WidgetOf(window).findChildren<QMenuBar*>()) {
      if (!bar->isVisible()) continue;
      for (QAction* popup : bar->actions()) {
        ++shown;
        EXPECT_FALSE(bar->actionGeometry(popup).isEmpty()) << popup->text().toStdString();
        EXPECT_LE(bar->actionGeometry(popup).right(), bar->width());
      }
      // Qt's internal name for the button that holds entries without room. Not having the button
      // is as good as having it hidden.
      EXPECT_EQ(bar->findChild<QToolButton*>("qt_menubar_ext_button") == nullptr ||
                    !bar->findChild<QToolButton*>("qt_menubar_ext_button")->isVisible(),
                true);
    }
    // File, Info and Help, counted over the rows: fewer means a lost pop-up, more means one shown
    // twice.
    EXPECT_EQ(shown, 3);
    ExpectClient(c.magnify, c.width, c.height, 0, 0);
    window_.reset();
  }
}

TEST_F(WindowTest, WithoutAutoResizeTheRangesAreWhatDoesNotFit) {
  WriteSettings("[VANTO Viewer]\nMagnify=2\nAutoResize=yes\n");
  ViewerWindow& window = Start();
  ASSERT_FALSE(window.Loader.AutoResize);  // "yes" is not "Yes"
  ASSERT_TRUE(window.Loader.LoadFile(Picture("big.vnt", 320, 200)));
  QApplication::processEvents();
  // Read from the widget, since the height of the menu depends on the font and style.
  const QSize client = win::qt::ClientWidget(&window)->size();
  EXPECT_EQ(WidgetOf(window).size(), QSize(300, 200));
  EXPECT_EQ(window.scroller->XRange, 640 - client.width());
  EXPECT_EQ(window.scroller->YRange, 400 - client.height());

  // A resize sets them again and scrolls back to the origin.
  window.scroller->ScrollTo(10, 10);
  WidgetOf(window).resize(400, 300);
  QApplication::processEvents();
  EXPECT_EQ(window.scroller->XRange, 640 - win::qt::ClientWidget(&window)->width());
  EXPECT_EQ(window.scroller->YRange, 400 - win::qt::ClientWidget(&window)->height());
  EXPECT_EQ(window.scroller->XPos, 0);
  EXPECT_EQ(window.scroller->YPos, 0);
  ExpectClient(2, 320, 200, 0, 0);
}

// Keys and wheels scroll through the scroller, clamped to its ranges as dragging is.
TEST_F(WindowTest, KeysAndWheelsScrollThroughTheSamePosition) {
  WriteSettings("[VANTO Viewer]\nMagnify=4\nAutoResize=No\n");
  ViewerWindow& window = Start();
  ASSERT_TRUE(window.Loader.LoadFile(Picture("big.vnt", 320, 200)));
  QApplication::processEvents();
  win::Scroller& scroller = *window.scroller;
  const int xRange = scroller.XRange;
  const int yRange = scroller.YRange;
  const int page = win::qt::ClientWidget(&window)->height();
  // Page Down starts one line below the top, so the range needs room for more than a page, or the
  // step would be clamped and miss its expected value.
  ASSERT_GT(yRange, 2 * page);
  QWidget* client = win::qt::ClientWidget(&window);
  // Sends a wheel turn straight to the client widget. Qt measures it in eighths of a degree, so
  // 120 is one notch of a common wheel, and negative y is towards the user. The pixel distance is
  // left null, so the angle alone decides. sendEvent returns after the event is handled, so the
  // position can be checked at once.
  const auto wheel = [&](QPoint turn, Qt::KeyboardModifiers modifiers) {
    QWheelEvent event(QPointF(10, 10), client->mapToGlobal(QPointF(10, 10)), QPoint(), turn,
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(client, &event);
  };
  const auto key = [&](Qt::Key k) { QTest::keyClick(client, k); };
  struct Step {
    const char* what;
    std::function<void()> act;
    int x, y;  // the position after it
  };
  const int line = win::kKeyStepPixels;
  const int notch = win::kWheelNotchPixels;
  // Each step starts where the one before ended, so adding or moving a row changes the positions
  // after it. For example, Shift+wheel brings x to one notch, the sideways turn takes it back to
  // 0, and -240 then moves it two notches to the right.
  const std::vector<Step> steps = {
      {"Down", [&] { key(Qt::Key_Down); }, 0, line},
      {"Right", [&] { key(Qt::Key_Right); }, line, line},
      {"Left twice, clamped at 0", [&] { key(Qt::Key_Left), key(Qt::Key_Left); }, 0, line},
      {"Page Down", [&] { key(Qt::Key_PageDown); }, 0, line + page},
      {"Page Up twice, clamped", [&] { key(Qt::Key_PageUp), key(Qt::Key_PageUp); }, 0, 0},
      {"wheel towards the user",
       [&] {
         wheel({0, -120}, Qt::NoModifier);
       },
       0, notch},
      {"wheel away",
       [&] {
         wheel({0, 120}, Qt::NoModifier);
       },
       0, 0},
      {"half notches add up",
       [&] {
         // Neither turn is a full notch by itself; together they must move exactly as far as one,
         // so no part may be lost between events.
         wheel({0, -60}, Qt::NoModifier), wheel({0, -60}, Qt::NoModifier);
       },
       0, notch},
      {"Shift+wheel towards the user: right",
       [&] {
         wheel({0, -120}, Qt::ShiftModifier);
       },
       notch, notch},
      {"sideways wheel to the left",
       [&] {
         wheel({120, 0}, Qt::NoModifier);
       },
       0, notch},
      {"sideways wheel to the right",
       [&] {
         wheel({-240, 0}, Qt::NoModifier);
       },
       2 * notch, notch},
      {"End", [&] { key(Qt::Key_End); }, xRange, yRange},
      {"Down at the end, clamped", [&] { key(Qt::Key_Down); }, xRange, yRange},
      {"wheel far beyond the end",
       [&] {
         wheel({0, -120 * 1000}, Qt::NoModifier);
       },
       xRange, yRange},
      {"Home", [&] { key(Qt::Key_Home); }, 0, 0},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(scroller.XPos, step.x) << step.what;
    EXPECT_EQ(scroller.YPos, step.y) << step.what;
  }
  scroller.ScrollTo(8, 3 * line);
  ExpectClient(4, 320, 200, 8, 3 * line);
}

// Ctrl+O opens and Ctrl+Q exits, as keys beside the menu, whose texts show no shortcut.
TEST_F(WindowTest, ControlOOpensAndControlQExits) {
  ViewerWindow& window = Start();
  bool opened = false;
  // Prepared before the key is sent, because keyClick does not return until the file dialog has
  // closed.
  WhenModal([&](QWidget* modal) {
    opened = qobject_cast<QFileDialog*>(modal) != nullptr;
    static_cast<QDialog*>(modal)->reject();
  });
  QTest::keyClick(&WidgetOf(window), Qt::Key_O, Qt::ControlModifier);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(MenuItem(voxiw::Command::Open)->shortcut().isEmpty());
  EXPECT_EQ(MenuItem(voxiw::Command::Open)->text(), "&Open...");
  EXPECT_TRUE(WidgetOf(window).isVisible());
  WidgetOf(window).activateWindow();
  // The dialog had taken the activation, and Qt's shortcuts work in the active window, so the next
  // key has to wait for it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&WidgetOf(window)));
  QTest::keyClick(&WidgetOf(window), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(WidgetOf(window).isVisible());
}

TEST_F(WindowTest, AutoScrollStepsAreATenthOfTheDistanceBeyondAnEdge) {
  WriteSettings("[VANTO Viewer]\nMagnify=4\nAutoResize=No\n");
  ViewerWindow& window = Start();
  ASSERT_TRUE(window.Loader.LoadFile(Picture("big.vnt", 320, 200)));
  QApplication::processEvents();
  win::Scroller& scroller = *window.scroller;
  const int w = win::qt::ClientWidget(&window)->width();
  const int h = win::qt::ClientWidget(&window)->height();
  struct Case {
    QPoint pointer;
    int dx, dy;  // from the origin, or from (100, 100) when negative
  };
  // The distance is divided by 10 and the fraction dropped: 35 gives 3 and -25 gives -2. A result
  // of 0 beyond an edge becomes one pixel in that direction, so 5 gives 1 and -7 gives -1.
  const Case cases[] = {
      {{w / 2, h / 2}, 0, 0},       // inside: nothing
      {{w, h}, 0, 0},               // on the far edges: not beyond them
      {{w + 5, h / 2}, 1, 0},       // 5 div 10 is 0: at least 1
      {{w + 35, h / 2}, 3, 0},      // 35 div 10
      {{w / 2, h + 99}, 0, 9},      // downwards
      {{w + 20, h + 40}, 2, 4},     // both axes at once
      {{w + 100000, h / 2}, w, 0},  // at most a page
      {{-25, -7}, -2, -1},          // towards the top left
  };
  for (const Case& c : cases) {
    // Steps to the left or upwards need room. From the origin they would be clamped to 0 and look
    // like no step at all.
    const bool fromMiddle = c.dx < 0 || c.dy < 0;
    scroller.ScrollTo(fromMiddle ? 100 : 0, fromMiddle ? 100 : 0);
    scroller.AutoScroll(c.pointer.x(), c.pointer.y());
    EXPECT_EQ(scroller.XPos, (fromMiddle ? 100 : 0) + c.dx)
        << c.pointer.x() << "," << c.pointer.y();
    EXPECT_EQ(scroller.YPos, (fromMiddle ? 100 : 0) + c.dy)
        << c.pointer.x() << "," << c.pointer.y();
  }
  // Never beyond the range.
  scroller.ScrollTo(100000, -5);
  // Both ends are clamped separately: x from far above to the range, y from below to 0.
  EXPECT_EQ(scroller.XPos, scroller.XRange);
  EXPECT_EQ(scroller.YPos, 0);
}

TEST_F(WindowTest, DraggingBeyondAnEdgeScrollsThePicture) {
  WriteSettings("[VANTO Viewer]\nMagnify=2\nAutoResize=No\n");
  ViewerWindow& window = Start();
  ASSERT_TRUE(window.Loader.LoadFile(Picture("big.vnt", 320, 200)));
  QWidget* client = win::qt::ClientWidget(&window);
  const QPoint middle(client->width() / 2, client->height() / 2);
  QTest::mousePress(client, Qt::LeftButton, Qt::NoModifier, middle);
  // The pointer moves once, to 45 pixels beyond the edge, and 45 div 10 is 4. Reaching 12 takes
  // three steps, so the scrolling has to repeat by itself while the button is down.
  QTest::mouseMove(client, QPoint(client->width() + 45, middle.y()));  // 4 pixels a step
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.scroller->XPos >= 12; }, 5000));
  QTest::mouseRelease(client, Qt::LeftButton, Qt::NoModifier,
                      QPoint(client->width() + 45, middle.y()));
  const int xPos = window.scroller->XPos;
  // Whole steps of 4 and nothing else: the release must not add a part of a step.
  EXPECT_EQ(xPos % 4, 0);
  EXPECT_EQ(window.scroller->YPos, 0);
  QTest::qWait(100);  // released: no further steps
  EXPECT_EQ(window.scroller->XPos, xPos);
  ExpectClient(2, 320, 200, xPos, 0);
}

TEST_F(WindowTest, ASmallPictureDoesNotMove) {
  WriteSettings("[VANTO Viewer]\nMagnify=1\nAutoResize=No\n");
  ViewerWindow& window = Start();
  ASSERT_TRUE(window.Loader.LoadFile(Picture("small.vnt", 30, 20)));
  QApplication::processEvents();
  // The range is the picture's size less the client area's, here 30 minus nearly 300, and is kept
  // negative. The scroller has to treat that as nothing to scroll, not as a limit to move to.
  EXPECT_LT(window.scroller->XRange, 0);
  EXPECT_LT(window.scroller->YRange, 0);
  window.scroller->AutoScroll(100000, 100000);
  EXPECT_EQ(window.scroller->XPos, 0);
  EXPECT_EQ(window.scroller->YPos, 0);
  ExpectClient(1, 30, 20, 0, 0);
}

TEST_F(WindowTest, MinimisedTheThumbnailIsTheIconMadeOncePerPicture) {
  WriteSettings("[VANTO Viewer]\nMagnify=2\nAutoResize=No\n");
  ViewerWindow& window = Start();
  ASSERT_TRUE(window.Loader.LoadFile(Picture("thumb.vnt", 128, 64)));
  WidgetOf(window).showMinimized();
  QApplication::processEvents();
  ASSERT_TRUE(window.Loader.ThumbnailReady);
  // 256 x 128 shrunk into 64 x 64: thumbnail pixel (x, y) is picture pixel (2x, y).
  const QImage thumbnail = win::BitmapImage(window.Loader.ThumbnailBitmap);
  const QImage icon =
      WidgetOf(window).windowIcon().pixmap(64, 64).toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(icon.size(), QSize(64, 64));
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      // The view at magnification 2 is 256 x 128. Across, 256 / 64 is 4 screen pixels or 2 picture
      // pixels per thumbnail pixel; down, 128 / 64 is 2 screen pixels or 1 picture pixel. Exact
      // colours show that pixels are picked, not averaged.
      ASSERT_EQ(thumbnail.pixel(x, y), PictureColour(2 * x, y)) << x << "," << y;
      ASSERT_EQ(icon.pixel(x, y), PictureColour(2 * x, y)) << x << "," << y;
    }
  }

  // Minimised again without a new picture: the thumbnail is not made again.
  WidgetOf(window).showNormal();
  QApplication::processEvents();
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  const win::HBITMAP old = win::SelectObject(dc, window.Loader.ThumbnailBitmap);
  // Marks the existing bitmap with a colour the picture does not have. If the next minimise made
  // the thumbnail again, the magenta would be overwritten.
  const_cast<QImage&>(win::BitmapImage(window.Loader.ThumbnailBitmap)).fill(Qt::magenta);
  // The old bitmap goes back into the device context before that is deleted, as GDI expects, so
  // the thumbnail is free to be selected again.
  win::SelectObject(dc, old);
  win::DeleteDC(dc);
  WidgetOf(window).showMinimized();
  QApplication::processEvents();
  EXPECT_EQ(win::BitmapImage(window.Loader.ThumbnailBitmap).pixel(10, 10),
            QColor(Qt::magenta).rgb());

  // A new picture makes a new one at the next minimise.
  WidgetOf(window).showNormal();
  ASSERT_TRUE(window.Loader.LoadFile(Picture("second.vnt", 64, 64)));
  // Loading just marks the thumbnail as out of date; the work is put off until the window is
  // minimised.
  EXPECT_FALSE(window.Loader.ThumbnailReady);
  WidgetOf(window).showMinimized();
  QApplication::processEvents();
  EXPECT_TRUE(window.Loader.ThumbnailReady);
  // 64 x 64 at 2 is shrunk by 2 again, so here thumbnail and picture coordinates agree.
  EXPECT_EQ(win::BitmapImage(window.Loader.ThumbnailBitmap).pixel(10, 10), PictureColour(10, 10));

  // Restored, the picture is painted again at the origin.
  WidgetOf(window).showNormal();
  QApplication::processEvents();
  ExpectClient(2, 64, 64, 0, 0);
}

// The icon is the picture on screen while minimised and the program's own otherwise: never
// the thumbnail of a picture that has gone.
TEST_F(WindowTest, TheIconIsAlwaysCurrent) {
  const QIcon own(QPixmap::fromImage(win::LoadIconImage(voxiw::ViewerModule(), voxiw::kIconName)));
  // Set for the application, because a window without an icon of its own shows this one.
  QApplication::setWindowIcon(own);
  // The centre pixel, at whatever size the icon holds: the program's icon is 32 x 32, its
  // centre the cyan sea; a thumbnail is 64 x 64.
  const auto centre = [](const QIcon& icon) {
    const QImage image = icon.pixmap(64, 64).toImage().convertToFormat(QImage::Format_RGB32);
    // An empty icon gives a value that matches none of the colours expected in this test.
    return image.isNull() ? QRgb{1} : image.pixel(image.width() / 2, image.height() / 2);
  };
  const auto iconPixel = [&](ViewerWindow& window) {
    return centre(WidgetOf(window).windowIcon());
  };
  const QRgb ownPixel = centre(own);
  ASSERT_EQ(ownPixel, qRgb(0, 255, 255));
  WriteSettings("[VANTO Viewer]\nAutoResize=No\n");
  ViewerWindow& window = Start();
  EXPECT_EQ(iconPixel(window), ownPixel);
  ASSERT_TRUE(window.Loader.LoadFile(Picture("a.vnt", 64, 64)));
  WidgetOf(window).showMinimized();
  QApplication::processEvents();
  // (32, 32) is 0 in all three components, so the expected centre is black, clearly different from
  // cyan.
  EXPECT_EQ(iconPixel(window), PictureColour(32, 32));
  WidgetOf(window).showNormal();
  QApplication::processEvents();
  EXPECT_EQ(iconPixel(window), ownPixel);

  // A picture loaded while minimised becomes the icon at once.
  WidgetOf(window).showMinimized();
  QApplication::processEvents();
  VntPicture second = vantotest::FilledPicture(64, 64);
  // Solid red makes the second picture's centre differ from both the first thumbnail and the
  // program's icon.
  std::fill(second.red.begin(), second.red.end(), 31);
  ASSERT_TRUE(window.Loader.LoadFile(Write("b.vnt", EncodeVnt(second)).string()));
  QApplication::processEvents();
  EXPECT_EQ(iconPixel(window), qRgb(248, 0, 0));
  WidgetOf(window).showNormal();
  QApplication::processEvents();
  EXPECT_EQ(iconPixel(window), ownPixel);
  // The application outlives this test, so its icon is cleared for the tests that follow.
  QApplication::setWindowIcon(QIcon());
}

TEST_F(WindowTest, OpenStartsInTheDirectoryAndKeepsTheLetterCase) {
  const std::string directory = (dir_ / "Pics").string() + "/";
  const std::string upper = Picture("Pics/Mixed Case.VNT", 8, 8);
  Picture("Pics/lower.vnt", 8, 8);
  // Must not appear in the list, which shows that the dialog filters by extension, while the name
  // in capitals must still pass.
  Write("Pics/notes.txt", "not a picture");
  WriteSettings("[VANTO Viewer]\nDirectory=" + directory + "\n");
  ViewerWindow& window = Start();
  ASSERT_EQ(window.Loader.Directory, directory);

  std::vector<std::string> listed;
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->directory().absolutePath().toStdString() + "/", directory);
    auto* view = dialog->findChild<QListView*>("listView");
    ASSERT_NE(view, nullptr);
    // Qt fills the file list in the background, so the rows are waited for before they are read.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) >= 2; }, 5000));
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
      listed.push_back(
          view->model()->index(row, 0, view->rootIndex()).data().toString().toStdString());
    }
    // As a user types the name and presses Open.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText("Mixed Case.VNT");
    // QFileDialog makes accept protected, but QDialog has it public. The call is virtual, so the
    // file dialog's own version still runs.
    static_cast<QDialog*>(dialog)->accept();  // as the Open button does
  });
  MenuItem(voxiw::Command::Open)->trigger();
  // The dialog's sort order is not under test. In byte order the capital M comes before the small
  // l.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"Mixed Case.VNT", "lower.vnt"}));
  EXPECT_EQ(window.Loader.FileName, upper);  // as it is on the disk: no lower-casing
  EXPECT_NE(window.Loader.PictureBitmap, nullptr);
}

// Typed names are found as the loader finds them: in any letter case, with or without the
// extension; Open is enabled whenever the name field holds text; a double quote is part of
// the one name typed.
TEST_F(WindowTest, OpenFindsTypedNamesWithoutRegardToCase) {
  const std::string coord = Picture("pics/COORD.VNT", 8, 8);
  const std::string quoted = Picture("pics/My \"Best\".VNT", 4, 4);
  const std::string nested = Picture("pics/Sub/Inner.vnt", 2, 2);
  WriteSettings("[VANTO Viewer]\nDirectory=" + (dir_ / "pics").string() + "/\n");
  struct Case {
    std::string typed;
    std::string loads;  // empty: "File not found", nothing loaded
  };
  // An ending already typed is not completed further, so "coord.vn" is not found. "\"coord\"" asks
  // for a file whose name contains the quotes and fails, while "my \"best\"" finds the file that
  // has them. Directory names are matched without regard to case too, as "PICS" shows.
  const std::vector<Case> cases = {
      {"COORD", coord},        {"coord.vnt", coord}, {"Coord.Vnt", coord},
      {"coord", coord},        {"COORD.VNT", coord}, {(dir_ / "PICS" / "coord").string(), coord},
      {"my \"best\"", quoted}, {"\"coord\"", ""},    {"sub/inner", nested},
      {"nosuch", ""},          {"coord.vn", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    boxes_.clear();
    ViewerWindow& window = Start();
    // Both flags start with the value that fails, so the test also fails if the dialog's callback
    // does not get as far as setting them.
    bool enabled = false;
    bool enabledEmpty = true;
    WhenModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
      ASSERT_NE(name, nullptr);
      ASSERT_NE(buttons, nullptr);
      QPushButton* open = buttons->button(QDialogButtonBox::Open);
      ASSERT_NE(open, nullptr);
      QApplication::processEvents();
      enabledEmpty = open->isEnabled();
      name->setText(QString::fromStdString(c.typed));
      // The dialog's own checks of the name run first.
      enabled = QTest::qWaitFor([&] { return open->isEnabled(); }, 5000);
      QTest::mouseClick(open, Qt::LeftButton);
      // If the dialog refused the name and stayed open, this ends it, so that trigger() below
      // returns.
      if (dialog->isVisible()) dialog->reject();
    });
    MenuItem(voxiw::Command::Open)->trigger();
    EXPECT_FALSE(enabledEmpty);
    EXPECT_TRUE(enabled);
    if (c.loads.empty()) {
      EXPECT_EQ(window.Loader.PictureBitmap, nullptr);
      // Exactly one box: the loader reports the missing file once.
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_NE(boxes_[0].text.find("File not found"), std::string::npos);
    } else {
      EXPECT_EQ(window.Loader.FileName, c.loads);
      EXPECT_NE(window.Loader.PictureBitmap, nullptr);
      EXPECT_TRUE(boxes_.empty());
    }
    window_.reset();
  }
}

TEST_F(WindowTest, OpenFallsBackToTheCurrentDirectoryAndCancelChangesNothing) {
  WriteSettings("[VANTO Viewer]\nDirectory=/no/such/place/\n");
  ViewerWindow& window = Start();
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    // The stored directory does not exist, so the dialog must start in the process's current
    // directory.
    EXPECT_EQ(dialog->directory().absolutePath(), QDir::currentPath());
    dialog->reject();
  });
  MenuItem(voxiw::Command::Open)->trigger();
  EXPECT_EQ(window.Loader.PictureBitmap, nullptr);
  EXPECT_EQ(window.Loader.FileName, "");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(WindowTest, AboutBoxClosesWithOk) {
  Start();
  std::vector<std::string> texts;
  bool hasIcon = false;
  WhenModal([&](QWidget* modal) {
    EXPECT_EQ(modal->windowTitle(), "About...");
    for (QLabel* label : modal->findChildren<QLabel*>()) {
      if (!label->pixmap().isNull()) hasIcon = true;
      if (!label->text().isEmpty()) texts.push_back(label->text().toStdString());
    }
    auto* ok = modal->findChild<QPushButton*>();
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    ok->click();
  });
  MenuItem(voxiw::Command::About)->trigger();
  EXPECT_TRUE(hasIcon);
  EXPECT_EQ(texts.front(), "VANTO Loader for Windows 3.0");
  EXPECT_EQ(texts.back(), "Ver 1.9");
  // trigger() has returned, so the click on OK must have ended the modal dialog.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(WindowTest, CloseWritesTheDirectoryBack) {
  WriteSettings("; kept\n[VANTO Viewer]\nDirectory=/from/start/\n");
  {
    Start();
    // First an explicit close with no picture opened: the directory read at the start is written
    // back and the file stays the same, comment included.
    WidgetOf(*window_).close();
    window_.reset();
  }
  EXPECT_EQ(Read(SettingsPath()), "; kept\n[VANTO Viewer]\nDirectory=/from/start/\n");
  const std::string path = Picture("pics/p.vnt", 2, 2);
  ViewerWindow& window = Start();
  ASSERT_TRUE(window.Loader.LoadFile(path));
  // Destroyed without a close first, which must save as well. LoadFile has set the directory to
  // the picture's folder, stored with a slash at the end.
  window_.reset();
  EXPECT_EQ(Read(SettingsPath()),
            "; kept\n[VANTO Viewer]\nDirectory=" + (dir_ / "pics").string() + "/\n");
}

// Settings that cannot be read: one message once the window is up, defaults, no write.
TEST_F(WindowTest, UnreadableSettingsGiveOneMessageAndAreNeverWritten) {
  std::filesystem::create_directories(windowsDir_);
  std::filesystem::create_symlink(SettingsPath(), SettingsPath());  // a loop: ELOOP
  ViewerWindow& window = Start();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes_.empty(); }, 2000));
  QApplication::processEvents();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].owner, &window);
  // rfind with position 0 looks only at the start, so the text has to begin with this phrase and
  // the path; the reason may follow.
  EXPECT_EQ(boxes_[0].text.rfind("Can't Read " + SettingsPath().string(), 0), 0u) << boxes_[0].text;
  EXPECT_TRUE(window.Loader.AutoResize);  // the default
  ASSERT_TRUE(window.Loader.LoadFile(Picture("pics/p.vnt", 2, 2)));
  window_.reset();  // writes Directory, which is refused
  // Still the one box from the start: the refused write at the end is silent.
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_symlink(SettingsPath()));
}

TEST_F(WindowTest, NothingLeaksFromAWindowsLife) {
  // Compared with a count taken here, because objects made earlier in the process may still be
  // alive.
  const std::size_t before = win::LiveGdiObjects();
  ViewerWindow& window = Start();
  ASSERT_TRUE(window.Loader.LoadFile(Picture("a.vnt", 10, 10)));
  // The second load has to free the first picture's bitmap, or the count below would be one
  // higher.
  ASSERT_TRUE(window.Loader.LoadFile(Picture("b.vnt", 20, 10)));
  WidgetOf(window).showMinimized();
  QApplication::processEvents();
  WidgetOf(window).showNormal();
  // Forces a paint, so a device context or bitmap left over from painting would be counted too.
  Client();
  EXPECT_EQ(win::LiveGdiObjects(), before + 2);  // the picture and the thumbnail
  window_.reset();
  EXPECT_EQ(win::LiveGdiObjects(), before);
  EXPECT_EQ(win::LiveGlobalBlocks(), 0u);
}

}  // namespace
