// A whole VANTO 3 picture of any size decoded into memory, for the readers that are not DOS
// programs (vnt2png, the image loader plug-ins): bytes are handed over in pieces of any
// size as they arrive, every size is checked before anything is allocated, and a damaged
// or short file ends in a refusal, never in an exception, a read outside a buffer or
// output of any kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/imagefile/image_file.h"

namespace vanto {

// Without the DOS programs' 64,000-sample planes the format allows 65535 x 65535; this cap
// keeps a decoded picture (three bytes a pixel) under 768 MiB.
inline constexpr std::uint64_t kMaxPicturePixels = 16384ull * 16384;

enum class PlaneLayout {
  ByPlaneMode,  // one grey plane when planeMode is 1, else red, green and blue
  ThreePlanes,  // red, green and blue whatever planeMode says, as the DOS programs read
};

struct PictureLimits {
  std::uint32_t maxWidth = 65535;
  std::uint32_t maxHeight = 65535;
  std::uint64_t maxPixels = kMaxPicturePixels;
};

// One plane of 5-bit samples. Its memory is taken without being cleared, so a header that
// claims a large picture costs only the pages that samples are written to.
class SamplePlane {
 public:
  SamplePlane() = default;
  // False when the memory cannot be had.
  bool Allocate(std::size_t size);
  std::uint8_t* data() { return samples_.get(); }
  const std::uint8_t* data() const { return samples_.get(); }
  std::size_t size() const { return size_; }
  const std::uint8_t* begin() const { return samples_.get(); }
  const std::uint8_t* end() const { return samples_.get() + size_; }

 private:
  std::unique_ptr<std::uint8_t[]> samples_;
  std::size_t size_ = 0;
};

struct Picture {
  ImageHeader header;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  bool grey = false;  // one plane, which stands for red, green and blue alike
  // width * height samples (0..31) per plane, pixel (x, y) at y * width + x.
  std::vector<SamplePlane> planes;

  std::size_t PixelCount() const { return std::size_t{width} * height; }
};

enum class Refusal {
  None,
  ShorterThanSignature,  // the file ended within its first three bytes
  NotVanto,              // the first three bytes are not "Q_3"
  HeaderTruncated,       // the file ended inside the 128-byte header
  NoPixels,              // a side of 0
  TooLarge,              // beyond the limits
  TooShortForSamples,    // the file's known size cannot hold the samples the header claims
  NoMemory,              // the planes could not be allocated
  SamplesTruncated,      // the file ended before the last sample
};

// The fewest bytes a file of this header can have: every code byte stands for at most the
// longest run of the table.
std::uint64_t SmallestFileBytes(const ImageHeader& header, std::size_t planeCount);

class PictureDecoder {
 public:
  explicit PictureDecoder(PlaneLayout layout = PlaneLayout::ByPlaneMode, PictureLimits limits = {});
  PictureDecoder(const PictureDecoder&) = delete;
  PictureDecoder& operator=(const PictureDecoder&) = delete;

  // The size of the whole file, when known before its bytes: a header that claims more
  // samples than that many bytes can hold is refused before the planes are allocated.
  void SetFileBytes(std::uint64_t bytes) { fileBytes_ = bytes; }
  // Called with the picture (its header, size and planes to come) once its header is
  // accepted, just before the planes are allocated: a reader that shares its memory with
  // others makes room for them there.
  void SetBeforePlanes(std::function<void(const Picture&)> beforePlanes) {
    beforePlanes_ = std::move(beforePlanes);
  }

  // The file's next bytes. Returns false once the picture is refused; bytes after the last
  // sample are not looked at.
  bool Feed(const std::uint8_t* data, std::size_t size);
  // The file has ended: true when every sample was there, else the picture is refused.
  bool Finish();

  // The header has been read and accepted and the planes allocated.
  bool HeaderReady() const { return sampleDecoder_.has_value(); }
  bool Complete() const { return HeaderReady() && decoded_ == total_; }
  Refusal refusal() const { return refusal_; }
  // The plane that a SamplesTruncated file ended in (0 red or grey, 1 green, 2 blue).
  std::size_t PlaneReached() const;
  // Samples stored so far, counted over all planes in stream order.
  std::uint64_t SamplesDecoded() const { return decoded_; }

  const Picture& picture() const { return picture_; }
  Picture TakePicture() { return std::move(picture_); }

  // The refusal as one line without the file's name, such as
  // "truncated: the file ends in the green plane".
  std::string RefusalText() const;

 private:
  // The bytes of the piece being fed, as the sample decoder's source.
  class PieceSource final : public ByteSource {
   public:
    std::uint8_t NextByte() override;
    const std::uint8_t* next = nullptr;
    std::size_t left = 0;
  };

  bool Refuse(Refusal refusal);
  bool AcceptHeader();
  void DecodeSamples();

  PlaneLayout layout_;
  PictureLimits limits_;
  std::optional<std::uint64_t> fileBytes_;
  std::function<void(const Picture&)> beforePlanes_;
  std::uint8_t headerBytes_[kHeaderBytes] = {};
  std::size_t headerFill_ = 0;
  Picture picture_;
  PieceSource piece_;
  std::optional<SampleDecoder> sampleDecoder_;
  std::uint64_t decoded_ = 0, total_ = 0;
  Refusal refusal_ = Refusal::None;
};

// A 5-bit sample as an 8-bit value: v * 8 + v / 4, so that 0 stays 0 and 31 becomes 255.
inline std::uint8_t ExpandSample(std::uint8_t v) {
  return static_cast<std::uint8_t>(v * 8 + v / 4);
}

// Row y of the picture as 8-bit values: three bytes a pixel (red, green, blue) with a grey
// plane given to all three, or with `greyAsGrey` one byte a pixel for a grey picture.
void ExpandRow(const Picture& picture, int y, std::uint8_t* out, bool greyAsGrey);

// The header's texts as UTF-8: converted from Shift-JIS, control characters as spaces,
// trailing spaces (the fields' padding) removed; each may be empty.
struct PictureTexts {
  std::string title;   // text16
  std::string author;  // writer
  std::string date, time;
  // Date and time joined by a space (only one of them when the other is empty).
  std::string CreationTime() const;
};
PictureTexts TextsOf(const ImageHeader& header);

// One header field as text, as TextsOf converts it.
std::string FieldText(const char* bytes, std::size_t size);

}  // namespace vanto
