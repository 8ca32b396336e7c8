// The whole-picture decoder that vnt2png and the image loader plug-ins share: pieces of any
// size, refusals by where a file ends, limits checked before allocating, widened samples
// and the header texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/imagefile/picture.h"
#include "tests/support/vnt_encoder.h"

namespace {

using vanto::PictureDecoder;
using vanto::Refusal;
using vantotest::VntPicture;

// A picture whose samples cycle through all 32 values at different rates per plane, with
// long runs that cross row and plane ends (the run table's longest run is 256 samples).
VntPicture MixedPicture(std::uint16_t width, std::uint16_t height, bool grey) {
  // Every sample is overwritten below, apart from green and blue in a grey picture, whose decoder
  // reads one plane only.
  VntPicture picture = vantotest::FilledPicture(width, height, grey);
  for (std::size_t i = 0; i < picture.red.size(); ++i) {
    const std::size_t row = i / width;
    // Three whole rows of 31 make a run that goes on over two row ends (111 samples at width 37).
    // After them each value lasts five samples.
    picture.red[i] = static_cast<std::uint8_t>(row < 3 ? 31 : (i / 5) % 32);
    if (!grey) {
      // The last two rows of green are 0 and blue also begins with 0, so the run of zeros goes one
      // sample past the plane end. The subtraction is unsigned: at height 1 it wraps to a huge
      // number and no row gets the zeros.
      picture.green[i] = static_cast<std::uint8_t>(row >= height - 2u ? 0 : (i / 3) % 32);
      // 7 is odd, so the steps visit all 32 values before repeating, and no two neighbours are
      // equal: runs of one sample.
      picture.blue[i] = static_cast<std::uint8_t>((i * 7) % 32);
    }
  }
  return picture;
}

// The pointer is good only while `file` lives and is not changed.
const std::uint8_t* Bytes(const std::string& file) {
  return reinterpret_cast<const std::uint8_t*>(file.data());
}

// Feeds `file` in pieces of `piece` bytes and then ends it.
bool DecodeInPieces(PictureDecoder& decoder, const std::string& file, std::size_t piece) {
  // Stops at the first refused piece without calling Finish, so the refusal a test reads is the
  // one Feed gave. An empty file gets no Feed at all, only Finish. `piece` must not be 0, or `at`
  // would never advance.
  for (std::size_t at = 0; at < file.size(); at += piece) {
    // The last piece is whatever is left: 10 bytes in pieces of 4 go in as 4, 4 and 2.
    if (!decoder.Feed(Bytes(file) + at, std::min(piece, file.size() - at))) return false;
  }
  return decoder.Finish();
}

// Copies a plane into a vector so that EXPECT_EQ can compare it with the encoder's samples.
std::vector<std::uint8_t> Samples(const vanto::SamplePlane& plane) {
  return {plane.begin(), plane.end()};
}

TEST(PictureDecoder, EveryPieceSizeGivesThePicturesSamples) {
  for (const bool grey : {false, true}) {
    const VntPicture made = MixedPicture(37, 11, grey);
    // With pieces of one byte, each trailing byte arrives in a Feed of its own after the last
    // sample, and those calls must still return true.
    const std::string file = vantotest::EncodeVnt(made) + "trailing bytes are not read";
    // The header is 128 bytes, so 127, 128 and 129 end the first piece one byte before its end,
    // exactly on it, and with one code byte behind it. The last size gives the whole file at once.
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{127},
          std::size_t{128}, std::size_t{129}, std::size_t{300}, file.size()}) {
      SCOPED_TRACE("grey " + std::to_string(grey) + ", pieces of " + std::to_string(piece));
      PictureDecoder decoder;
      ASSERT_TRUE(DecodeInPieces(decoder, file, piece)) << decoder.RefusalText();
      const vanto::Picture& picture = decoder.picture();
      EXPECT_EQ(picture.width, 37);
      EXPECT_EQ(picture.height, 11);
      EXPECT_EQ(picture.grey, grey);
      ASSERT_EQ(picture.planes.size(), grey ? 1u : 3u);
      EXPECT_EQ(Samples(picture.planes[0]), made.red);
      if (!grey) {
        EXPECT_EQ(Samples(picture.planes[1]), made.green);
        EXPECT_EQ(Samples(picture.planes[2]), made.blue);
      }
    }
  }
}

