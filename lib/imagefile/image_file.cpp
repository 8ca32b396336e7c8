// Reading VANTO 3 image files.
#include "lib/imagefile/image_file.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace vanto {
namespace {

template <std::size_t N>
void ReadBytes(ByteSource& source, std::array<char, N>& field) {
  for (char& c : field)
    c = static_cast<char>(source.NextByte());
}

template <std::size_t N>
void ReadBytes(ByteSource& source, std::array<std::uint8_t, N>& field) {
  for (std::uint8_t& c : field)
    c = source.NextByte();
}

std::uint16_t ReadBigEndian16(ByteSource& source) {
  // Two statements fix the order of the reads; inside one expression the two calls could run in
  // either order and swap the bytes. The bytes 0x01, 0x40 give 1 * 256 + 64 = 320.
  const std::uint16_t high = source.NextByte();
  const std::uint16_t low = source.NextByte();
  return static_cast<std::uint16_t>(high << 8 | low);
}

// Offsets 0..56 of the header, common to the full read and the summary.
HeaderStatus ReadLeadingFields(ByteSource& source, ImageHeader& header) {
  ReadBytes(source, header.signature);
  // Returns after three bytes, so the other fields keep what the caller had in them and the source
  // stands at offset 3.
  if (header.signature != kSignature) return HeaderStatus::BadSignature;
  ReadBytes(source, header.reserved1);
  ReadBytes(source, header.text16);
  ReadBytes(source, header.text8);
  ReadBytes(source, header.writer);
  ReadBytes(source, header.date);
  ReadBytes(source, header.time);
  header.width = ReadBigEndian16(source);
  header.height = ReadBigEndian16(source);
  return HeaderStatus::Ok;
}

// A header's bytes in memory as a source; ReadImageHeader reads no more than them.
class HeaderSpanSource final : public ByteSource {
 public:
  explicit HeaderSpanSource(std::span<const std::uint8_t, kHeaderBytes> bytes) : bytes_(bytes) {}
  std::uint8_t NextByte() override {
    assert(position_ < bytes_.size());
    return bytes_[position_++];
  }

 private:
  std::span<const std::uint8_t, kHeaderBytes> bytes_;
  std::size_t position_ = 0;
};

}  // namespace

HeaderStatus ReadImageHeader(ByteSource& source, ImageHeader& header) {
  if (ReadLeadingFields(source, header) == HeaderStatus::BadSignature) {
    return HeaderStatus::BadSignature;
  }
  header.reserved2 = source.NextByte();
  // Entry 0 is not in the file, and the byte just read in its place is kept apart as reserved2.
  // With 0 here, code bytes 0..31 each stand for a single sample.
  header.runTable.entries[0] = 0;
  for (std::size_t code = 1; code < header.runTable.entries.size(); ++code) {
    header.runTable.entries[code] = source.NextByte();
  }
  header.planeMode = source.NextByte();
  // The reserved bytes are read and dropped because a ByteSource cannot seek; the sample stream
  // must start with the next byte.
  for (std::size_t offset = HeaderOffset::Reserved3; offset < kHeaderBytes; ++offset) {
    source.NextByte();
  }
  return HeaderStatus::Ok;
}

HeaderStatus ReadImageHeader(std::span<const std::uint8_t, kHeaderBytes> bytes,
                             ImageHeader& header) {
  HeaderSpanSource source(bytes);
  return ReadImageHeader(source, header);
}

HeaderStatus ReadImageSummary(ByteSource& source, ImageHeader& header) {
  return ReadLeadingFields(source, header);
}

void SampleDecoder::NextSamples(std::uint8_t* out, std::size_t count) {
  // The same as `count` NextSample calls, a run at a time. Runs are mostly short and of
  // varying length, so while 16 samples still fit, every run first stores 16 copies of its
  // value and then advances by its own length: no branch depends on the length.
  if (repeatsDue > 0) {
    const std::size_t take = std::min<std::size_t>(count, static_cast<std::size_t>(repeatsDue));
    std::memset(out, currentValue, take);
    out += take;
    count -= take;
    repeatsDue = static_cast<std::int16_t>(repeatsDue - take);
  }
  while (count >= 16) {
    const std::uint8_t code = source_.NextByte();
    currentValue = code & 0x1F;
    // The top three bits pick the run length, the low five are the value: code 0x45 is value 5
    // with run code 2, and if entry 2 is 9 the run has 10 samples.
    const std::size_t run = std::size_t{runTable_.entries[code >> 5]} + 1;
    // The multiplication puts the value into all eight bytes, 5 becoming 0x0505050505050505; a
    // value of at most 31 never carries into the next byte.
    const std::uint64_t copies = currentValue * 0x0101010101010101ull;
    std::memcpy(out, &copies, 8);
    std::memcpy(out + 8, &copies, 8);
    // A run of up to 16 fits whole, since `count` is at least 16. Copies stored past its end lie
    // within the request and are overwritten by the runs that follow.
    std::size_t take = run;
    if (run > 16) {
      // An entry can be as high as 255, so a run can reach 256 samples and pass the end of the
      // request. Both operands are at least 16, so `take - 16` cannot wrap below zero.
      take = std::min(run, count);
      std::memset(out + 16, currentValue, take - 16);
    }
    out += take;
    count -= take;
    repeatsDue = static_cast<std::int16_t>(run - take);
  }
  // With fewer than 16 samples to go, a fixed 16-byte store would write past the caller's buffer,
  // so each run is stored at its exact length. What is left of the last run stays in repeatsDue
  // for the next call.
  while (count > 0) {
    const std::uint8_t code = source_.NextByte();
    currentValue = code & 0x1F;
    const std::size_t run = std::size_t{runTable_.entries[code >> 5]} + 1;
    const std::size_t take = std::min(run, count);
    std::memset(out, currentValue, take);
    out += take;
    count -= take;
    repeatsDue = static_cast<std::int16_t>(run - take);
  }
}

bool FitsSamplePlanes(std::uint16_t width, std::uint16_t height) {
  // The widening matters: two 16-bit sides would be multiplied as int, and 65535 * 65535 overflows
  // it.
  return width >= 1 && height >= 1 && std::uint32_t{width} * height <= kPlaneSamples;
}

void DecodeSamplePlanes(SampleDecoder& decoder, std::uint16_t width, std::uint16_t height,
                        const SamplePlanes& planes, DecodeProgress& progress) {
  // The assertion is gone in a build with NDEBUG, so callers have to test the size themselves
  // before the planes are written.
  assert(FitsSamplePlanes(width, height));
  for (int p = 0; p < 3; ++p) {
    std::uint8_t* row = planes.plane[p];
    for (int y = 1; y <= height; ++y) {
      // Rows are packed without padding, and a run may continue into the next row or plane, so one
      // decoder has to serve all three planes in order.
      decoder.NextSamples(row, width);
      row += width;
      if (y % 5 == 0) progress.FifthRowDone(p);
    }
    progress.PlaneDone(p);
  }
}

void DecodeSamplePlanes(SampleDecoder& decoder, std::uint16_t width, std::uint16_t height,
                        const SamplePlanes& planes) {
  DecodeProgress silent;
  DecodeSamplePlanes(decoder, width, height, planes, silent);
}

}  // namespace vanto
