// The viewer's main window driven for real on the offscreen platform: start-up, menu,
// painting, fitting, scrolling by dragging, the thumbnail, the commands and closing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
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

// Red x, green y, blue x + y, each mod 32: every pixel tells where it came from.
std::array<int, 3> Gradient(int x, int y) {
  return {x % 32, y % 32, (x + y) % 32};
}

VntPicture GradientPicture(int width, int height) {
  VntPicture picture = vantotest::FilledPicture(static_cast<std::uint16_t>(width),
                                                static_cast<std::uint16_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto s = Gradient(x, y);
      const auto i = static_cast<std::size_t>(y * width + x);
      picture.red[i] = static_cast<std::uint8_t>(s[0]);
      picture.green[i] = static_cast<std::uint8_t>(s[1]);
      picture.blue[i] = static_cast<std::uint8_t>(s[2]);
    }
  }
  picture.writer = "VANTO";
  return picture;
}

QRgb PictureColour(int x, int y) {
  const auto s = Gradient(x, y);
  return qRgb(s[0] * 8, s[1] * 8, s[2] * 8);
}

class WindowTest : public voxiwtest::WindowsTest {
 protected:
  void TearDown() override {
    window_.reset();
    WindowsTest::TearDown();
  }

  // The main window as the application makes it: constructed, created and shown.
  ViewerWindow& Start(const std::vector<std::string>& arguments = {}) {
    window_ = std::make_unique<ViewerWindow>(nullptr, voxiw::kViewerTitle, arguments);
    window_->Create();
    window_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    QApplication::processEvents();
    return *window_;
  }

  std::string Picture(const std::string& name, int width, int height) {
    return Write(name, EncodeVnt(GradientPicture(width, height))).string();
  }

  QImage Client() {
    QApplication::processEvents();
    return window_->Client()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }

  QAction* MenuItem(int command) const { return window_->Attr.menu->items.at(command); }

  // Runs `act` on the next modal dialog once it is up; a dialog that never comes fails
  // the test instead of hanging it.
  static void WhenModal(std::function<void(QWidget*)> act) {
    auto* poll = new QTimer;
    auto attempts = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, attempts, act] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr && ++*attempts < 250) return;
      poll->stop();
      poll->deleteLater();
      if (modal == nullptr) {
        ADD_FAILURE() << "no modal dialog came up";
        return;
      }
      act(modal);
      // Whatever `act` did, the dialog ends here.
      if (auto* dialog = qobject_cast<QDialog*>(modal); dialog != nullptr && dialog->isVisible()) {
        ADD_FAILURE() << "the dialog was left open";
        dialog->done(win::IDCANCEL);
      }
    });
    poll->start(20);
  }

  // Every pixel of the client area: the picture at magnification m from the scroll
  // position, the window colour beyond it.
  void ExpectClient(int magnify, int width, int height, int xPos, int yPos) {
    const QImage image = Client();
    const QRgb background = window_->Client()->palette().color(QPalette::Base).rgb();
    int wrong = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const int px = x + xPos;
        const int py = y + yPos;
        const QRgb expected = px < magnify * width && py < magnify * height
                                  ? PictureColour(px / magnify, py / magnify)
                                  : background;
        if (image.pixel(x, y) != expected && ++wrong <= 5) {
          ADD_FAILURE() << "client pixel (" << x << "," << y << "): " << std::hex
                        << image.pixel(x, y) << " instead of " << expected;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  std::unique_ptr<ViewerWindow> window_;
};

TEST_F(WindowTest, StartsEmptyWithItsMenuAndSize) {
  ViewerWindow& window = Start();
  EXPECT_EQ(window.size(), QSize(300, 200));
  EXPECT_EQ(window.windowTitle(), "VANTO Loader");
  const Qt::WindowFlags flags = window.windowFlags();
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);

  // Pop-ups, items, mnemonics, separators and the initial states.
  QMenuBar* bar = window.MenuBar();
  ASSERT_NE(bar, nullptr);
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
                                             "About..."};
  EXPECT_EQ(shown, expected);

  // Nothing but the window colour.
  const QImage client = Client();
  const QRgb background = window.Client()->palette().color(QPalette::Base).rgb();
  EXPECT_EQ(client.pixel(0, 0), background);
  EXPECT_EQ(client.pixel(client.width() - 1, client.height() - 1), background);
}

