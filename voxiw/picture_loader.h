// The picture loader of the Windows viewer: one image file into the magnified, upright
// device bitmap that the main window paints, with the picture state the window keeps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/imagefile/image_file.h"
#include "platform/windows/win_types.h"
#include "voxiw/settings.h"

namespace voxiw {

inline constexpr const char* kCantOpenMessage = "Can't Open VANTO File";
inline constexpr const char* kNotVantoMessage = "This File is not VANTO 3.0 File";
inline constexpr const char* kNoMemoryMessage = "Not Enough Memory";

inline constexpr std::size_t kReadBufferBytes = 8192;
inline constexpr int kMaxMagnifiedSide = 32767;  // a magnified side must fit 16 bits

// Bytes of a DIB row of 24-bit pixels: three per pixel, rounded up to a multiple of four.
constexpr std::uint32_t RowStride(std::uint32_t width) {
  return (width * 24 + 31) / 32 * 4;
}
static_assert(RowStride(640) == 1920 && RowStride(250) == 752);

// "Can't Show Picture Size (W,H) at X M": a side of 0, or one too large when magnified.
std::string SizeRefusedMessage(int width, int height, int magnify);

// The document beside a picture: its directory and base name with ".doc". When no file of
// exactly that name exists but one differing only in letter case does, that one.
std::string DocFileName(const std::string& path);

// The header of a picture file, its fields read by the image file library from one-byte
// reads at offset 0 on; nothing when the file ends before the last field (offset 65).
std::optional<vanto::ImageHeader> ReadPictureHeader(win::HFILE file);

// One load's reading of the sample data, through an 8,192-byte buffer. The DOS programs'
// decoding (DecodeSamplePlanes) does not serve here: it fills 64,000-sample planes from a
// source whose end of file is run-time error 100, while the viewer takes pictures of any
// size and decodes them straight into the rows of a 24-bit DIB, reading samples past the
// end of the file as 0. Both share the run-length decoder, SampleDecoder.
class PictureReader final : private vanto::ByteSource {
 public:
  explicit PictureReader(win::HFILE file) : file_(file) {}

  // Positions at the sample data (offset 128) with the buffer empty and no run begun.
  void StartSamples(const vanto::RunTable& runTable);

  std::uint8_t ReadCodedByte() {
    if (bufferPosition_ == kReadBufferBytes) Refill();
    return buffer_[bufferPosition_++];
  }

  // The next sample widened to 8 bits (v * 8).
  std::uint8_t ReadSample() { return static_cast<std::uint8_t>(decoder_->NextSample() << 3); }
  // The next `count` samples, the same as `count` ReadSample calls, each stored every
  // `step` bytes from `out`.
  void ReadSamples(std::uint8_t* out, std::size_t count, std::size_t step);

 private:
  std::uint8_t NextByte() override { return ReadCodedByte(); }
  void Refill();

  win::HFILE file_;
  std::array<std::uint8_t, kReadBufferBytes> buffer_{};
  std::size_t bufferPosition_ = kReadBufferBytes;  // kReadBufferBytes: empty
  std::optional<vanto::SampleDecoder> decoder_;
  std::vector<std::uint8_t> row_;  // ReadSamples' samples before they are widened
};

// The steps of a load, in their order.
// The header of the 24-bit bottom-up DIB of a picture.
win::BITMAPINFOHEADER DibHeader(std::uint16_t width, std::uint16_t height);
// Fills the DIB's pixels plane by plane: red, green, blue into bytes 2, 1 and 0 of each
// pixel, or the one grey plane (planeMode 1) into all three; file row r at r * RowStride.
void DecodePlanes(PictureReader& reader, win::HGLOBAL pixels, const vanto::ImageHeader& header);
// The display bitmap of the decoded DIB, magnified and with the file's first row on top;
// 0 when a bitmap cannot be made.
win::HBITMAP MakeDeviceBitmap(win::HGLOBAL pixels, const win::BITMAPINFOHEADER& info, int magnify);

// What the loader asks of the window it loads pictures for.
class PictureHost {
 public:
  virtual void FitWindow() = 0;
  virtual void UpdateScrollRange() = 0;
  virtual win::HWND MessageOwner() const = 0;  // 0 while the window does not exist
  virtual win::HMENU MenuHandle() const = 0;

 protected:
  ~PictureHost() = default;
};

// The picture part of the viewer's main window: its picture state, in the window's field
// order, and the loader that fills it, talking back to the window through its host.
class PictureLoader {
 public:
  explicit PictureLoader(PictureHost& host) : host_(host) {}
  PictureLoader(const PictureLoader&) = delete;
  PictureLoader& operator=(const PictureLoader&) = delete;
  ~PictureLoader();  // deletes both bitmaps

  // Loads the picture, fits the window when AutoResize is set, resets the scrolling and
  // sets Doc... by whether the document exists. A failure is shown in a message box and
  // leaves every field and menu state as it was. Returns true when the picture was loaded.
  bool LoadFile(const std::string& path);

  std::string Directory;  // of the last picture loaded, with its trailing "/"
  std::string FileName;   // the last picture loaded
  win::HBITMAP PictureBitmap = nullptr;
  vanto::RunTable runTable;
  std::uint8_t reserved2 = 0;
  std::string text16, text8, writer, date, time;  // byte for byte as in the header
  std::int16_t PictureWidth = 0;
  std::int16_t PictureHeight = 0;
  std::int16_t Magnify = 1;
  bool AutoResize = false;
  win::HBITMAP ThumbnailBitmap = nullptr;
  bool ThumbnailReady = false;

 private:
  // Success when the picture now is the window's, else the refusal's message.
  host::Status LoadPicture(const std::string& path);

  PictureHost& host_;
};

}  // namespace voxiw
