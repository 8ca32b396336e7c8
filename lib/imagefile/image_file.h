// The VANTO 3 image file: a 128-byte header, then 5-bit red, green and blue samples as
// one run-length-coded stream. This header is the format's single definition and the
// reading operations that the DOS programs share.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "lib/imagefile/byte_source.h"

namespace vanto {

inline constexpr std::size_t kHeaderBytes = 128;
inline constexpr std::size_t kPlaneSamples = 64000;  // a plane of the DOS programs
inline constexpr std::array<char, 3> kSignature = {'Q', '_', '3'};
inline constexpr int kSampleMax = 31;

// Run lengths by the 3-bit run code of a code byte: code k stands for entries[k] + 1
// samples. Entry 0 is always 0; the file holds entries 1..7 only.
struct RunTable {
  std::array<std::uint8_t, 8> entries{};
};

struct ImageHeader {
  std::array<char, 3> signature{};          // offset 0: "Q_3"
  std::array<std::uint8_t, 2> reserved1{};  // offset 3
  std::array<char, 16> text16{};            // offset 5
  std::array<char, 8> text8{};              // offset 21
  std::array<char, 8> writer{};             // offset 29: the picture's maker
  std::array<char, 8> date{};               // offset 37
  std::array<char, 8> time{};               // offset 45
  std::uint16_t width = 0;                  // offset 53, high byte first
  std::uint16_t height = 0;                 // offset 55, high byte first
  std::uint8_t reserved2 = 0;               // offset 57 (not run table entry 0)
  RunTable runTable;                        // offsets 58..64: entries 1..7
  std::uint8_t planeMode = 0;               // offset 65: 1 = one grey plane
};

// Offsets of the header fields, for readers that seek (the Windows viewer) and for tests.
namespace HeaderOffset {
inline constexpr std::size_t Signature = 0;
inline constexpr std::size_t Reserved1 = 3;
inline constexpr std::size_t Text16 = 5;
inline constexpr std::size_t Text8 = 21;
inline constexpr std::size_t Writer = 29;
inline constexpr std::size_t Date = 37;
inline constexpr std::size_t Time = 45;
inline constexpr std::size_t Width = 53;
inline constexpr std::size_t Height = 55;
inline constexpr std::size_t Reserved2 = 57;
inline constexpr std::size_t RunTable = 58;
inline constexpr std::size_t PlaneMode = 65;
inline constexpr std::size_t Reserved3 = 66;
inline constexpr std::size_t Samples = 128;
}  // namespace HeaderOffset
static_assert(HeaderOffset::Samples == kHeaderBytes);
static_assert(HeaderOffset::PlaneMode + 1 + 62 == kHeaderBytes, "62 reserved bytes end the header");

enum class HeaderStatus { Ok, BadSignature };

// Reads offsets 0..127 from a source at offset 0 and leaves it at offset 128.
HeaderStatus ReadImageHeader(ByteSource& source, ImageHeader& header);

// The same from the header's 128 bytes in memory.
HeaderStatus ReadImageHeader(std::span<const std::uint8_t, kHeaderBytes> bytes,
                             ImageHeader& header);

// Reads offsets 0..56 only: the fields from `signature` to `height`.
HeaderStatus ReadImageSummary(ByteSource& source, ImageHeader& header);

// The run-length decoder of one file's sample stream, from offset 128 on. Its state runs
// on across row and plane ends; a new decoding needs a new decoder.
class SampleDecoder {
 public:
  SampleDecoder(const RunTable& runTable, ByteSource& source)
      : runTable_(runTable), source_(source) {}

  std::uint8_t NextSample() {
    if (repeatsDue > 0) {
      --repeatsDue;
      return currentValue;
    }
    const std::uint8_t code = source_.NextByte();
    currentValue = code & 0x1F;
    repeatsDue = runTable_.entries[code >> 5];
    return currentValue;
  }

  // Fills `count` samples, the same as `count` NextSample calls.
  void NextSamples(std::uint8_t* out, std::size_t count);

  std::uint8_t currentValue = 0;  // the value of the run in progress
  std::int16_t repeatsDue = 0;    // repeats of currentValue still owed

 private:
  RunTable runTable_;
  ByteSource& source_;
};

// The three sample planes of the DOS programs, red, green and blue, 64,000 bytes each;
// the sample of pixel (x, y) at index y * width + x.
struct SamplePlanes {
  std::array<std::uint8_t*, 3> plane{};  // red, green, blue

  // The planes placed at 0, 64,000 and 128,000 bytes of one block of 192,000 bytes.
  static SamplePlanes InBlock(std::uint8_t* block) {
    return {{block, block + kPlaneSamples, block + 2 * kPlaneSamples}};
  }
};

// True when a picture of this size fits the DOS programs' planes: both sides at least 1
// and width * height at most 64,000.
bool FitsSamplePlanes(std::uint16_t width, std::uint16_t height);

// What decoding reports as it goes. The DOS programs show it on the console
// ("lib/imagefile/console_report.h"); converters and viewers leave it empty.
class DecodeProgress {
 public:
  virtual ~DecodeProgress() = default;
  // After every fifth row of plane 0 (red), 1 (green) or 2 (blue).
  virtual void FifthRowDone(int /*plane*/) {}
  virtual void PlaneDone(int /*plane*/) {}
};

// Fills the three planes, red, green, blue, reporting every fifth row and each plane's end.
// The picture must fit.
void DecodeSamplePlanes(SampleDecoder& decoder, std::uint16_t width, std::uint16_t height,
                        const SamplePlanes& planes, DecodeProgress& progress);

// The same without a report.
void DecodeSamplePlanes(SampleDecoder& decoder, std::uint16_t width, std::uint16_t height,
                        const SamplePlanes& planes);

}  // namespace vanto