// Cut after every length: where it ends decides the refusal, and nothing is ever complete.
TEST(PictureDecoder, AFileCutAnywhereIsRefusedForWhereItEnds) {
  // Small enough to try every cut: 9 x 4 is 36 samples a plane, 108 in all.
  const VntPicture made = MixedPicture(9, 4, false);
  const std::string file = vantotest::EncodeVnt(made);
  // Samples the first code bytes stand for, from the run table's rule: code k is
  // entry k + 1 samples, code 0 one sample.
  const auto samplesOf = [&](std::size_t codeBytes) {
    std::size_t samples = 0;
    for (std::size_t i = 0; i < codeBytes; ++i) {
      // The run code is the top three bits of a code byte. The cast comes before the shift because
      // char may be signed, and a byte from 0x80 up would otherwise give a negative code.
      const int code = static_cast<std::uint8_t>(file[128 + i]) >> 5;
      samples += code == 0 ? 1 : vantotest::kDefaultRunEntries[code - 1] + 1u;
    }
    return samples;
  };
  // Stops one short of the whole file, which would decode.
  for (std::size_t length = 0; length < file.size(); ++length) {
    SCOPED_TRACE("cut at " + std::to_string(length));
    PictureDecoder decoder;
    // Pieces of 5 put some cuts on the end of a piece and others inside one.
    EXPECT_FALSE(DecodeInPieces(decoder, file.substr(0, length), 5));
    EXPECT_FALSE(decoder.Complete());
    if (length < 3) {
      EXPECT_EQ(decoder.refusal(), Refusal::ShorterThanSignature);
    } else if (length < 128) {
      EXPECT_EQ(decoder.refusal(), Refusal::HeaderTruncated);
    } else {
      EXPECT_EQ(decoder.refusal(), Refusal::SamplesTruncated);
      // The plane of the first sample missing.
      const std::size_t plane = samplesOf(length - 128) / 36;
      EXPECT_EQ(decoder.SamplesDecoded(), samplesOf(length - 128));
      EXPECT_EQ(decoder.PlaneReached(), plane);
      const char* names[] = {"red", "green", "blue"};
      EXPECT_EQ(decoder.RefusalText(),
                std::string("truncated: the file ends in the ") + names[plane] + " plane");
    }
    EXPECT_TRUE(decoder.picture().planes.empty()) << "a refused picture keeps no planes";
  }
  // Checks the helper itself, since the expectations above rest on its count.
  EXPECT_EQ(samplesOf(file.size() - 128), 3u * 36) << "the whole file holds every sample";
}

TEST(PictureDecoder, SignatureIsRefusedAsSoonAsItsThreeBytesArrive) {
  // The first three differ from Q_3 in one character each, so each position is seen to be
  // compared.
  for (const char* start : {"q_3", "Q_4", "Q-3", "PNG"}) {
    PictureDecoder decoder;
    EXPECT_FALSE(decoder.Feed(reinterpret_cast<const std::uint8_t*>(start), 3)) << start;
    EXPECT_EQ(decoder.refusal(), Refusal::NotVanto);
    EXPECT_EQ(decoder.RefusalText(), "not a VANTO 3 picture (it does not begin with Q_3)");
    // A refusal is final: ending the file afterwards does not turn it into success.
    EXPECT_FALSE(decoder.Finish());
  }
}

struct SizeCase {
  std::uint16_t width, height;
  std::uint64_t fileBytes;  // 0: not known
  Refusal refusal;
  const char* text;
};

