// The test-only writer of VANTO 3 image files.
#include "tests/support/vnt_encoder.h"

#include <stdexcept>

#include "lib/imagefile/image_file.h"

namespace vantotest {
namespace {

// Replaces exactly `size` bytes with the text and its space padding, so the header keeps its
// length and the later offsets stay valid. "VANTO" in an 8-byte field is followed by three spaces;
// an empty text gives a field of spaces.
void PutText(std::string& header, std::size_t offset, std::size_t size, const std::string& text,
             const char* field) {
  // Checked before the padding is computed: that subtraction is unsigned and would wrap to a huge
  // count for a text that is too long.
  if (text.size() > size) {
    throw std::invalid_argument(std::string("VNT ") + field + " text longer than " +
                                std::to_string(size) + " bytes");
  }
  header.replace(offset, size, text + std::string(size - text.size(), ' '));
}

// High byte first: 320 is 0x0140 and is stored as 0x01, 0x40.
void PutBigEndian16(std::string& header, std::size_t offset, std::uint16_t value) {
  header[offset] = static_cast<char>(value >> 8);
  header[offset + 1] = static_cast<char>(value & 0xFF);
}

}  // namespace

VntPicture FilledPicture(std::uint16_t width, std::uint16_t height, bool grey, std::uint8_t value) {
  VntPicture picture;
  picture.width = width;
  picture.height = height;
  picture.grey = grey;
  // Widened before multiplying, since two 16-bit values are promoted to int, which 65535 * 65535
  // overflows.
  const std::size_t size = std::size_t{width} * height;
  picture.red.assign(size, value);
  if (!grey) {
    picture.green.assign(size, value);
    picture.blue.assign(size, value);
  }
  return picture;
}

std::string VntHeader(const VntPicture& picture) {
  namespace offset = vanto::HeaderOffset;
  std::string header(vanto::kHeaderBytes, '\0');
  header.replace(offset::Signature, vanto::kSignature.size(), vanto::kSignature.data(),
                 vanto::kSignature.size());
  PutText(header, offset::Text16, 16, picture.text16, "text16");
  PutText(header, offset::Text8, 8, picture.text8, "text8");
  PutText(header, offset::Writer, 8, picture.writer, "writer");
  PutText(header, offset::Date, 8, picture.date, "date");
  PutText(header, offset::Time, 8, picture.time, "time");
  PutBigEndian16(header, offset::Width, picture.width);
  PutBigEndian16(header, offset::Height, picture.height);
  header[offset::Reserved2] = static_cast<char>(picture.reserved2);
  for (std::size_t i = 0; i < picture.runEntries.size(); ++i) {
    header[offset::RunTable + i] = static_cast<char>(picture.runEntries[i]);
  }
  header[offset::PlaneMode] = picture.grey ? 1 : 0;
  return header;
}

std::vector<std::uint8_t> SampleStream(const VntPicture& picture) {
  const std::size_t planeSize = std::size_t{picture.width} * picture.height;
  std::vector<const std::vector<std::uint8_t>*> planes = {&picture.red};
  if (!picture.grey) planes = {&picture.red, &picture.green, &picture.blue};
  std::vector<std::uint8_t> stream;
  stream.reserve(planeSize * planes.size());
  for (const std::vector<std::uint8_t>* plane : planes) {
    if (plane->size() != planeSize) {
      throw std::invalid_argument("VNT plane of " + std::to_string(plane->size()) +
                                  " samples, not " + std::to_string(planeSize));
    }
    stream.insert(stream.end(), plane->begin(), plane->end());
  }
  return stream;
}

std::string EncodeSamples(std::span<const std::uint8_t> samples, const RunEntries& runEntries) {
  // Code 0 stands for one sample, so some code fits while anything is left of a run, and the inner
  // loop ends. The lengths are int because entry 255 means 256 samples, which a byte cannot hold.
  // The default entries give 1, 2, 3, 4, 6, 10, 18 and 256.
  std::array<int, 8> length = {1};
  for (std::size_t k = 1; k < length.size(); ++k)
    length[k] = runEntries[k - 1] + 1;

  std::string codes;
  std::size_t i = 0;
  while (i < samples.size()) {
    const std::uint8_t value = samples[i];
    // The value takes the low five bits of the code byte; a larger one would change the code
    // number in the top three.
    if (value > vanto::kSampleMax) {
      throw std::invalid_argument("VNT sample " + std::to_string(value) + " above 31");
    }
    std::size_t end = i + 1;
    // The stream has no row or plane marks, so a run goes on across both.
    while (end < samples.size() && samples[end] == value)
      ++end;
    std::size_t left = end - i;
    // With the default lengths, 20 samples of value 31 are split into 18 and 2: codes 6 and 1,
    // bytes 0xDF and 0x3F.
    while (left > 0) {
      std::size_t best = 0;
      for (std::size_t k = 1; k < length.size(); ++k) {
        if (static_cast<std::size_t>(length[k]) <= left && length[k] > length[best]) best = k;
      }
      codes.push_back(static_cast<char>(best << 5 | value));
      left -= static_cast<std::size_t>(length[best]);
    }
    i = end;
  }
  return codes;
}

std::string EncodeVnt(const VntPicture& picture) {
  const std::vector<std::uint8_t> stream = SampleStream(picture);
  return VntHeader(picture) + EncodeSamples(stream, picture.runEntries);
}

}  // namespace vantotest
