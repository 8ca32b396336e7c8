// Header reading, the run-length decoder and the console output of the shared reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "lib/imagefile/console_report.h"
#include "lib/imagefile/image_file.h"
#include "tests/support/memory_console.h"
#include "tests/support/memory_source.h"

namespace {

using vanto::HeaderStatus;
using vanto::ImageHeader;
using vantotest::MemoryConsole;
using vantotest::MemorySource;

// A 128-byte header with the given size and run table entries 1..7; every byte not
// named is filled with `filler` so that reserved bytes are shown to have no effect.
std::string Header(unsigned width, unsigned height, std::vector<std::uint8_t> runs = {},
                   char filler = '\0') {
  std::string bytes(128, filler);
  bytes.replace(0, 3, "Q_3");
  bytes.replace(29, 8, "Writer  ");
  bytes.replace(37, 8, "90/01/02");
  bytes.replace(45, 8, "12:34:56");
  bytes[53] = static_cast<char>(width >> 8);
  bytes[54] = static_cast<char>(width & 0xFF);
  bytes[55] = static_cast<char>(height >> 8);
  bytes[56] = static_cast<char>(height & 0xFF);
  runs.resize(7, 0);
  for (int i = 0; i < 7; ++i)
    bytes[58 + i] = static_cast<char>(runs[i]);
  return bytes;
}

TEST(ReadImageHeader, ReadsFieldsBigEndianAndStopsAtOffset128) {
  std::string file = Header(0x0140, 0x00C8, {1, 2, 3, 4, 5, 6, 255}, '\x77');
  file[65] = 1;
  file += "\x55";
  MemorySource source(file);
  ImageHeader header;
  ASSERT_EQ(vanto::ReadImageHeader(source, header), HeaderStatus::Ok);
  EXPECT_EQ(header.width, 320);  // bytes 01h 40h, high byte first
  EXPECT_EQ(header.height, 200);
  EXPECT_EQ(std::string(header.writer.data(), 8), "Writer  ");
  EXPECT_EQ(std::string(header.date.data(), 8), "90/01/02");
  EXPECT_EQ(std::string(header.time.data(), 8), "12:34:56");
  EXPECT_EQ(header.reserved2, 0x77);
  EXPECT_EQ(header.planeMode, 1);
  const std::array<std::uint8_t, 8> runs = {0, 1, 2, 3, 4, 5, 6, 255};
  EXPECT_EQ(header.runTable.entries, runs);  // entry 0 is 0 whatever offset 57 holds
  EXPECT_EQ(source.Position(), 128u);
}

TEST(ReadImageHeader, SignatureMustMatchExactly) {
  for (const char* signature : {"q_3", "Q_4", "Q-3", "QQ3", "VNT"}) {
    std::string file = Header(1, 1);
    file.replace(0, 3, signature);
    MemorySource source(file);
    ImageHeader header;
    EXPECT_EQ(vanto::ReadImageHeader(source, header), HeaderStatus::BadSignature) << signature;
    EXPECT_EQ(source.Position(), 3u) << "nothing is read after a wrong signature";
  }
}

// The header's bytes in memory read as the same bytes from a source read.
TEST(ReadImageHeader, FromBytesInMemory) {
  std::string grey = Header(0x0140, 0x00C8, {1, 2, 3, 4, 5, 6, 255}, '\x77');
  grey[65] = 1;
  std::string wrong = Header(3, 4);
  wrong.replace(0, 3, "Q_4");
  for (const std::string& file : {grey, Header(0xFFFF, 1, {7, 0, 0, 0, 0, 0, 9}), wrong}) {
    std::array<std::uint8_t, vanto::kHeaderBytes> bytes{};
    std::copy(file.begin(), file.end(), bytes.begin());
    MemorySource source(file);
    ImageHeader expected, header;
    const HeaderStatus status = vanto::ReadImageHeader(source, expected);
    ASSERT_EQ(vanto::ReadImageHeader(bytes, header), status);
    if (status != HeaderStatus::Ok) continue;
    EXPECT_EQ(header.width, expected.width);
    EXPECT_EQ(header.height, expected.height);
    EXPECT_EQ(header.writer, expected.writer);
    EXPECT_EQ(header.reserved2, expected.reserved2);
    EXPECT_EQ(header.runTable.entries, expected.runTable.entries);
    EXPECT_EQ(header.planeMode, expected.planeMode);
  }
}

TEST(ReadImageSummary, ReadsUpToTheHeightOnly) {
  std::string file = Header(640, 100).substr(0, 57);
  MemorySource source(file);
  ImageHeader header;
  ASSERT_EQ(vanto::ReadImageSummary(source, header), HeaderStatus::Ok);
  EXPECT_EQ(header.width, 640);
  EXPECT_EQ(header.height, 100);
  EXPECT_EQ(source.Position(), 57u);
}

TEST(ReadImageHeader, TruncatedHeaderFailsTheRead) {
  for (std::size_t length : {0u, 2u, 3u, 54u, 57u, 64u, 127u}) {
    MemorySource source(Header(4, 4).substr(0, length));
    ImageHeader header;
    EXPECT_THROW(vanto::ReadImageHeader(source, header), vantotest::SourceEnded) << length;
  }
}

struct RunCase {
  const char* name;
  std::vector<std::uint8_t> runs;  // entries 1..7
  std::string codes;
  std::vector<std::uint8_t> expected;
};

TEST(SampleDecoder, CodeBytesExpandByTheRunTable) {
  const std::vector<RunCase> cases = {
      {"code 0 is one sample", {9, 9, 9, 9, 9, 9, 9}, "\x05\x1F", {5, 31}},
      {"FFh with entry 255 is 256 samples of 31",
       {0, 0, 0, 0, 0, 0, 255},
       "\xFF\x01",
       [] {
         std::vector<std::uint8_t> v(256, 31);
         v.push_back(1);
         return v;
       }()},
      {"20h with entry 0 is one sample of 0", {0, 0, 0, 0, 0, 0, 0}, "\x20\x03", {0, 3}},
      {"code 2 with entry 3 is four samples",
       {1, 3, 0, 0, 0, 0, 0},
       "\x47\x2A",
       {7, 7, 7, 7, 10, 10}},
  };
  for (const RunCase& c : cases) {
    std::string file = c.codes;
    MemorySource source(file);
    vanto::RunTable table;
    for (int i = 0; i < 7; ++i)
      table.entries[i + 1] = c.runs[i];
    vanto::SampleDecoder decoder(table, source);
    std::vector<std::uint8_t> got;
    for (std::size_t i = 0; i < c.expected.size(); ++i)
      got.push_back(decoder.NextSample());
    EXPECT_EQ(got, c.expected) << c.name;
    EXPECT_EQ(source.Position(), c.codes.size()) << c.name;
  }
}

TEST(SampleDecoder, BulkReadEqualsSampleBySample) {
  std::mt19937 random(7);
  std::string codes;
  for (int i = 0; i < 4000; ++i)
    codes += static_cast<char>(random() & 0xFF);
  vanto::RunTable table;
  table.entries = {0, 1, 2, 3, 7, 15, 100, 255};
  MemorySource one(codes), bulk(codes);
  vanto::SampleDecoder single(table, one), batched(table, bulk);
  std::vector<std::uint8_t> expected, got;
  for (int chunk : {1, 7, 320, 1, 999, 33, 4096}) {
    std::vector<std::uint8_t> part(static_cast<std::size_t>(chunk));
    batched.NextSamples(part.data(), part.size());
    got.insert(got.end(), part.begin(), part.end());
    for (int i = 0; i < chunk; ++i)
      expected.push_back(single.NextSample());
  }
  EXPECT_EQ(got, expected);
}

// A 3 x 2 picture (6 samples a plane) coded so that runs cross row and plane ends.
TEST(DecodeSamplePlanes, RunsCarryAcrossRowsAndPlanes) {
  // entries: code 1 -> 2 samples, code 2 -> 5 samples, code 3 -> 8 samples
  std::string codes = "\x41\x22\x63\x24\x05";  // 1 x5, 2 x2, 3 x8, 4 x2, 5
  // red: 1 1 1 1 1 2, green: 2 3 3 3 3 3, blue: 3 3 3 4 4 5
  MemorySource source(codes);
  vanto::RunTable table;
  table.entries = {0, 1, 4, 7, 0, 0, 0, 0};
  vanto::SampleDecoder decoder(table, source);
  std::vector<std::uint8_t> block(3 * vanto::kPlaneSamples, 0xEE);
  vanto::DecodeSamplePlanes(decoder, 3, 2, vanto::SamplePlanes::InBlock(block.data()));
  const std::uint8_t* red = block.data();
  const std::uint8_t* green = red + vanto::kPlaneSamples;
  const std::uint8_t* blue = green + vanto::kPlaneSamples;
  EXPECT_EQ(std::vector<std::uint8_t>(red, red + 6), (std::vector<std::uint8_t>{1, 1, 1, 1, 1, 2}));
  EXPECT_EQ(std::vector<std::uint8_t>(green, green + 6),
            (std::vector<std::uint8_t>{2, 3, 3, 3, 3, 3}));
  EXPECT_EQ(std::vector<std::uint8_t>(blue, blue + 6),
            (std::vector<std::uint8_t>{3, 3, 3, 4, 4, 5}));
  EXPECT_EQ(red[6], 0xEE) << "nothing beyond the picture is written";
  EXPECT_EQ(source.Position(), codes.size());
}

TEST(DecodeSamplePlanes, ProgressLettersEveryFifthRow) {
  struct Case {
    std::uint16_t height;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {4, "...End\n...End\n...End\n"},
      {7, "R...End\nG...End\nB...End\n"},
      {200, std::string(40, 'R') + "...End\n" + std::string(40, 'G') + "...End\n" +
                std::string(40, 'B') + "...End\n"},
  };
  for (const Case& c : cases) {
    // One code byte of 256 samples after another: enough for 3 x 2 x 200.
    MemorySource source(std::string(8, '\xE0'));
    vanto::RunTable table;
    table.entries[7] = 255;
    vanto::SampleDecoder decoder(table, source);
    std::vector<std::uint8_t> block(3 * vanto::kPlaneSamples);
    MemoryConsole console;
    vanto::DecodeSamplePlanesOnConsole(decoder, 2, c.height,
                                       vanto::SamplePlanes::InBlock(block.data()), console.Get());
    EXPECT_EQ(console.Output(), c.expected) << c.height << " rows";
  }
}

// The report comes from the decoding itself: each event after the rows it counts, so a
// reader that fails part-way has reported only what was decoded.
TEST(DecodeSamplePlanes, ReportsFifthRowsAndPlaneEndsInOrder) {
  struct Recorder final : vanto::DecodeProgress {
    void FifthRowDone(int plane) override { events += "RGB"[plane]; }
    void PlaneDone(int plane) override { events += std::to_string(plane) + ";"; }
    std::string events;
  };
  // 1 x 11: samples 0..10 of each plane, one code byte a sample; the source ends after
  // 11 + 11 + 7 samples, inside the tenth row of blue.
  std::string codes(29, '\x00');
  MemorySource source(codes);
  vanto::RunTable table;
  vanto::SampleDecoder decoder(table, source);
  std::vector<std::uint8_t> block(3 * vanto::kPlaneSamples);
  Recorder recorder;
  EXPECT_THROW(vanto::DecodeSamplePlanes(decoder, 1, 11, vanto::SamplePlanes::InBlock(block.data()),
                                         recorder),
               vantotest::SourceEnded);
  EXPECT_EQ(recorder.events, "RR0;GG1;B");
}

TEST(DecodeSamplePlanes, FullPictureFillsEveryPlaneByte) {
  // 320 x 200 x 3 samples = 750 runs of 256: sample values 0..29 cycling by run.
  std::string codes;
  for (int run = 0; run < 750; ++run)
    codes += static_cast<char>(0xE0 | (run % 30));
  MemorySource source(codes);
  vanto::RunTable table;
  table.entries[7] = 255;
  vanto::SampleDecoder decoder(table, source);
  std::vector<std::uint8_t> block(3 * vanto::kPlaneSamples, 0xEE);
  vanto::DecodeSamplePlanes(decoder, 320, 200, vanto::SamplePlanes::InBlock(block.data()));
  for (std::size_t i = 0; i < block.size(); ++i) {
    ASSERT_EQ(block[i], (i / 256) % 30) << "at " << i;
  }
  EXPECT_EQ(source.Position(), codes.size());
}

TEST(DecodeSamplePlanes, EndOfFileInsideTheSamplesFailsTheRead) {
  MemorySource source("\x01\x02\x03");
  vanto::RunTable table;
  vanto::SampleDecoder decoder(table, source);
  std::vector<std::uint8_t> block(3 * vanto::kPlaneSamples);
  EXPECT_THROW(vanto::DecodeSamplePlanes(decoder, 2, 1, vanto::SamplePlanes::InBlock(block.data())),
               vantotest::SourceEnded);
}

TEST(FitsSamplePlanes, BoundsOfThePlanes) {
  EXPECT_TRUE(vanto::FitsSamplePlanes(320, 200));
  EXPECT_TRUE(vanto::FitsSamplePlanes(640, 100));
  EXPECT_TRUE(vanto::FitsSamplePlanes(1, 1));
  EXPECT_FALSE(vanto::FitsSamplePlanes(0, 10));
  EXPECT_FALSE(vanto::FitsSamplePlanes(10, 0));
  EXPECT_FALSE(vanto::FitsSamplePlanes(321, 200));
  EXPECT_FALSE(vanto::FitsSamplePlanes(65535, 65535));
}

TEST(ShowHeaderReport, ReportsFieldsAndWaitsForOneLine) {
  std::string file = Header(320, 200);
  file.replace(29, 8, "\x83\x65\x83\x58\x83\x67  ");  // Shift-JIS katakana, then two spaces
  MemorySource source(file);
  ImageHeader header;
  ASSERT_EQ(vanto::ReadImageHeader(source, header), HeaderStatus::Ok);
  MemoryConsole console("\nnot read\n");
  vanto::ShowHeaderReport(header, console.Get());
  EXPECT_EQ(console.Output(),
            "Produced by \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88  \n"
            "Maked Date 90/01/02\n"
            "Maked Time 12:34:56\n"
            "Data Area (0,0)-(320,200)\n"
            "Push [RETURN] \n");
  EXPECT_EQ(console.Get().ReadLine(), "not read") << "exactly one line is consumed";
}

}  // namespace