TEST(PictureDecoder, SizesAreCheckedBeforeAllocating) {
  // 16384 x 16384 is exactly the limit, 268435456, and one more column is over it. 65535 x 65535
  // is 4294836225, more than a signed 32-bit product can hold. For 16 x 16, 128 header bytes and 3
  // code bytes make 131, so 130 is the longest length refused.
  const SizeCase cases[] = {
      {0, 5, 0, Refusal::NoPixels, "picture size 0 x 5 has no pixels"},
      {7, 0, 0, Refusal::NoPixels, "picture size 7 x 0 has no pixels"},
      {16384, 16384, 0, Refusal::None, ""},
      {65535, 4096, 0, Refusal::None, ""},  // 268,431,360 pixels: the count is the limit
      {16385, 16384, 0, Refusal::TooLarge,
       "picture size 16385 x 16384 is too large: at most 268435456 pixels"},
      {65535, 65535, 0, Refusal::TooLarge,
       "picture size 65535 x 65535 is too large: at most 268435456 pixels"},
      // 3 * 256 samples need at least 3 code bytes of the longest run (256) behind the header.
      {16, 16, 130, Refusal::TooShortForSamples,
       "truncated: 130 bytes cannot hold the samples of a 16 x 16 picture"},
      {16, 16, 131, Refusal::None, ""},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    // The size is written over a 1 x 1 picture, so the header can claim millions of pixels without
    // the test building their samples.
    VntPicture made = vantotest::FilledPicture(1, 1);
    made.width = c.width;
    made.height = c.height;
    const std::string header = vantotest::VntHeader(made);
    PictureDecoder decoder;
    // Without this call the decoder has no file length to hold against the size.
    if (c.fileBytes != 0) decoder.SetFileBytes(c.fileBytes);
    EXPECT_EQ(decoder.Feed(Bytes(header), header.size()), c.refusal == Refusal::None);
    EXPECT_EQ(decoder.refusal(), c.refusal);
    EXPECT_EQ(decoder.RefusalText(), c.text);
    // Accepted: the planes are there, the samples are not, and the file ends short.
    EXPECT_EQ(decoder.HeaderReady(), c.refusal == Refusal::None);
    if (c.refusal == Refusal::None) {
      EXPECT_FALSE(decoder.Finish());
      EXPECT_EQ(decoder.RefusalText(), "truncated: the file ends in the red plane");
    }
  }
}

TEST(PictureDecoder, LimitsAndThreePlanesAsTheDosProgramsRead) {
  VntPicture grey = vantotest::FilledPicture(20, 10, true, 9);
  const std::string file = vantotest::EncodeVnt(grey);
  // The file holds one plane of 200 samples. Asked for three planes, the decoder fills red with it
  // and then finds nothing for green.
  PictureDecoder three(vanto::PlaneLayout::ThreePlanes, {640, 400, 64000});
  EXPECT_FALSE(DecodeInPieces(three, file, file.size()));
  EXPECT_EQ(three.RefusalText(), "truncated: the file ends in the green plane");

  // One column over the limit of 640, in a picture of a single row.
  const VntPicture wide = vantotest::FilledPicture(641, 1);
  PictureDecoder limited(vanto::PlaneLayout::ThreePlanes, {640, 400, 64000});
  EXPECT_FALSE(DecodeInPieces(limited, vantotest::EncodeVnt(wide), 50));
  EXPECT_EQ(limited.refusal(), Refusal::TooLarge);
}

