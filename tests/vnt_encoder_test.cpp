// The test-only image encoder, checked against the library's own reader and decoder, and
// the checked-in samples it made.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/imagefile/image_file.h"
#include "tests/support/process.h"
#include "tests/support/vnt_encoder.h"

namespace vantotest {
namespace {

// Thrown rather than returning a filler byte, so a decoder that asks for more than the file holds
// ends the test with an exception instead of producing made-up samples.
struct EndOfBytes : std::runtime_error {
  EndOfBytes() : std::runtime_error("read past the last byte") {}
};

// Feeds a string to the library one byte at a time and counts what was taken, which lets a test
// compare the decoder's stopping point with the file's size.
class BytesSource final : public vanto::ByteSource {
 public:
  explicit BytesSource(const std::string& bytes) : bytes_(bytes) {}
  std::uint8_t NextByte() override {
    if (position_ == bytes_.size()) throw EndOfBytes();
    // The cast keeps bytes of 0x80 and above in the range 128 to 255 where plain char is signed.
    return static_cast<std::uint8_t>(bytes_[position_++]);
  }
  std::size_t Position() const { return position_; }

 private:
  // Held by reference, not copied: the string must outlive the source, so pass a named string and
  // not a temporary.
  const std::string& bytes_;
  std::size_t position_ = 0;
};

// A decoded file: its header, its planes (one for a grey file), and how far the decoder read.
struct Decoded {
  vanto::ImageHeader header;
  std::vector<std::vector<std::uint8_t>> planes;
  // Counted from the start of the file, header included, so a fully consumed file gives exactly
  // its size.
  std::size_t bytesRead = 0;
  // Samples of the last run that the decoder still owes after the planes are full. Zero means the
  // final code ended exactly on the last sample.
  std::int16_t repeatsDue = 0;
};

// Three-plane files go through DecodeSamplePlanes as the DOS programs do; a grey file's one
// plane through NextSamples.
Decoded Decode(const std::string& file) {
  Decoded decoded;
  BytesSource source(file);
  // Both early returns leave planes empty, so callers must check the number of planes before
  // indexing into them.
  if (vanto::ReadImageHeader(source, decoded.header) != vanto::HeaderStatus::Ok) {
    ADD_FAILURE() << "bad signature";
    return decoded;
  }
  const vanto::ImageHeader& header = decoded.header;
  // Checked before any samples are decoded, because the three-plane path writes into a block of
  // fixed size.
  if (!vanto::FitsSamplePlanes(header.width, header.height)) {
    ADD_FAILURE() << header.width << "x" << header.height << " does not fit the planes";
    return decoded;
  }
  const std::size_t planeSize = std::size_t{header.width} * header.height;
  // The decoder carries on with the same source, just after the header bytes that ReadImageHeader
  // consumed.
  vanto::SampleDecoder decoder(header.runTable, source);
  if (header.planeMode == 1) {
    decoded.planes.emplace_back(planeSize);
    decoder.NextSamples(decoded.planes[0].data(), planeSize);
  } else {
    // Each plane gets kPlaneSamples of room whatever the picture's size, so planes start at fixed
    // distances and not planeSize apart.
    std::vector<std::uint8_t> block(3 * vanto::kPlaneSamples);
    vanto::DecodeSamplePlanes(decoder, header.width, header.height,
                              vanto::SamplePlanes::InBlock(block.data()));
    for (std::size_t p = 0; p < 3; ++p) {
      // Copies only the used front of each plane. For a 3x2 picture that is 6 samples from offsets
      // 0, kPlaneSamples and 2 * kPlaneSamples.
      const auto start = block.begin() + static_cast<std::ptrdiff_t>(p * vanto::kPlaneSamples);
      decoded.planes.emplace_back(start, start + static_cast<std::ptrdiff_t>(planeSize));
    }
  }
  decoded.bytesRead = source.Position();
  decoded.repeatsDue = decoder.repeatsDue;
  return decoded;
}

// Takes ints so that values above 0x7F can be listed without a narrowing error, and keeps zero
// bytes, which would end a string built from a C literal.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes)
    s.push_back(static_cast<char>(b));
  return s;
}

// Default run lengths by code: 1, 2, 3, 4, 6, 10, 18, 256.
struct EncodeCase {
  const char* name;
  std::vector<std::uint8_t> samples;
  // Seven entries, for codes 1 to 7, each holding its run length minus one: 255 stands for 256
  // samples. Code 0 has no entry and is one sample.
  RunEntries runEntries;
  // One byte per code: the code in the top three bits, the sample value in the low five. 0xA5 is
  // 101 00101, code 5 with value 5, which is ten samples of 5 by default.
  std::string codes;
};

std::vector<std::uint8_t> Repeat(std::size_t count, std::uint8_t value) {
  return std::vector<std::uint8_t>(count, value);
}

std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> runs) {
  std::vector<std::uint8_t> all;
  for (const auto& run : runs)
    all.insert(all.end(), run.begin(), run.end());
  return all;
}

