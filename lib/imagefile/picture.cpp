// Decoding whole pictures from bytes handed over in pieces.
#include "lib/imagefile/picture.h"

#include <algorithm>
#include <cassert>
#include <new>

#include "platform/console/shift_jis.h"

namespace vanto {
namespace {

std::string SizeText(const Picture& picture) {
  return std::to_string(picture.width) + " x " + std::to_string(picture.height);
}

const char* PlaneName(bool grey, std::size_t plane) {
  static constexpr const char* kNames[3] = {"red", "green", "blue"};
  // PlaneReached gives 3 once every sample is stored, hence the clamp to the last name.
  return grey ? "grey" : kNames[std::min<std::size_t>(plane, 2)];
}

template <std::size_t N>
std::string Field(const std::array<char, N>& field) {
  return FieldText(field.data(), N);
}

}  // namespace

bool SamplePlane::Allocate(std::size_t size) {
  // The nothrow form gives a null pointer instead of an exception, and the missing parentheses
  // after the array leave the samples uninitialised. They must not be read before the decoder has
  // stored them.
  samples_.reset(new (std::nothrow) std::uint8_t[size]);
  size_ = samples_ ? size : 0;
  return samples_ != nullptr;
}

std::uint64_t SmallestFileBytes(const ImageHeader& header, std::size_t planeCount) {
  const auto& entries = header.runTable.entries;
  // Entry 0 counts too, so the longest run is at least 1 and the division below never has a zero
  // divisor.
  const std::uint64_t longestRun =
      std::uint64_t{*std::max_element(entries.begin(), entries.end())} + 1;
  const std::uint64_t samples = planeCount * (std::uint64_t{header.width} * header.height);
  // Rounds up, since a part of a run still costs a whole code byte: 100 samples with runs of at
  // most 7 need 15 bytes, so the file has at least 143.
  return kHeaderBytes + (samples + longestRun - 1) / longestRun;
}

PictureDecoder::PictureDecoder(PlaneLayout layout, PictureLimits limits)
    : layout_(layout), limits_(limits) {}

std::uint8_t PictureDecoder::PieceSource::NextByte() {
  // DecodeSamples asks for no more samples than the bytes left can give, so this never
  // runs dry; if it did, a 0 (one sample of 0) keeps every read inside the piece.
  assert(left > 0);
  if (left == 0) return 0;
  --left;
  return *next++;
}

bool PictureDecoder::Refuse(Refusal refusal) {
  refusal_ = refusal;
  // Frees the planes but keeps the header, size and decoded_, from which RefusalText builds its
  // message. The result is always false, so callers can return it directly.
  picture_.planes.clear();
  sampleDecoder_.reset();
  return false;
}

// Pieces may split the file anywhere. After a first piece of 100 bytes, a second of 100 gives 28
// to the header and its other 72 to the samples.
bool PictureDecoder::Feed(const std::uint8_t* data, std::size_t size) {
  if (refusal_ != Refusal::None) return false;
  if (headerFill_ < kHeaderBytes) {
    const std::size_t take = std::min(size, kHeaderBytes - headerFill_);
    std::copy_n(data, take, headerBytes_ + headerFill_);
    headerFill_ += take;
    data += take;
    size -= take;
    // Tested as soon as three bytes are there, so a foreign file is refused without waiting for a
    // full header.
    if (headerFill_ >= kSignature.size() &&
        !std::equal(kSignature.begin(), kSignature.end(), headerBytes_,
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })) {
      return Refuse(Refusal::NotVanto);
    }
    if (headerFill_ < kHeaderBytes) return true;
    if (!AcceptHeader()) return false;
  }
  piece_.next = data;
  piece_.left = size;
  DecodeSamples();
  // The caller's bytes are only borrowed for this call. piece_ is emptied in place because the
  // sample decoder holds a reference to it.
  piece_ = PieceSource{};
  return true;
}

bool PictureDecoder::AcceptHeader() {
  ReadImageHeader(headerBytes_, picture_.header);  // the signature is checked already
  picture_.width = picture_.header.width;
  picture_.height = picture_.header.height;
  picture_.grey = layout_ == PlaneLayout::ByPlaneMode && picture_.header.planeMode == 1;
  // The order of the checks counts: sides of 0 go first, as DecodeSamples divides by the pixel
  // count, and every size check comes before the allocation.
  if (picture_.width == 0 || picture_.height == 0) return Refuse(Refusal::NoPixels);
  if (picture_.width > limits_.maxWidth || picture_.height > limits_.maxHeight ||
      picture_.PixelCount() > limits_.maxPixels) {
    return Refuse(Refusal::TooLarge);
  }
  const std::size_t planeCount = picture_.grey ? 1 : 3;
  // Skipped unless SetFileBytes was called; a short file is then found out only by Finish.
  if (fileBytes_ && *fileBytes_ < SmallestFileBytes(picture_.header, planeCount)) {
    return Refuse(Refusal::TooShortForSamples);
  }
  // At this point the callback sees the header, size and grey flag, but `planes` is still empty.
  if (beforePlanes_) beforePlanes_(picture_);
  picture_.planes.resize(planeCount);
  for (SamplePlane& plane : picture_.planes) {
    // Refuse clears the vector being looped over, planes already obtained included, so the loop
    // has to be left at once.
    if (!plane.Allocate(picture_.PixelCount())) return Refuse(Refusal::NoMemory);
  }
  total_ = planeCount * std::uint64_t{picture_.PixelCount()};
  // Comes last because HeaderReady tests for this object: it turns true only with all planes
  // allocated and total_ set.
  sampleDecoder_.emplace(picture_.header.runTable, piece_);
  return true;
}

