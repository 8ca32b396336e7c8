// The Windows viewer's picture loader on hand-made files: the DIB's bytes, the magnified
// device bitmap's pixels, the picture state, menu states of Picture and Doc..., the
// message boxes, and that a refused file changes nothing and leaks nothing.
#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lib/imagefile/image_file.h"
#include "platform/windows/gdi.h"
#include "platform/windows/kernel.h"
#include "platform/windows/user.h"
#include "tests/support/vnt_encoder.h"
#include "tests/voxiw/voxiw_support.h"
#include "voxiw/picture_loader.h"
#include "voxiw/resources.h"

namespace {

using vantotest::EncodeVnt;
using vantotest::VntPicture;

// The loader as the main window uses it, with a real menu and counted window steps.
class TestViewer final : public voxiw::PictureHost, public voxiw::PictureLoader {
 public:
  // The loader gets the host half of this same object. PictureHost comes first in the base list,
  // so it exists when PictureLoader is built, but the overrides below and `menu` are not in force
  // until both bases are done. The loader's constructor may therefore keep the reference but not
  // call through it.
  TestViewer()
      : PictureLoader(static_cast<voxiw::PictureHost&>(*this)),
        menu(win::LoadMenu(voxiw::ViewerModule(), voxiw::kMenuName)) {}
  ~TestViewer() { win::DestroyMenu(menu); }

  // The last argument 0 looks the item up by command id, and state 0 means that no flag is set.
  // Any flag makes this false, a check mark as well as greying.
  bool PictureEnabled() const { return win::GetMenuState(menu, voxiw::Command::Picture, 0) == 0; }
  bool DocEnabled() const { return win::GetMenuState(menu, voxiw::Command::Doc, 0) == 0; }

  // Counted so that a test can tell a load that finished from one that was refused: a refusal must
  // leave both as they were. FitWindow is expected only when AutoResize is set, UpdateScrollRange
  // after a successful load either way.
  int fits = 0;
  int scrollUpdates = 0;
  win::HMENU menu;

  void FitWindow() override { ++fits; }
  void UpdateScrollRange() override { ++scrollUpdates; }
  // No window exists here, so message boxes carry a null owner, which the refusal test checks.
  win::HWND MessageOwner() const override { return nullptr; }
  win::HMENU MenuHandle() const override { return menu; }
};

// Samples of pixel (x, y) of a picture: red, green, blue, 0..31.
using SampleFunction = std::function<std::array<int, 3>(int x, int y)>;

// Fills the planes row by row from the top, sample (x, y) at index y * width + x; at width 250,
// pixel (1, 1) is entry 251. The header takes 16-bit sizes while the loops run over ints, so width
// and height must lie in 0..65535.
VntPicture MakePicture(int width, int height, const SampleFunction& samples, bool grey = false) {
  VntPicture picture = vantotest::FilledPicture(static_cast<std::uint16_t>(width),
                                                static_cast<std::uint16_t>(height), grey);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::array<int, 3> s = samples(x, y);
      const std::size_t i = static_cast<std::size_t>(y * width + x);
      picture.red[i] = static_cast<std::uint8_t>(s[0]);
      // A grey picture carries its one plane in `red`; the second and third values of `samples`
      // are dropped.
      if (!grey) {
        picture.green[i] = static_cast<std::uint8_t>(s[1]);
        picture.blue[i] = static_cast<std::uint8_t>(s[2]);
      }
    }
  }
  return picture;
}