TEST(VntEncoder, EncodesRunsGreedilyWithTheLongestFittingCode) {
  const EncodeCase cases[] = {
      {"empty", {}, kDefaultRunEntries, ""},
      {"single samples", {0, 31, 7}, kDefaultRunEntries, Bytes({0x00, 0x1F, 0x07})},
      // 12 = 10 + 2; 3; 2; 1.
      {"mixed runs", Join({Repeat(12, 5), Repeat(3, 0), Repeat(2, 31), Repeat(1, 7)}),
       kDefaultRunEntries, Bytes({0xA5, 0x25, 0x40, 0x3F, 0x07})},
      // 256 is the longest code; one more sample needs code 0.
      {"maximum run and one", Repeat(257, 3), kDefaultRunEntries, Bytes({0xE3, 0x03})},
      // 5 = 4 + 1 with the default lengths.
      {"five", Repeat(5, 9), kDefaultRunEntries, Bytes({0x69, 0x09})},
      // Lengths 1, 256, 2, 3, 4, 5, 6, 7: 300 = 256 + 6 * 7 + 2.
      {"unordered table",
       Repeat(300, 2),
       {255, 1, 2, 3, 4, 5, 6},
       Bytes({0x22, 0xE2, 0xE2, 0xE2, 0xE2, 0xE2, 0xE2, 0x42})},
      // Codes 1 and 2 both stand for 2 samples: the lower one is taken.
      {"equal lengths", Repeat(2, 1), {1, 1, 0, 0, 0, 0, 0}, Bytes({0x21})},
  };
  for (const EncodeCase& c : cases) {
    EXPECT_EQ(EncodeSamples(c.samples, c.runEntries), c.codes) << c.name;
  }
}

TEST(VntEncoder, HeaderHoldsEveryFieldAtItsOffset) {
  VntPicture picture = FilledPicture(320, 200);
  picture.text16 = "\x83\x65\x83\x58\x83\x67";  // three Shift-JIS characters
  picture.text8 = "T8";
  picture.writer = "WRITER";
  picture.date = "26/12/20";
  picture.time = "12:00:00";
  picture.runEntries = {10, 20, 30, 40, 50, 60, 70};
  picture.reserved2 = 0x5A;

  const std::string header = VntHeader(picture);
  ASSERT_EQ(header.size(), 128u);
  EXPECT_EQ(header.substr(0, 5), Bytes({'Q', '_', '3', 0, 0}));
  // Six bytes of text and ten spaces: short text is padded with spaces to its field's width, not
  // with zeros.
  EXPECT_EQ(header.substr(5, 16), "\x83\x65\x83\x58\x83\x67          ");
  EXPECT_EQ(header.substr(21, 8), "T8      ");
  EXPECT_EQ(header.substr(29, 8), "WRITER  ");
  EXPECT_EQ(header.substr(37, 16), "26/12/2012:00:00");
  // Width and height are stored high byte first: 0x0140 is 320 and 0x00C8 is 200.
  EXPECT_EQ(header.substr(53, 4), Bytes({0x01, 0x40, 0x00, 0xC8}));
  EXPECT_EQ(header.substr(57, 9), Bytes({0x5A, 10, 20, 30, 40, 50, 60, 70, 0}));
  EXPECT_EQ(header.substr(66), std::string(62, '\0'));

  // Changes the picture only; the header string built above stays three-plane, which is why the
  // reader below still expects planeMode 0.
  picture.grey = true;
  EXPECT_EQ(VntHeader(picture)[65], 1);

  // The library's reader agrees.
  BytesSource source(header);
  vanto::ImageHeader read;
  ASSERT_EQ(vanto::ReadImageHeader(source, read), vanto::HeaderStatus::Ok);
  EXPECT_EQ(read.width, 320);
  EXPECT_EQ(read.height, 200);
  EXPECT_EQ(read.reserved2, 0x5A);
  // The reader's table has eight entries: a leading 0 for code 0, then the seven stored in the
  // file, so a code indexes it directly.
  EXPECT_EQ(read.runTable.entries, (std::array<std::uint8_t, 8>{0, 10, 20, 30, 40, 50, 60, 70}));
  EXPECT_EQ(read.planeMode, 0);
  EXPECT_EQ(std::string(read.writer.data(), 8), "WRITER  ");
}

