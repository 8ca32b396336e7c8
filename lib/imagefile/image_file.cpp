// Reading VANTO 3 image files.
#include "imagefile/image_file.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string_view>

#include "console/console.h"

namespace vanto {
namespace {

template <std::size_t N>
void ReadBytes(ByteSource& source, std::array<char, N>& field) {
  for (char& c : field) c = static_cast<char>(source.NextByte());
}

template <std::size_t N>
void ReadBytes(ByteSource& source, std::array<std::uint8_t, N>& field) {
  for (std::uint8_t& c : field) c = source.NextByte();
}

std::uint16_t ReadBigEndian16(ByteSource& source) {
  const std::uint16_t high = source.NextByte();
  const std::uint16_t low = source.NextByte();
  return static_cast<std::uint16_t>(high << 8 | low);
}

// Offsets 0..56 of the header, common to the full read and the summary.
HeaderStatus ReadLeadingFields(ByteSource& source, ImageHeader& header) {
  ReadBytes(source, header.signature);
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

template <std::size_t N>
std::string_view Text(const std::array<char, N>& field) {
  return std::string_view(field.data(), N);
}

}  // namespace

HeaderStatus ReadImageHeader(ByteSource& source, ImageHeader& header) {
  if (ReadLeadingFields(source, header) == HeaderStatus::BadSignature) {
    return HeaderStatus::BadSignature;
  }
  header.reserved2 = source.NextByte();
  header.runTable.entries[0] = 0;
  for (std::size_t code = 1; code < header.runTable.entries.size(); ++code) {
    header.runTable.entries[code] = source.NextByte();
  }
  header.planeMode = source.NextByte();
  for (std::size_t offset = HeaderOffset::Reserved3; offset < kHeaderBytes; ++offset) {
    source.NextByte();
  }
  return HeaderStatus::Ok;
}

HeaderStatus ReadImageSummary(ByteSource& source, ImageHeader& header) {
  return ReadLeadingFields(source, header);
}

void SampleDecoder::NextSamples(std::uint8_t* out, std::size_t count) {
  while (count > 0) {
    if (repeatsDue > 0) {
      // The run in progress covers as much of the request as it still owes.
      const std::size_t take = std::min<std::size_t>(count, static_cast<std::size_t>(repeatsDue));
      std::memset(out, currentValue, take);
      out += take;
      count -= take;
      repeatsDue = static_cast<std::int16_t>(repeatsDue - take);
      continue;
    }
    *out++ = NextSample();
    --count;
  }
}

bool FitsSamplePlanes(std::uint16_t width, std::uint16_t height) {
  return width >= 1 && height >= 1 && std::uint32_t{width} * height <= kPlaneSamples;
}

void DecodeSamplePlanes(SampleDecoder& decoder, std::uint16_t width, std::uint16_t height,
                        const SamplePlanes& planes, pc98::Console& console) {
  assert(FitsSamplePlanes(width, height));
  static constexpr char kPlaneLetter[3] = {'R', 'G', 'B'};
  for (int p = 0; p < 3; ++p) {
    std::uint8_t* row = planes.plane[p];
    for (int y = 1; y <= height; ++y) {
      decoder.NextSamples(row, width);
      row += width;
      if (y % 5 == 0) console.WriteChar(kPlaneLetter[p]);
    }
    console.WriteLine("...End");
  }
  console.ClearScreen();
}

void ShowHeaderReport(const ImageHeader& header, pc98::Console& console) {
  console.ClearScreen();
  console.Write("Produced by ");
  console.WriteShiftJis(Text(header.writer));
  console.WriteLine();
  console.Write("Maked Date ");
  console.WriteShiftJis(Text(header.date));
  console.WriteLine();
  console.Write("Maked Time ");
  console.WriteShiftJis(Text(header.time));
  console.WriteLine();
  console.Write("Data Area (0,0)-(");
  console.WriteNumber(header.width);
  console.Write(",");
  console.WriteNumber(header.height);
  console.WriteLine(")");
  console.WriteLine("Push [RETURN] ");
  console.ReadLine();
  console.ClearScreen();
}

}  // namespace vanto