// Every pixel of the device bitmap: file pixel (X div m, Y div m) at v * 8, top row first.
void ExpectDeviceBitmap(win::HBITMAP bitmap, int magnify, int width, int height,
                        const SampleFunction& samples) {
  // A fatal assertion leaves only this function, not the calling test. The null and size checks
  // come first because the loops below take their bounds from the image.
  ASSERT_NE(bitmap, nullptr);
  const QImage& image = win::BitmapImage(bitmap);
  ASSERT_EQ(image.width(), magnify * width);
  ASSERT_EQ(image.height(), magnify * height);
  int wrong = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Integer division maps each block of m x m device pixels to one file pixel: at X 4, columns
      // 4 to 7 all show file column 1. The factor 8 takes 5-bit samples to 8 bits, so full
      // intensity 31 becomes 248, not 255.
      const std::array<int, 3> s = samples(x / magnify, y / magnify);
      const QRgb expected = qRgb(s[0] * 8, s[1] * 8, s[2] * 8);
      // `wrong` grows on mismatches only, because && skips the right side when the colours agree.
      // Every mismatch counts, but just the first five are printed, so a skewed picture does not
      // flood the log.
      if (image.pixel(x, y) != expected && ++wrong <= 5) {
        ADD_FAILURE() << "pixel (" << x << "," << y << ") at X " << magnify << ": " << std::hex
                      << image.pixel(x, y) << " instead of " << expected;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

class LoaderTest : public voxiwtest::WindowsTest {
 protected:
  // The base set-up runs first, so that whatever it allocates is part of the counts and is not
  // taken for a leak later.
  void SetUp() override {
    WindowsTest::SetUp();
    gdiBefore_ = win::LiveGdiObjects();
    blocksBefore_ = win::LiveGlobalBlocks();
  }
  // Puts the limit back to 1 GiB here too, because a failed ASSERT leaves a test before its own
  // reset, and the low limit would then reach the tests after it.
  void TearDown() override {
    win::SetMemoryLimit(std::size_t{1} << 30);
    WindowsTest::TearDown();
  }

  // The loader reads the value on each LoadFile, so this works on a viewer that already shows a
  // picture, and must be called before the load it is meant for.
  void SetMagnify(const std::string& value) {
    WriteSettings("[VANTO Viewer]\nMagnify=" + value + "\n");
  }

  // Bitmaps and blocks beyond those of `viewers` loaded pictures.
  void ExpectNothingLeaked(std::size_t pictures) const {
    // A shown picture costs exactly one GDI object, its device bitmap, and no global block, since
    // the DIB's memory is released once the load ends. Equality also catches an object freed that
    // should have stayed.
    EXPECT_EQ(win::LiveGdiObjects(), gdiBefore_ + pictures);
    EXPECT_EQ(win::LiveGlobalBlocks(), blocksBefore_);
  }

  // The DIB the loader's steps make of a file, and the header they read.
  std::vector<std::uint8_t> DecodeDib(const std::filesystem::path& path,
                                      vanto::ImageHeader& header) {
    const win::HFILE file = win::_lopen(path.c_str(), win::OF_READ);
    // EXPECT rather than ASSERT: the fatal form returns without a value and does not compile in a
    // function that returns one.
    EXPECT_NE(file, win::HFILE_ERROR);
    const std::optional<vanto::ImageHeader> read = voxiw::ReadPictureHeader(file);
    EXPECT_TRUE(read.has_value());
    if (read) header = *read;
    // The header has to be read before this point: its width and height size the block, and its
    // run table is needed before the first sample can be decoded.
    voxiw::PictureReader reader(file);
    const win::BITMAPINFOHEADER info = voxiw::DibHeader(header.width, header.height);
    const win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE, info.biSizeImage);
    reader.StartSamples(header.runTable);
    voxiw::DecodePlanes(reader, block, header);
    // A moveable block is a handle, not an address, so it is locked to be read. The bytes are
    // copied out before the unlock and the free, after which the pointer is no longer valid.
    const auto* bytes = static_cast<const std::uint8_t*>(win::GlobalLock(block));
    std::vector<std::uint8_t> dib(bytes, bytes + info.biSizeImage);
    win::GlobalUnlock(block);
    win::GlobalFree(block);
    win::_lclose(file);
    return dib;
  }

  std::size_t gdiBefore_ = 0;
  std::size_t blocksBefore_ = 0;
};

// Red rises to the right, green downwards, blue along the diagonal: no two neighbours and
// no two rows alike, so a skewed or turned picture shows.
std::array<int, 3> Gradient(int x, int y) {
  // Pixel (33, 1) gives red 1, green 1 and blue 35 mod 32 = 3. The pattern repeats every 32
  // columns and rows, so a shift by exactly 32 would go unseen. Coordinates must not be negative,
  // or % would give negative samples.
  return {x % 32, y % 32, (x + 2 * y) % 32};
}

TEST_F(LoaderTest, OddWidthRowsStartAtTheirPaddedOffsets) {
  const auto path = Write("wide.vnt", EncodeVnt(MakePicture(250, 3, Gradient)));
  vanto::ImageHeader header;
  const std::vector<std::uint8_t> dib = DecodeDib(path, header);
  // 250 pixels take 750 bytes, and rows are padded to a multiple of four, hence 752. A reader that
  // forgot the two padding bytes would shift row 1 by two bytes and row 2 by four.
  ASSERT_EQ(voxiw::RowStride(250), 752u);
  ASSERT_EQ(dib.size(), 752u * 3);
  for (int r = 0; r < 3; ++r) {
    for (int x = 0; x < 250; ++x) {
      const std::size_t at = static_cast<std::size_t>(r) * 752 + 3 * static_cast<std::size_t>(x);
      const std::array<int, 3> s = Gradient(x, r);
      // Within a pixel the order is blue, green, red, the reverse of the planes in the picture.
      // Row r of the block is row r of the picture, so the top row comes first in memory.
      ASSERT_EQ(dib[at + 0], s[2] * 8) << "blue of (" << x << "," << r << ")";
      ASSERT_EQ(dib[at + 1], s[1] * 8) << "green of (" << x << "," << r << ")";
      ASSERT_EQ(dib[at + 2], s[0] * 8) << "red of (" << x << "," << r << ")";
    }
  }
  for (const int magnify : {1, 2, 4}) {
    SetMagnify(std::to_string(magnify));
    TestViewer viewer;
    ASSERT_TRUE(viewer.LoadFile(path.string()));
    EXPECT_EQ(viewer.Magnify, magnify);
    ExpectDeviceBitmap(viewer.PictureBitmap, magnify, 250, 3, Gradient);
  }
  EXPECT_TRUE(boxes_.empty());
  // Each viewer went out of scope at the end of its loop pass, so even the shown bitmaps must be
  // gone by now.
  ExpectNothingLeaked(0);
}

TEST_F(LoaderTest, OneGreyPlaneSampleIsTurnedUpright) {
  // 64 x 40: grey x div 2 rising in rows 0..19, falling in rows 20..39.
  const auto grey = [](int x, int y) {
    // Column 10 is 5 in the upper half and 31 - 5 = 26 in the lower, so a picture left upside down
    // would swap the halves and fail at once.
    const int v = y < 20 ? x / 2 : 31 - x / 2;
    return std::array<int, 3>{v, v, v};
  };
  const auto path = std::filesystem::path(VANTO_SOURCE_DIR) / "samples/GREY1.VNT";
  vanto::ImageHeader header;
  const std::vector<std::uint8_t> dib = DecodeDib(path, header);
  EXPECT_EQ(header.planeMode, 1);
  // 64 x 3 = 192 is already a multiple of four, so these rows have no padding.
  ASSERT_EQ(dib.size(), 192u * 40);
  for (int r = 0; r < 40; ++r) {
    for (int x = 0; x < 64; ++x) {
      const int v = grey(x, r)[0] * 8;
      const std::size_t at = static_cast<std::size_t>(r) * 192 + 3 * static_cast<std::size_t>(x);
      ASSERT_TRUE(dib[at] == v && dib[at + 1] == v && dib[at + 2] == v) << x << "," << r;
    }
  }
  for (const int magnify : {1, 2, 4}) {
    SetMagnify(std::to_string(magnify));
    TestViewer viewer;
    ASSERT_TRUE(viewer.LoadFile(path.string()));
    ExpectDeviceBitmap(viewer.PictureBitmap, magnify, 64, 40, grey);
  }
}

TEST_F(LoaderTest, PlaneModeOneAloneMeansOneGreyPlane) {
  // One plane of data: read as three planes, green and blue find the file ended and are 0.
  VntPicture picture = MakePicture(
      5, 2,
      [](int x, int y) {
        return std::array<int, 3>{x + 10 * y, 0, 0};
      },
      true);
  std::string bytes = EncodeVnt(picture);
  for (const int planeMode : {0, 1, 2, 3, 255}) {
    // Only this header byte differs between the files; the data stays one plane of ten samples,
    // while three planes would need thirty. The values 0 to 4 and 10 to 14 are all different, so a
    // misplaced sample shows too.
    bytes[vanto::HeaderOffset::PlaneMode] = static_cast<char>(planeMode);
    const auto path = Write("mode" + std::to_string(planeMode) + ".vnt", bytes);
    TestViewer viewer;
    ASSERT_TRUE(viewer.LoadFile(path.string()));
    ExpectDeviceBitmap(viewer.PictureBitmap, 1, 5, 2, [&](int x, int y) {
      const int v = x + 10 * y;
      // In the other modes the ten samples are used up by red, and the end of the file supplies
      // zeros for green and blue.
      return planeMode == 1 ? std::array<int, 3>{v, v, v} : std::array<int, 3>{v, 0, 0};
    });
  }
}

TEST_F(LoaderTest, RunsCrossRowAndPlaneEnds) {
  // 3 x 2, run table 1, 2, 3, 5, 9, 17, 255: code k stands for entry k + 1 samples.
  std::string bytes = vantotest::VntHeader(vantotest::FilledPicture(3, 2));
  // Were this byte taken as entry 0, code 0 would stand for 255 + 1 = 256 samples instead of one,
  // and the 0x1F below would overrun the rest of the picture.
  bytes[vanto::HeaderOffset::Reserved2] = static_cast<char>(0xFF);  // not entry 0
  // The upper three bits are the code and the lower five the sample: 0xA7 is 101 00111, code 5 and
  // value 7. The table in use has a 0 in front, so entry 5 is 9 and the run is 9 + 1 = 10 samples.
  // The four runs make 10 + 1 + 3 + 4 = 18 samples, exactly three planes of six.
  bytes += "\xA7";  // code 5: 10 x 7, all of red and the first row and a pixel of green
  bytes += "\x1F";  // code 0: one 31
  bytes += "\x43";  // code 2: 3 x 3, the last pixel of green and two of blue
  bytes += "\x61";  // code 3: 4 x 1, the rest of blue
  const auto path = Write("runs.vnt", bytes);
  // Red takes six of the ten sevens and leaves four for green; the single 31 and the first of the
  // threes finish that plane. A decoder that dropped the rest of a run at a plane end would start
  // green with 31.
  const int green[6] = {7, 7, 7, 7, 31, 3};
  const int blue[6] = {3, 3, 1, 1, 1, 1};
  const auto expected = [&](int x, int y) {
    return std::array<int, 3>{7, green[y * 3 + x], blue[y * 3 + x]};
  };
  for (const int magnify : {1, 2, 4}) {
    SetMagnify(std::to_string(magnify));
    TestViewer viewer;
    ASSERT_TRUE(viewer.LoadFile(path.string()));
    ExpectDeviceBitmap(viewer.PictureBitmap, magnify, 3, 2, expected);
  }

  // Without its last byte the file ends early: the missing samples are 0.
  const auto shortPath = Write("short.vnt", bytes.substr(0, bytes.size() - 1));
  SetMagnify("1");
  TestViewer viewer;
  ASSERT_TRUE(viewer.LoadFile(shortPath.string()));
  ExpectDeviceBitmap(viewer.PictureBitmap, 1, 3, 2, [&](int x, int y) {
    const int i = y * 3 + x;
    // The byte cut off held the last four blue samples, so blue keeps just the two threes left
    // over from the run before.
    return std::array<int, 3>{7, green[i], i < 2 ? 3 : 0};
  });
}

TEST_F(LoaderTest, CodeBytesBeyondTheFirstReadBufferDecode) {
  // Hardly a run in it: about 60,000 code bytes, seven fillings of the 8,192-byte buffer.
  const auto noisy = [](int x, int y) {
    // From one column to the next red moves by 7, green by 11 and blue by 1 modulo 32, never by 0,
    // so no run can form inside a row and nearly every sample costs a byte of its own.
    return std::array<int, 3>{(x * 7 + y * 13) % 32, (x * 11 + y * 3) % 32, (x + y * 17) % 32};
  };
  const std::string bytes = EncodeVnt(MakePicture(200, 100, noisy));
  // Guards the premise: if the encoder packed this picture below 57,344 bytes, the test would
  // still pass but no longer cross as many buffer ends.
  ASSERT_GT(bytes.size(), 7 * voxiw::kReadBufferBytes);
  const auto path = Write("noisy.vnt", bytes);
  TestViewer viewer;
  ASSERT_TRUE(viewer.LoadFile(path.string()));
  ExpectDeviceBitmap(viewer.PictureBitmap, 1, 200, 100, noisy);
}

TEST_F(LoaderTest, ReadSampleAndReadSamplesGiveOneSequence) {
  const std::string bytes = EncodeVnt(MakePicture(37, 11, Gradient));
  const auto path = Write("seq.vnt", bytes);
  // Each reader gets a handle of its own, because two readers on one handle would move each
  // other's file position.
  const win::HFILE one = win::_lopen(path.c_str(), win::OF_READ);
  const win::HFILE many = win::_lopen(path.c_str(), win::OF_READ);
  voxiw::PictureReader single(one);
  voxiw::PictureReader rows(many);
  // Given by hand because the header is not parsed here. The leading 0 is the entry for code 0,
  // which stands for a single sample.
  vanto::RunTable table{{0, 1, 2, 3, 5, 9, 17, 255}};
  single.StartSamples(table);
  rows.StartSamples(table);
  std::vector<std::uint8_t> expected, got(37 * 11 * 3 + 5);
  for (std::size_t i = 0; i < got.size(); ++i)
    expected.push_back(single.ReadSample());
  std::size_t at = 0;
  // The calls end after samples 1, 37 and 337, and the last takes the remaining 889 of 1,226. It
  // crosses both plane ends, at 407 and 814, and the end of the data, so the reader must carry its
  // state from call to call.
  for (const std::size_t count :
       {std::size_t{1}, std::size_t{36}, std::size_t{300}, got.size() - 337}) {
    rows.ReadSamples(got.data() + at, count, 1);
    at += count;
  }
  EXPECT_EQ(got, expected);  // five samples past the end: 0
  EXPECT_EQ(expected.back(), 0);
  win::_lclose(one);
  win::_lclose(many);
}

TEST_F(LoaderTest, MagnifyOtherThanOneTwoOrFourLoadsAtOne) {
  const auto path = Write("p.vnt", EncodeVnt(MakePicture(7, 5, Gradient)));
  for (const char* value : {"", "3", "0", "abc"}) {
    // The empty string stands for no settings file at all, not for an empty value. Removing a file
    // that is not there is no error for std::filesystem::remove.
    if (*value == '\0') {
      std::filesystem::remove(SettingsPath());
    } else {
      SetMagnify(value);
    }
    TestViewer viewer;
    ASSERT_TRUE(viewer.LoadFile(path.string()));
    EXPECT_EQ(viewer.Magnify, 1) << "Magnify=" << value;
    ExpectDeviceBitmap(viewer.PictureBitmap, 1, 7, 5, Gradient);
  }
}

TEST_F(LoaderTest, HeaderFieldsAreKeptByteForByte) {
  VntPicture picture = MakePicture(2, 1, Gradient);
  picture.text16 = "SIXTEEN BYTES ..";
  picture.text8 = "T8";
  // The length is passed because a plain literal would end at the NUL. The loader must keep that
  // byte and what follows it, and pad with blanks to eight.
  picture.writer = std::string("AB\0CD", 5);
  picture.date = "26/12/20";
  picture.time = "12:00";
  picture.reserved2 = 0x5A;
  picture.runEntries = {0, 1, 2, 3, 4, 5, 6};
  const auto path = Write("pics/header.vnt", EncodeVnt(picture));
  TestViewer viewer;
  // Has to be set before the load, since fitting the window is part of it; the single fit counted
  // below depends on this.
  viewer.AutoResize = true;
  ASSERT_TRUE(viewer.LoadFile(path.string()));
  EXPECT_EQ(viewer.text16, "SIXTEEN BYTES ..");
  EXPECT_EQ(viewer.text8, "T8      ");
  EXPECT_EQ(viewer.writer, std::string("AB\0CD   ", 8));
  EXPECT_EQ(viewer.date, "26/12/20");
  EXPECT_EQ(viewer.time, "12:00   ");
  EXPECT_EQ(viewer.reserved2, 0x5A);
  // The file holds seven entries and the loader puts a 0 in front, so the file's first entry
  // becomes entry 1. Values unlike the usual ones show that the table really comes from the file.
  const vanto::RunTable table{{0, 0, 1, 2, 3, 4, 5, 6}};
  EXPECT_EQ(viewer.runTable.entries, table.entries);
  EXPECT_EQ(viewer.PictureWidth, 2);
  EXPECT_EQ(viewer.PictureHeight, 1);
  EXPECT_EQ(viewer.FileName, path.string());
  EXPECT_EQ(viewer.Directory, (dir_ / "pics").string() + "/");
  EXPECT_EQ(viewer.fits, 1);
  EXPECT_EQ(viewer.scrollUpdates, 1);
  EXPECT_TRUE(viewer.PictureEnabled());
}

TEST_F(LoaderTest, RelativePathsGiveAnAbsoluteDirectory) {
  Write("rel/p.vnt", EncodeVnt(MakePicture(1, 1, Gradient)));
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  TestViewer viewer;
  const bool loaded = viewer.LoadFile("rel/p.vnt");
  // The current directory belongs to the whole process, so it is restored before the assertion,
  // which could otherwise leave the test with it changed.
  std::filesystem::current_path(saved);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(viewer.FileName, "rel/p.vnt");
  // canonical() resolves links in the temporary path, as the current directory does; comparing
  // with dir_ itself could fail where the temporary folder is reached through a link. FileName, in
  // contrast, stays as it was passed.
  EXPECT_EQ(viewer.Directory, std::filesystem::canonical(dir_).string() + "/rel/");
}

TEST_F(LoaderTest, PathsLongerThanTheOldLimitLoad) {
  const std::string deep = std::string(60, 'a') + "/" + std::string(60, 'b') + "/" +
                           std::string(60, 'c') + "/picture with spaces.vnt";
  const auto path = Write(deep, EncodeVnt(MakePicture(2, 2, Gradient)));
  // The folders and the file name alone come to 206 characters, so this holds wherever dir_ lies.
  ASSERT_GT(path.string().size(), 200u);
  TestViewer viewer;
  ASSERT_TRUE(viewer.LoadFile(path.string()));
  EXPECT_EQ(viewer.FileName, path.string());
  EXPECT_EQ(viewer.Directory, path.parent_path().string() + "/");
}

TEST_F(LoaderTest, ASecondPictureReplacesTheFirstAndDocFollowsItsDocument) {
  const auto first = Write("SAMPLE.VNT", EncodeVnt(MakePicture(4, 3, Gradient)));
  Write("SAMPLE.DOC", "about the sample\n");
  const auto second = Write("other/plain.vnt", EncodeVnt(MakePicture(2, 5, [](int, int) {
                              return std::array<int, 3>{31, 0, 1};
                            })));
  TestViewer viewer;
  EXPECT_FALSE(viewer.PictureEnabled());
  EXPECT_FALSE(viewer.DocEnabled());

  ASSERT_TRUE(viewer.LoadFile(first.string()));
  EXPECT_TRUE(viewer.PictureEnabled());
  EXPECT_TRUE(viewer.DocEnabled());  // SAMPLE.DOC found for SAMPLE.vnt's ".doc"
  EXPECT_EQ(voxiw::DocFileName(first.string()), (dir_ / "SAMPLE.DOC").string());
  const win::HBITMAP firstBitmap = viewer.PictureBitmap;
  // Set by hand to stand for a thumbnail made of the first picture; the next successful load must
  // clear it, or the old thumbnail would pass for the new picture's.
  viewer.ThumbnailReady = true;

  ASSERT_TRUE(viewer.LoadFile(second.string()));
  // Handle values may be used again after deletion, so this also relies on the new bitmap being
  // made while the old one still exists.
  EXPECT_NE(viewer.PictureBitmap, firstBitmap);
  EXPECT_FALSE(viewer.ThumbnailReady);
  EXPECT_EQ(viewer.PictureWidth, 2);
  EXPECT_EQ(viewer.PictureHeight, 5);
  EXPECT_EQ(viewer.FileName, second.string());
  EXPECT_TRUE(viewer.PictureEnabled());
  EXPECT_FALSE(viewer.DocEnabled());
  ExpectDeviceBitmap(viewer.PictureBitmap, 1, 2, 5, [](int, int) {
    return std::array<int, 3>{31, 0, 1};
  });
  ExpectNothingLeaked(1);  // the second picture's bitmap, nothing of the first
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(LoaderTest, DocFileNameKeepsThePathAndDropsTheExtension) {
  struct Case {
    std::string path;
    std::string doc;
  };
  // None of these paths needs to exist, and the result then ends in a lower-case ".doc"; the test
  // above gets "SAMPLE.DOC" because that file is there. Only a dot in the last component starts an
  // extension, and of several dots the last one counts. Blanks and semicolons pass through
  // unchanged.
  const Case cases[] = {{"/pics/Photo.VNT", "/pics/Photo.doc"},
                        {"/pics/photo", "/pics/photo.doc"},
                        {"/pi.cs/photo", "/pi.cs/photo.doc"},
                        {"/pics/a.b.vnt", "/pics/a.b.doc"},
                        {"rel/x;touch PWNED;.vnt", "rel/x;touch PWNED;.doc"},
                        {"plain.vnt", "plain.doc"}};
  for (const Case& c : cases)
    EXPECT_EQ(voxiw::DocFileName(c.path), c.doc) << c.path;
}

// A refused file: its message, and everything as the last good picture left it.
// The header's fields end at offset 65: a file that holds them all shows, whatever follows
// (missing reserved bytes and samples read as 0); one byte fewer is no picture.
TEST_F(LoaderTest, AFileEndingRightAfterTheHeaderFieldsShows) {
  const std::string good = EncodeVnt(MakePicture(6, 4, Gradient));
  // 66 bytes hold offsets 0 to 65 and nothing more, 100 end within the reserved bytes, and 128 are
  // the whole header without a single sample.
  for (const std::size_t length : {std::size_t{66}, std::size_t{100}, std::size_t{128}}) {
    SCOPED_TRACE(length);
    TestViewer viewer;
    ASSERT_TRUE(viewer.LoadFile(Write("cut.vnt", good.substr(0, length)).string()));
    ExpectDeviceBitmap(viewer.PictureBitmap, 1, 6, 4, [](int, int) {
      return std::array<int, 3>{0, 0, 0};
    });
  }
  TestViewer viewer;
  EXPECT_FALSE(viewer.LoadFile(Write("cut.vnt", good.substr(0, 65)).string()));
  // Exactly one box also proves that the three loads above raised none.
  EXPECT_TRUE(boxes_.size() == 1 && boxes_[0].text == "This File is not VANTO 3.0 File");
}

TEST_F(LoaderTest, RefusedFilesChangeNothing) {
  const std::string good = EncodeVnt(MakePicture(6, 4, Gradient));
  // 16,384 x 2 = 32,768 is one more than a signed 16-bit side can hold. The case therefore runs at
  // X 2; at X 1 the same width would be within the limit.
  std::string wideHeader = vantotest::VntHeader(vantotest::FilledPicture(16384, 1));
  std::string zeroWidth = vantotest::VntHeader(vantotest::FilledPicture(0, 5));
  std::string zeroHeight = vantotest::VntHeader(vantotest::FilledPicture(5, 0));
  struct Case {
    std::string name;
    std::string bytes;  // none: the file does not exist
    bool exists;
    std::string magnify;
    std::string message;
  };
  const Case cases[] = {
      {"missing.vnt", "", false, "1", "Can't Open VANTO File"},
      {"a directory", "", true, "1", "Can't Open VANTO File"},
      {"other.vnt", "Q_4" + good.substr(3), true, "1", "This File is not VANTO 3.0 File"},
      {"lower.vnt", "q_3" + good.substr(3), true, "1", "This File is not VANTO 3.0 File"},
      {"two bytes.vnt", "Q_", true, "1", "This File is not VANTO 3.0 File"},
      {"empty.vnt", "", true, "1", "This File is not VANTO 3.0 File"},
      {"short header.vnt", good.substr(0, 65), true, "1", "This File is not VANTO 3.0 File"},
      {"zero width.vnt", zeroWidth, true, "1", "Can't Show Picture Size (0,5) at X 1"},
      {"zero height.vnt", zeroHeight, true, "1", "Can't Show Picture Size (5,0) at X 1"},
      {"too wide.vnt", wideHeader, true, "2", "Can't Show Picture Size (16384,1) at X 2"},
  };
  const auto goodPath = Write("SAMPLE.VNT", good);
  // Empty on purpose: its presence alone enables Doc, so a refusal that greyed the item would be
  // noticed.
  Write("SAMPLE.DOC", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetMagnify("4");
    TestViewer viewer;
    ASSERT_TRUE(viewer.LoadFile(goodPath.string()));
    const win::HBITMAP bitmap = viewer.PictureBitmap;
    const std::string directory = viewer.Directory;
    const std::string writer = viewer.writer;
    viewer.ThumbnailReady = true;
    boxes_.clear();
    // Changed after the good load, so the refused load reads another value than the 4 in use.
    // Magnify must still be 4 afterwards: the new value may be taken over only once a load
    // succeeds.
    SetMagnify(c.magnify);

    const std::filesystem::path path = dir_ / "refused" / c.name;
    // A directory exists but cannot be opened as a file, so it must end in the same message as a
    // missing one.
    if (c.name == "a directory") {
      std::filesystem::create_directories(path);
    } else if (c.exists) {
      Write("refused/" + c.name, c.bytes);
    }
    EXPECT_FALSE(viewer.LoadFile(path.string()));

    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, c.message);
    EXPECT_EQ(boxes_[0].caption, "Error");  // no caption of the viewer's own
    EXPECT_EQ(boxes_[0].owner, nullptr);
    EXPECT_EQ(boxes_[0].type, win::MB_OK);
    EXPECT_EQ(viewer.PictureBitmap, bitmap);
    EXPECT_EQ(viewer.FileName, goodPath.string());
    EXPECT_EQ(viewer.Directory, directory);
    EXPECT_EQ(viewer.writer, writer);
    EXPECT_EQ(viewer.PictureWidth, 6);
    EXPECT_EQ(viewer.PictureHeight, 4);
    EXPECT_EQ(viewer.Magnify, 4);
    EXPECT_TRUE(viewer.ThumbnailReady);
    EXPECT_TRUE(viewer.PictureEnabled());
    EXPECT_TRUE(viewer.DocEnabled());
    // AutoResize was not set, so not even the good load fitted the window.
    EXPECT_EQ(viewer.fits, 0);
    EXPECT_EQ(viewer.scrollUpdates, 1);  // the good picture's only
    ExpectDeviceBitmap(viewer.PictureBitmap, 4, 6, 4, Gradient);
    ExpectNothingLeaked(1);
  }
}

TEST_F(LoaderTest, MemoryThatCannotBeHadIsRefused) {
  // 64 x 40: a DIB of 192 x 40 = 7,680 bytes; the device bitmap at X 2 of 128 x 80 x 4.
  const auto path = Write("p.vnt", EncodeVnt(MakePicture(64, 40, Gradient)));
  // 4,000 bytes are too few for the DIB itself. 16,000 hold its 7,680 but not the 40,960 of the
  // device bitmap, so the second pass fails later and must also give back the DIB already made.
  for (const std::size_t limit : {std::size_t{4000}, std::size_t{16000}}) {
    SCOPED_TRACE(limit);
    SetMagnify("2");
    TestViewer viewer;
    boxes_.clear();
    win::SetMemoryLimit(limit);
    EXPECT_FALSE(viewer.LoadFile(path.string()));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Not Enough Memory");
    EXPECT_EQ(viewer.PictureBitmap, nullptr);
    EXPECT_EQ(viewer.FileName, "");
    EXPECT_FALSE(viewer.PictureEnabled());
    ExpectNothingLeaked(0);
    win::SetMemoryLimit(std::size_t{1} << 30);
  }
}

TEST_F(LoaderTest, TheLargestMagnifiedSideLoads) {
  // 8,191 x 1 at X 4 is 32,764 wide, inside the 16-bit limit; 8,192 is refused.
  SetMagnify("4");
  // A header alone is enough, as missing samples read as 0. One column more gives 8,192 x 4 =
  // 32,768, just past 32,767.
  const auto fits = Write("fits.vnt", vantotest::VntHeader(vantotest::FilledPicture(8191, 1)));
  const auto over = Write("over.vnt", vantotest::VntHeader(vantotest::FilledPicture(8192, 1)));
  TestViewer viewer;
  ASSERT_TRUE(viewer.LoadFile(fits.string()));
  EXPECT_EQ(win::BitmapImage(viewer.PictureBitmap).width(), 32764);
  EXPECT_FALSE(viewer.LoadFile(over.string()));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Can't Show Picture Size (8192,1) at X 4");
}

}  // namespace