TEST(VntEncoder, RejectsPicturesItCannotWrite) {
  VntPicture picture = FilledPicture(4, 2);
  // Nine characters for a field of eight.
  picture.writer = "NINE CHRS";
  EXPECT_THROW(VntHeader(picture), std::invalid_argument);

  picture = FilledPicture(4, 2);
  // Leaves green with 7 samples where 4x2 needs 8.
  picture.green.pop_back();
  EXPECT_THROW(EncodeVnt(picture), std::invalid_argument);

  picture = FilledPicture(4, 2);
  // 31 is the largest value five bits can hold; 32 would spill into the code bits and read as code
  // 1 with value 0.
  picture.blue[3] = 32;
  EXPECT_THROW(EncodeVnt(picture), std::invalid_argument);
}

TEST(VntEncoder, RunsCrossRowAndPlaneEnds) {
  // 3x2: red and green all 5 are one run of 12 (10 + 2); blue rows 0 0 0 / 31 31 7.
  VntPicture picture = FilledPicture(3, 2, false, 5);
  picture.blue = {0, 0, 0, 31, 31, 7};
  const std::string file = EncodeVnt(picture);
  // The codes start right after the 128-byte header.
  EXPECT_EQ(file.substr(128), Bytes({0xA5, 0x25, 0x40, 0x3F, 0x07}));

  const Decoded decoded = Decode(file);
  ASSERT_EQ(decoded.planes.size(), 3u);
  EXPECT_EQ(decoded.planes[0], picture.red);
  EXPECT_EQ(decoded.planes[1], picture.green);
  EXPECT_EQ(decoded.planes[2], picture.blue);
  EXPECT_EQ(decoded.bytesRead, file.size());
  EXPECT_EQ(decoded.repeatsDue, 0);
}

// A picture of changing runs from a fixed pseudo-random sequence: runs of 1..300 samples
// of values 0..31, crossing rows and planes at no particular place.
VntPicture Runs(std::uint16_t width, std::uint16_t height, bool grey) {
  // A grey picture keeps its single plane in red, so the total below counts one plane instead of
  // three.
  VntPicture picture = FilledPicture(width, height, grey);
  std::uint32_t state = 12345;
  auto next = [&state] {
    // Unsigned arithmetic wraps at 32 bits by definition, so the fixed seed gives the same picture
    // on every platform. The high half is returned because the low bits of such a generator repeat
    // after short periods.
    state = state * 1103515245u + 12345u;
    return state >> 16;
  };
  std::vector<std::uint8_t> stream;
  const std::size_t total = picture.red.size() * (grey ? 1 : 3);
  while (stream.size() < total) {
    const std::uint8_t value = next() % 32;
    const std::size_t length = 1 + next() % 300;
    // The second condition cuts the last run short, so the stream ends at exactly the total.
    for (std::size_t i = 0; i < length && stream.size() < total; ++i)
      stream.push_back(value);
  }
  const std::size_t planeSize = picture.red.size();
  // Slices the one stream into consecutive planes, so a run can begin in red and finish in green.
  auto plane = [&](std::size_t p) {
    const auto start = stream.begin() + static_cast<std::ptrdiff_t>(p * planeSize);
    return std::vector<std::uint8_t>(start, start + static_cast<std::ptrdiff_t>(planeSize));
  };
  picture.red = plane(0);
  if (!grey) {
    picture.green = plane(1);
    picture.blue = plane(2);
  }
  return picture;
}

