// The picture reader of vnt2png: the file read in 64 KiB pieces into the shared decoder.
#include "tools/vnt2png/picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/machine/machine_state.h"

namespace vnt2png {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

std::string SizeText(const Picture& picture) {
  return std::to_string(picture.width) + " x " + std::to_string(picture.height);
}

// view16's limits: its planes hold 64,000 samples and its screen 640 x 400 pixels.
constexpr vanto::PictureLimits kView16Limits{pc98::kScreenWidth, pc98::kScreenHeight,
                                             vanto::kPlaneSamples};

// The decoder's refusal in vnt2png's words.
std::string Refusal(const vanto::PictureDecoder& decoder, PlaneLayout layout) {
  const Picture& picture = decoder.picture();
  const vanto::Refusal refusal = decoder.refusal();
  if (layout == PlaneLayout::AsView16 &&
      (refusal == vanto::Refusal::NoPixels || refusal == vanto::Refusal::TooLarge)) {
    return "picture size " + SizeText(picture) +
           " cannot be shown: at most 640 x 400 and 64000 pixels";
  }
  std::string text = decoder.RefusalText();
  // view16 decodes three planes of every picture, so a one-plane file runs short there.
  if (layout == PlaneLayout::AsView16 && picture.header.planeMode == 1 &&
      (refusal == vanto::Refusal::TooShortForSamples ||
       refusal == vanto::Refusal::SamplesTruncated)) {
    text += " (a one-plane picture: view16 reads three planes whatever planeMode says)";
  }
  return text;
}

}  // namespace

std::string ReadPicture(const std::string& path, PlaneLayout layout, Picture& picture,
                        vanto::Refusal* refusal, const BeforePlanes& beforePlanes) {
  if (refusal != nullptr) *refusal = vanto::Refusal::None;
  // Opened without blocking so that a FIFO with no writer cannot hang the open: it reads as
  // an empty file. Reads block as usual from here on.
  // "-" is standard input, read through a descriptor of its own.
  const FileDescriptor file(path == "-" ? fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                                        : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.Get() < 0) return std::string("cannot open: ") + std::strerror(errno);
  fcntl(file.Get(), F_SETFL, fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);
  struct stat status {};
  if (fstat(file.Get(), &status) != 0) return std::string("cannot read: ") + std::strerror(errno);
  if (S_ISDIR(status.st_mode)) return "is a directory, not a picture";
  const bool regular = S_ISREG(status.st_mode);
  if (regular && status.st_size == 0) return "empty file, not a picture";

  vanto::PictureDecoder decoder(
      layout == PlaneLayout::AsView16 ? vanto::PlaneLayout::ThreePlanes
                                      : vanto::PlaneLayout::ByPlaneMode,
      layout == PlaneLayout::AsView16 ? kView16Limits : vanto::PictureLimits{});
  // A damaged header must not make a file of a few bytes cost hundreds of megabytes.
  if (regular) decoder.SetFileBytes(static_cast<std::uint64_t>(status.st_size));
  if (beforePlanes) {
    decoder.SetBeforePlanes(
        [&](const Picture& header) { beforePlanes(regular ? &header : nullptr); });
  }
  std::array<std::uint8_t, 64 * 1024> buffer;
  while (!decoder.Complete()) {
    const ssize_t count = read(file.Get(), buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::string("read error: ") + std::strerror(errno);
    if (count == 0) break;
    if (!decoder.Feed(buffer.data(), static_cast<std::size_t>(count))) break;
  }
  if (!decoder.Finish()) {
    if (refusal != nullptr) *refusal = decoder.refusal();
    return Refusal(decoder, layout);
  }
  picture = decoder.TakePicture();
  return {};
}

}  // namespace vnt2png