TEST_F(WindowTest, OneArgumentOpensThePictureUnfitted) {
  WriteSettings("[VANTO Viewer]\nMagnify=2\nAutoResize=Yes\nDirectory=/remembered/\n");
  const std::string path = Picture("pics/SAMPLE.VNT", 40, 30);
  ViewerWindow& window = Start({path});
  EXPECT_EQ(window.size(), QSize(300, 200));  // not fitted, AutoResize on or not
  EXPECT_TRUE(window.AutoResize);
  EXPECT_EQ(window.Directory, "/remembered/");  // the settings file's, not the picture's
  EXPECT_EQ(window.Magnify, 2);
  ExpectClient(2, 40, 30, 0, 0);  // 80 x 60 in the corner, the window colour around it
  EXPECT_EQ(window.windowTitle(), "sample.vnt");
  EXPECT_TRUE(MenuItem(voxiw::Command::Picture)->isEnabled());
  EXPECT_FALSE(MenuItem(voxiw::Command::Doc)->isEnabled());
}

TEST_F(WindowTest, TwoArgumentsOpenNothing) {
  const std::string path = Picture("a.vnt", 4, 4);
  ViewerWindow& window = Start({path, path});
  EXPECT_EQ(window.PictureBitmap, nullptr);
  EXPECT_EQ(window.windowTitle(), "VANTO Loader");
  EXPECT_FALSE(MenuItem(voxiw::Command::Picture)->isEnabled());
}

TEST_F(WindowTest, CommandsReachTheirHandlersFromTheMenuAndByNumber) {
  VntPicture picture = GradientPicture(12345 / 100, 1);
  picture.writer = std::string("AB\0CD", 5);
  ViewerWindow& window = Start({Write("w.vnt", EncodeVnt(picture)).string()});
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
  window.PictureWidth = 12345;
  window.SendMessage(win::WM_COMMAND, voxiw::Command::Picture, 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Writer:AB\r\nSize (12345,   1)");

  // Exit closes the window.
  MenuItem(voxiw::Command::Exit)->trigger();
  EXPECT_FALSE(window.isVisible());
}

TEST_F(WindowTest, AutoResizeFitsTheClientAreaToThePicture) {
  WriteSettings("[VANTO Viewer]\nMagnify=4\nAutoResize=Yesterday\n");
  ViewerWindow& window = Start();
  ASSERT_TRUE(window.AutoResize);
  ASSERT_TRUE(window.LoadFile(Picture("fit.vnt", 50, 30)));
  QApplication::processEvents();
  EXPECT_EQ(window.Client()->size(), QSize(200, 120));
  EXPECT_EQ(window.scroller->XRange, 0);
  EXPECT_EQ(window.scroller->YRange, 0);
  ExpectClient(4, 50, 30, 0, 0);

  // A picture larger than the screen is fitted all the same: 640 x 400 at X 2.
  WriteSettings("[VANTO Viewer]\nMagnify=2\n");
  ASSERT_TRUE(window.LoadFile(Picture("big.vnt", 640, 400)));
  QApplication::processEvents();
  EXPECT_EQ(window.Client()->size(), QSize(1280, 800));
}

TEST_F(WindowTest, WithoutAutoResizeTheRangesAreWhatDoesNotFit) {
  WriteSettings("[VANTO Viewer]\nMagnify=2\nAutoResize=yes\n");
  ViewerWindow& window = Start();
  ASSERT_FALSE(window.AutoResize);  // "yes" is not "Yes"
  ASSERT_TRUE(window.LoadFile(Picture("big.vnt", 320, 200)));
  QApplication::processEvents();
  const QSize client = window.Client()->size();
  EXPECT_EQ(window.size(), QSize(300, 200));
  EXPECT_EQ(window.scroller->XRange, 640 - client.width());
  EXPECT_EQ(window.scroller->YRange, 400 - client.height());

  // A resize sets them again and scrolls back to the origin.
  window.scroller->ScrollTo(10, 10);
  window.resize(400, 300);
  QApplication::processEvents();
  EXPECT_EQ(window.scroller->XRange, 640 - window.Client()->width());
  EXPECT_EQ(window.scroller->YRange, 400 - window.Client()->height());
  EXPECT_EQ(window.scroller->XPos, 0);
  EXPECT_EQ(window.scroller->YPos, 0);
  ExpectClient(2, 320, 200, 0, 0);
}

TEST_F(WindowTest, AutoScrollStepsAreATenthOfTheDistanceBeyondAnEdge) {
  WriteSettings("[VANTO Viewer]\nMagnify=4\nAutoResize=No\n");
  ViewerWindow& window = Start();
  ASSERT_TRUE(window.LoadFile(Picture("big.vnt", 320, 200)));
  QApplication::processEvents();
  win::Scroller& scroller = *window.scroller;
  const int w = window.Client()->width();
  const int h = window.Client()->height();
  struct Case {
    QPoint pointer;
    int dx, dy;  // from the origin, or from (100, 100) when negative
  };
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
    const bool fromMiddle = c.dx < 0 || c.dy < 0;
    scroller.ScrollTo(fromMiddle ? 100 : 0, fromMiddle ? 100 : 0);
    scroller.AutoScroll(c.pointer);
    EXPECT_EQ(scroller.XPos, (fromMiddle ? 100 : 0) + c.dx)
        << c.pointer.x() << "," << c.pointer.y();
    EXPECT_EQ(scroller.YPos, (fromMiddle ? 100 : 0) + c.dy)
        << c.pointer.x() << "," << c.pointer.y();
  }
  // Never beyond the range.
  scroller.ScrollTo(100000, -5);
  EXPECT_EQ(scroller.XPos, scroller.XRange);
  EXPECT_EQ(scroller.YPos, 0);
}