void PictureDecoder::DecodeSamples() {
  const std::uint64_t pixels = picture_.PixelCount();
  // Each code byte gives at least one sample, so asking for no more than the repeats still
  // owed plus the bytes left never needs a byte beyond the piece.
  while (decoded_ < total_ && (piece_.left > 0 || sampleDecoder_->repeatsDue > 0)) {
    // With 100 pixels a plane and 250 samples decoded, the next one goes to plane 2 at offset 50.
    const std::size_t plane = static_cast<std::size_t>(decoded_ / pixels);
    const std::uint64_t offset = decoded_ % pixels;
    const std::uint64_t available =
        static_cast<std::uint64_t>(sampleDecoder_->repeatsDue) + piece_.left;
    // Each plane is a separate block, so a request stops at its end; a run that crosses over
    // continues from repeatsDue on the next pass. With 50 samples to the plane's end, 3 repeats
    // owed and 10 bytes left, 13 are taken.
    const std::size_t take = static_cast<std::size_t>(std::min(pixels - offset, available));
    sampleDecoder_->NextSamples(picture_.planes[plane].data() + offset, take);
    decoded_ += take;
  }
}

bool PictureDecoder::Finish() {
  if (refusal_ != Refusal::None) return false;
  // Feed cannot judge a file this short, as it compares the signature only once three bytes are
  // there. Both header tests must precede the sample test: until a header is accepted total_ is 0,
  // and nothing would seem to be missing.
  if (headerFill_ < kSignature.size()) return Refuse(Refusal::ShorterThanSignature);
  if (headerFill_ < kHeaderBytes) return Refuse(Refusal::HeaderTruncated);
  if (decoded_ < total_) return Refuse(Refusal::SamplesTruncated);
  return true;
}

std::size_t PictureDecoder::PlaneReached() const {
  const std::uint64_t pixels = picture_.PixelCount();
  // With 64,000 pixels a plane and 70,000 samples decoded the result is 1. A complete picture
  // gives its plane count, one past the last plane.
  return pixels == 0 ? 0 : static_cast<std::size_t>(decoded_ / pixels);
}

std::string PictureDecoder::RefusalText() const {
  switch (refusal_) {
    case Refusal::None:
      return {};
    case Refusal::ShorterThanSignature:
      return "not a VANTO 3 picture (shorter than the signature Q_3)";
    case Refusal::NotVanto:
      return "not a VANTO 3 picture (it does not begin with Q_3)";
    case Refusal::HeaderTruncated:
      return "truncated: the file ends inside the 128-byte header";
    case Refusal::NoPixels:
      return "picture size " + SizeText(picture_) + " has no pixels";
    case Refusal::TooLarge:
      return "picture size " + SizeText(picture_) + " is too large: at most " +
             std::to_string(limits_.maxPixels) + " pixels";
    case Refusal::TooShortForSamples:
      return "truncated: " + std::to_string(fileBytes_.value_or(0)) +
             " bytes cannot hold the samples of a " + SizeText(picture_) + " picture";
    case Refusal::NoMemory:
      return "not enough memory for a " + SizeText(picture_) + " picture";
    case Refusal::SamplesTruncated:
      return std::string("truncated: the file ends in the ") +
             PlaneName(picture_.grey, PlaneReached()) + " plane";
  }
  return {};
}

void ExpandRow(const Picture& picture, int y, std::uint8_t* out, bool greyAsGrey) {
  // `y` is not checked and must lie in 0..height - 1. `out` needs room for width * 3 bytes, or
  // width bytes for a grey picture with `greyAsGrey`; a colour picture ignores that flag.
  const std::size_t start = static_cast<std::size_t>(y) * picture.width;
  const int width = picture.width;
  if (picture.grey) {
    const std::uint8_t* grey = picture.planes[0].data() + start;
    if (greyAsGrey) {
      for (int x = 0; x < width; ++x)
        out[x] = ExpandSample(grey[x]);
      return;
    }
    for (int x = 0; x < width; ++x, out += 3)
      out[0] = out[1] = out[2] = ExpandSample(grey[x]);
    return;
  }
  const std::uint8_t* red = picture.planes[0].data() + start;
  const std::uint8_t* green = picture.planes[1].data() + start;
  const std::uint8_t* blue = picture.planes[2].data() + start;
  for (int x = 0; x < width; ++x, out += 3) {
    out[0] = ExpandSample(red[x]);
    out[1] = ExpandSample(green[x]);
    out[2] = ExpandSample(blue[x]);
  }
}

std::string FieldText(const char* bytes, std::size_t size) {
  // Control bytes are no part of a Shift-JIS character, so they can be replaced before the
  // conversion; a NUL would otherwise end a C string early.
  std::string raw(bytes, size);
  for (char& c : raw) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  std::string text = pc98::ShiftJisToUtf8(raw);
  // For a field of nothing but spaces the search gives npos, and npos + 1 wraps to 0, so the whole
  // text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string PictureTexts::CreationTime() const {
  // If either part is empty, plain joining gives the other one without a stray space.
  return date.empty() || time.empty() ? date + time : date + " " + time;
}

PictureTexts TextsOf(const ImageHeader& header) {
  // The values fill PictureTexts by position, so their order must follow its members: title,
  // author, date, time.
  return {Field(header.text16), Field(header.writer), Field(header.date), Field(header.time)};
}

}  // namespace vanto
