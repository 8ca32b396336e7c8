// The picture reader of vnt2png: a buffered file as the decoder's byte source.
#include "tools/vnt2png/picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>

#include "platform/machine/machine_state.h"

namespace vnt2png {
namespace {

// How a read of the file ended early: at its end, or with an error of the system.
struct EndOfFile {};
struct ReadFailure {
  int error;
};

// The file's bytes through a 64 KiB buffer; the decoder asks for one byte at a time.
class BufferedFileSource final : public vanto::ByteSource {
 public:
  explicit BufferedFileSource(int fd) : fd_(fd) {}

  std::uint8_t NextByte() override {
    if (next_ == end_) Refill();
    ++position_;
    return buffer_[next_++];
  }

  // Bytes handed out so far.
  std::uint64_t Position() const { return position_; }

 private:
  void Refill() {
    ssize_t count;
    do {
      count = read(fd_, buffer_.data(), buffer_.size());
    } while (count < 0 && errno == EINTR);
    if (count < 0) throw ReadFailure{errno};
    if (count == 0) throw EndOfFile{};
    next_ = 0;
    end_ = static_cast<std::size_t>(count);
  }

  int fd_;
  std::array<std::uint8_t, 64 * 1024> buffer_;
  std::size_t next_ = 0, end_ = 0;
  std::uint64_t position_ = 0;
};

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

// Empty when the size is one this layout can convert.
std::string CheckSize(const Picture& picture, PlaneLayout layout) {
  if (layout == PlaneLayout::AsView16) {
    if (!vanto::FitsSamplePlanes(picture.width, picture.height) ||
        picture.width > pc98::kScreenWidth || picture.height > pc98::kScreenHeight) {
      return "picture size " + SizeText(picture) +
             " cannot be shown: at most 640 x 400 and 64000 pixels";
    }
    return {};
  }
  if (picture.width == 0 || picture.height == 0) {
    return "picture size " + SizeText(picture) + " has no pixels";
  }
  if (picture.PixelCount() > kMaxPixels) {
    return "picture size " + SizeText(picture) + " is too large: at most " +
           std::to_string(kMaxPixels) + " pixels";
  }
  return {};
}

// The fewest bytes a file of this picture can have: every code byte stands for at most the
// longest run of the table.
std::uint64_t SmallestFileBytes(const Picture& picture, std::size_t planeCount) {
  const auto& entries = picture.header.runTable.entries;
  const std::uint64_t longestRun =
      std::uint64_t{*std::max_element(entries.begin(), entries.end())} + 1;
  const std::uint64_t samples = planeCount * std::uint64_t{picture.PixelCount()};
  return vanto::kHeaderBytes + (samples + longestRun - 1) / longestRun;
}

const char* PlaneName(bool grey, std::size_t plane) {
  static constexpr const char* kNames[3] = {"red", "green", "blue"};
  return grey ? "grey" : kNames[plane];
}

}  // namespace

std::string ReadPicture(const std::string& path, PlaneLayout layout, Picture& picture) {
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

  BufferedFileSource source(file.Get());
  try {
    if (vanto::ReadImageHeader(source, picture.header) == vanto::HeaderStatus::BadSignature) {
      return "not a VANTO 3 picture (it does not begin with Q_3)";
    }
  } catch (const EndOfFile&) {
    if (source.Position() < vanto::kSignature.size()) {
      return "not a VANTO 3 picture (shorter than the signature Q_3)";
    }
    return "truncated: the file ends inside the 128-byte header";
  } catch (const ReadFailure& failure) {
    return std::string("read error: ") + std::strerror(failure.error);
  }

  picture.width = picture.header.width;
  picture.height = picture.header.height;
  picture.grey = layout == PlaneLayout::ByPlaneMode && picture.header.planeMode == 1;
  if (std::string refusal = CheckSize(picture, layout); !refusal.empty()) return refusal;
  const std::size_t planeCount = picture.grey ? 1 : 3;
  // view16 decodes three planes of every picture, so a one-plane file runs short there.
  const std::string oneplaneHint =
      layout == PlaneLayout::AsView16 && picture.header.planeMode == 1
          ? " (a one-plane picture: view16 reads three planes whatever planeMode says)"
          : "";
  // A damaged header must not make a file of a few bytes cost hundreds of megabytes.
  if (regular &&
      static_cast<std::uint64_t>(status.st_size) < SmallestFileBytes(picture, planeCount)) {
    return "truncated: " + std::to_string(status.st_size) + " bytes cannot hold the samples of a " +
           SizeText(picture) + " picture" + oneplaneHint;
  }

  try {
    picture.planes.assign(planeCount, std::vector<std::uint8_t>(picture.PixelCount()));
  } catch (const std::bad_alloc&) {
    picture.planes.clear();
    return "not enough memory for a " + SizeText(picture) + " picture";
  }

  vanto::SampleDecoder decoder(picture.header.runTable, source);
  std::size_t plane = 0;
  try {
    for (; plane < planeCount; ++plane) {
      decoder.NextSamples(picture.planes[plane].data(), picture.PixelCount());
    }
  } catch (const EndOfFile&) {
    return std::string("truncated: the file ends in the ") + PlaneName(picture.grey, plane) +
           " plane" + oneplaneHint;
  } catch (const ReadFailure& failure) {
    return std::string("read error: ") + std::strerror(failure.error);
  }
  return {};
}

}  // namespace vnt2png