TEST_F(WindowTest, DraggingBeyondAnEdgeScrollsThePicture) {
  WriteSettings("[VANTO Viewer]\nMagnify=2\nAutoResize=No\n");
  ViewerWindow& window = Start();
  ASSERT_TRUE(window.LoadFile(Picture("big.vnt", 320, 200)));
  QWidget* client = window.Client();
  const QPoint middle(client->width() / 2, client->height() / 2);
  QTest::mousePress(client, Qt::LeftButton, Qt::NoModifier, middle);
  QTest::mouseMove(client, QPoint(client->width() + 45, middle.y()));  // 4 pixels a step
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.scroller->XPos >= 12; }, 5000));
  QTest::mouseRelease(client, Qt::LeftButton, Qt::NoModifier,
                      QPoint(client->width() + 45, middle.y()));
  const int xPos = window.scroller->XPos;
  EXPECT_EQ(xPos % 4, 0);
  EXPECT_EQ(window.scroller->YPos, 0);
  QTest::qWait(100);  // released: no further steps
  EXPECT_EQ(window.scroller->XPos, xPos);
  ExpectClient(2, 320, 200, xPos, 0);
}

TEST_F(WindowTest, ASmallPictureDoesNotMove) {
  WriteSettings("[VANTO Viewer]\nMagnify=1\nAutoResize=No\n");
  ViewerWindow& window = Start();
  ASSERT_TRUE(window.LoadFile(Picture("small.vnt", 30, 20)));
  QApplication::processEvents();
  EXPECT_LT(window.scroller->XRange, 0);
  EXPECT_LT(window.scroller->YRange, 0);
  window.scroller->AutoScroll(QPoint(100000, 100000));
  EXPECT_EQ(window.scroller->XPos, 0);
  EXPECT_EQ(window.scroller->YPos, 0);
  ExpectClient(1, 30, 20, 0, 0);
}

TEST_F(WindowTest, MinimisedTheThumbnailIsTheIconMadeOncePerPicture) {
  WriteSettings("[VANTO Viewer]\nMagnify=2\nAutoResize=No\n");
  ViewerWindow& window = Start();
  ASSERT_TRUE(window.LoadFile(Picture("thumb.vnt", 128, 64)));
  window.showMinimized();
  QApplication::processEvents();
  ASSERT_TRUE(window.ThumbnailReady);
  // 256 x 128 shrunk into 64 x 64: thumbnail pixel (x, y) is picture pixel (2x, y).
  const QImage thumbnail = win::BitmapImage(window.ThumbnailBitmap);
  const QImage icon =
      window.windowIcon().pixmap(64, 64).toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(icon.size(), QSize(64, 64));
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      ASSERT_EQ(thumbnail.pixel(x, y), PictureColour(2 * x, y)) << x << "," << y;
      ASSERT_EQ(icon.pixel(x, y), PictureColour(2 * x, y)) << x << "," << y;
    }
  }

  // Minimised again without a new picture: the thumbnail is not made again.
  window.showNormal();
  QApplication::processEvents();
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  const win::HBITMAP old = win::SelectObject(dc, window.ThumbnailBitmap);
  const_cast<QImage&>(win::BitmapImage(window.ThumbnailBitmap)).fill(Qt::magenta);
  win::SelectObject(dc, old);
  win::DeleteDC(dc);
  window.showMinimized();
  QApplication::processEvents();
  EXPECT_EQ(win::BitmapImage(window.ThumbnailBitmap).pixel(10, 10), QColor(Qt::magenta).rgb());

  // A new picture makes a new one at the next minimise.
  window.showNormal();
  ASSERT_TRUE(window.LoadFile(Picture("second.vnt", 64, 64)));
  EXPECT_FALSE(window.ThumbnailReady);
  window.showMinimized();
  QApplication::processEvents();
  EXPECT_TRUE(window.ThumbnailReady);
  EXPECT_EQ(win::BitmapImage(window.ThumbnailBitmap).pixel(10, 10), PictureColour(10, 10));

  // Restored, the picture is painted again at the origin.
  window.showNormal();
  QApplication::processEvents();
  ExpectClient(2, 64, 64, 0, 0);
}