TEST(VntEncoder, RoundTripsThroughTheLibraryDecoder) {
  struct Case {
    const char* name;
    VntPicture picture;
    std::size_t codeBytes;  // 0: not worked out by hand
  };
  VntPicture unordered = Runs(97, 13, false);
  // Lengths 256, 1, 8, 2, 101, 4 and 32: out of order, and with code 2 repeating code 0's single
  // sample.
  unordered.runEntries = {255, 0, 7, 1, 100, 3, 31};
  VntPicture noRuns = Runs(40, 25, false);
  // Every code then stands for one sample, so nothing can be shortened.
  noRuns.runEntries = {0, 0, 0, 0, 0, 0, 0};
  Case cases[] = {
      // 3 * 64,000 equal samples are 750 codes of 256.
      {"full planes of one value", FilledPicture(320, 200, false, 17), 750},
      // 3 samples, one code each.
      {"one pixel", FilledPicture(1, 1, false, 31), 1},
      {"one column", Runs(1, 200, false), 0},
      {"changing runs", Runs(320, 200, false), 0},
      {"unordered run table", unordered, 0},
      {"one-sample codes only", noRuns, 0},
      {"grey plane", Runs(64, 40, true), 0},
      // 64,000 = 250 * 256.
      {"grey plane of one value", FilledPicture(320, 200, true, 0), 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = EncodeVnt(c.picture);
    if (c.codeBytes != 0) {
      EXPECT_EQ(file.size(), 128 + c.codeBytes);
    }
    const Decoded decoded = Decode(file);
    EXPECT_EQ(decoded.header.width, c.picture.width);
    EXPECT_EQ(decoded.header.height, c.picture.height);
    EXPECT_EQ(decoded.header.planeMode, c.picture.grey ? 1 : 0);
    ASSERT_EQ(decoded.planes.size(), c.picture.grey ? 1u : 3u);
    EXPECT_EQ(decoded.planes[0], c.picture.red);
    if (!c.picture.grey) {
      EXPECT_EQ(decoded.planes[1], c.picture.green);
      EXPECT_EQ(decoded.planes[2], c.picture.blue);
    }
    EXPECT_EQ(decoded.bytesRead, file.size());
    EXPECT_EQ(decoded.repeatsDue, 0);
  }
}

// The checked-in samples, whatever made them: each decodes to its header's size with
// 5-bit samples, and its last code byte ends the last run exactly at the file's end.
TEST(VntSamples, EveryCheckedInSampleDecodesWhole) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(SourcePath("samples"))) {
    // The comparison is case-sensitive, so a file ending in .vnt is passed over.
    if (entry.path().extension() != ".VNT") continue;
    ++count;
    SCOPED_TRACE(entry.path().filename().string());
    const std::string file = ReadFile(entry.path());
    EXPECT_LT(file.size(), 200u * 1000u);
    const Decoded decoded = Decode(file);
    // Without this, a file that failed to decode would skip the sample loop below as if it had
    // nothing to check.
    ASSERT_FALSE(decoded.planes.empty());
    for (const auto& plane : decoded.planes) {
      for (std::uint8_t sample : plane)
        ASSERT_LE(sample, vanto::kSampleMax);
    }
    EXPECT_EQ(decoded.bytesRead, file.size());
    EXPECT_EQ(decoded.repeatsDue, 0);
  }
  // Guards against an empty folder, where the loop would check nothing and the test would pass.
  EXPECT_GE(count, 4) << "samples/ holds BARS, GREYRAMP, GREY1 and PHOTO at least";
}

}  // namespace
}  // namespace vantotest