// The hook before the planes sees an accepted header's size and plane count with nothing
// allocated yet, and is not called for a header that is refused.
TEST(PictureDecoder, BeforePlanesComesOnceBetweenTheHeaderAndThePlanes) {
  struct Case {
    std::uint16_t width, height;
    bool grey;
    vanto::PlaneLayout layout;
    std::uint64_t fileBytes;  // 0: not known
    int calls;
    // What the hook should find in `grey`. It is not looked at when `calls` is 0.
    bool greySeen;
  };
  // The first two cases are the same grey header: with ThreePlanes the picture is reported as not
  // grey.
  const Case cases[] = {
      {20, 10, true, vanto::PlaneLayout::ByPlaneMode, 0, 1, true},
      {20, 10, true, vanto::PlaneLayout::ThreePlanes, 0, 1, false},
      {7, 3, false, vanto::PlaneLayout::ByPlaneMode, 0, 1, false},
      {16385, 16384, false, vanto::PlaneLayout::ByPlaneMode, 0, 0, false},
      {16, 16, false, vanto::PlaneLayout::ByPlaneMode, 130, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    VntPicture made = vantotest::FilledPicture(1, 1, c.grey);
    made.width = c.width;
    made.height = c.height;
    const std::string header = vantotest::VntHeader(made);
    PictureDecoder decoder(c.layout);
    if (c.fileBytes != 0) decoder.SetFileBytes(c.fileBytes);
    int calls = 0;
    // The hook runs inside Feed below, so the locals it refers to are still alive.
    decoder.SetBeforePlanes([&](const vanto::Picture& picture) {
      ++calls;
      EXPECT_EQ(picture.width, c.width);
      EXPECT_EQ(picture.height, c.height);
      EXPECT_EQ(picture.grey, c.greySeen);
      EXPECT_TRUE(picture.planes.empty());
      // HeaderReady turns true only after the hook has returned and the planes exist.
      EXPECT_FALSE(decoder.HeaderReady());
    });
    // The result is not checked, because the last two headers are refused.
    decoder.Feed(Bytes(header), header.size());
    // The checks inside the hook run only if it is called, so the count has to be checked here.
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(decoder.HeaderReady(), c.calls == 1);
  }
}

// Every 5-bit value against the rule v * 8 + v div 4, grey given to all three channels.
TEST(PictureDecoder, RowsWidenEverySample) {
  std::vector<std::uint8_t> values(32);
  for (int v = 0; v < 32; ++v)
    values[v] = static_cast<std::uint8_t>(v);
  VntPicture colour = vantotest::FilledPicture(32, 1);
  colour.red = values;
  // Green runs backwards and blue stays at 5, so channels written in the wrong order would show.
  colour.green.assign(values.rbegin(), values.rend());
  colour.blue.assign(32, 5);
  VntPicture grey = vantotest::FilledPicture(32, 1, true);
  grey.red = values;
  for (const VntPicture& made : {colour, grey}) {
    const std::string file = vantotest::EncodeVnt(made);
    PictureDecoder decoder;
    ASSERT_TRUE(DecodeInPieces(decoder, file, file.size()));
    std::vector<std::uint8_t> rgb(32 * 3), one(32);
    vanto::ExpandRow(decoder.picture(), 0, rgb.data(), false);
    for (int v = 0; v < 32; ++v) {
      // 5 becomes 40 + 1 = 41, the blue expected below, and 31 becomes 248 + 7 = 255.
      const int wide = v * 8 + v / 4;
      EXPECT_EQ(rgb[v * 3], wide);
      EXPECT_EQ(rgb[v * 3 + 1], made.grey ? wide : (31 - v) * 8 + (31 - v) / 4);
      EXPECT_EQ(rgb[v * 3 + 2], made.grey ? wide : 41);
    }
    if (made.grey) {
      // With true, a row takes one byte per pixel instead of three.
      vanto::ExpandRow(decoder.picture(), 0, one.data(), true);
      for (int v = 0; v < 32; ++v)
        EXPECT_EQ(one[v], v * 8 + v / 4);
    }
  }
  EXPECT_EQ(vanto::ExpandSample(31), 255);
  EXPECT_EQ(vanto::ExpandSample(0), 0);
}

TEST(PictureDecoder, HeaderTextsInUtf8WithoutPadding) {
  VntPicture made = vantotest::FilledPicture(1, 1);
  made.text16 = "\x83\x65\x83\x58\x83\x67 pic";  // テスト in Shift-JIS
  // The tab is expected back as a space.
  made.writer = "ME\tYOU";
  made.date = "90/01/02";
  made.time = "";
  const std::string file = vantotest::EncodeVnt(made);
  PictureDecoder decoder;
  // One byte at a time, so the header has to be put together from 128 calls.
  ASSERT_TRUE(DecodeInPieces(decoder, file, 1));
  const vanto::PictureTexts texts = vanto::TextsOf(decoder.picture().header);
  EXPECT_EQ(texts.title, "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88 pic");
  EXPECT_EQ(texts.author, "ME YOU");
  EXPECT_EQ(texts.date, "90/01/02");
  EXPECT_EQ(texts.time, "");
  // With an empty time the date stands alone, with no separator behind it.
  EXPECT_EQ(texts.CreationTime(), "90/01/02");
}

}  // namespace