TEST_F(WindowTest, OpenStartsInTheDirectoryAndKeepsTheLetterCase) {
  const std::string directory = (dir_ / "Pics").string() + "/";
  const std::string upper = Picture("Pics/Mixed Case.VNT", 8, 8);
  Picture("Pics/lower.vnt", 8, 8);
  Write("Pics/notes.txt", "not a picture");
  WriteSettings("[VANTO Viewer]\nDirectory=" + directory + "\n");
  ViewerWindow& window = Start();
  ASSERT_EQ(window.Directory, directory);

  std::vector<std::string> listed;
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->directory().absolutePath().toStdString() + "/", directory);
    auto* view = dialog->findChild<QListView*>("listView");
    ASSERT_NE(view, nullptr);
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
    static_cast<QDialog*>(dialog)->accept();  // as the Open button does
  });
  MenuItem(voxiw::Command::Open)->trigger();
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"Mixed Case.VNT", "lower.vnt"}));
  EXPECT_EQ(window.FileName, upper);  // as it is on the disk: no lower-casing
  EXPECT_NE(window.PictureBitmap, nullptr);
}

TEST_F(WindowTest, OpenFallsBackToTheCurrentDirectoryAndCancelChangesNothing) {
  WriteSettings("[VANTO Viewer]\nDirectory=/no/such/place/\n");
  ViewerWindow& window = Start();
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->directory().absolutePath(), QDir::currentPath());
    dialog->reject();
  });
  MenuItem(voxiw::Command::Open)->trigger();
  EXPECT_EQ(window.PictureBitmap, nullptr);
  EXPECT_EQ(window.FileName, "");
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
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(WindowTest, CloseWritesTheDirectoryBack) {
  WriteSettings("; kept\n[VANTO Viewer]\nDirectory=/from/start/\n");
  {
    Start();
    window_->close();
    window_.reset();
  }
  EXPECT_EQ(Read(SettingsPath()), "; kept\n[VANTO Viewer]\nDirectory=/from/start/\n");
  const std::string path = Picture("pics/p.vnt", 2, 2);
  ViewerWindow& window = Start();
  ASSERT_TRUE(window.LoadFile(path));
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
  EXPECT_EQ(boxes_[0].text.rfind("Can't Read " + SettingsPath().string(), 0), 0u) << boxes_[0].text;
  EXPECT_TRUE(window.AutoResize);  // the default
  ASSERT_TRUE(window.LoadFile(Picture("pics/p.vnt", 2, 2)));
  window_.reset();  // writes Directory, which is refused
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_symlink(SettingsPath()));
}

TEST_F(WindowTest, NothingLeaksFromAWindowsLife) {
  const std::size_t before = win::LiveGdiObjects();
  ViewerWindow& window = Start();
  ASSERT_TRUE(window.LoadFile(Picture("a.vnt", 10, 10)));
  ASSERT_TRUE(window.LoadFile(Picture("b.vnt", 20, 10)));
  window.showMinimized();
  QApplication::processEvents();
  window.showNormal();
  Client();
  EXPECT_EQ(win::LiveGdiObjects(), before + 2);  // the picture and the thumbnail
  window_.reset();
  EXPECT_EQ(win::LiveGdiObjects(), before);
  EXPECT_EQ(win::LiveGlobalBlocks(), 0u);
}

}  // namespace
