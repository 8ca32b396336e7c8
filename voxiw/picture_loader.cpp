// Loading: signature test, header, planes into a 24-bit bottom-up DIB, then the display
// bitmap enlarged and turned upright in one StretchBlt.
#include "voxiw/picture_loader.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>

#include "platform/dos/dos_file.h"
#include "platform/windows/gdi.h"
#include "platform/windows/kernel.h"
#include "platform/windows/user.h"
#include "voxiw/resources.h"

namespace voxiw {
namespace {

namespace Offset = vanto::HeaderOffset;

// Decodes a picture file's run-length coded planes into a 24-bit DIB in global memory and turns
// that into the enlarged bitmap the window paints. LoadFile tests the signature and reports
// refusals; LoadPicture does the loading proper and changes the loader's fields only after its
// last possible refusal, so a failed load leaves the former picture in place. The header and the
// samples are read through one file handle: the header comes first, then StartSamples seeks to the
// sample data, then the planes are decoded in file order.
class FileCloser {
 public:
  explicit FileCloser(win::HFILE file) : file_(file) {}
  ~FileCloser() { win::_lclose(file_); }
  // A copy would close the same handle a second time.
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

 private:
  win::HFILE file_;
};

// The directory part of a path with its trailing "/", made absolute so that the settings
// file names it wherever the viewer is started next.
std::string AbsoluteDirectory(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // A bare file name has no slash and gives an empty directory, which becomes the current one
  // below; "pic/a.vnt" opened from /work gives "/work/pic/".
  const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  if (!directory.empty() && directory.front() == '/') return directory;
  std::error_code error;
  std::string current = std::filesystem::current_path(error).string();
  if (error) return directory;
  if (current.back() != '/') current += '/';
  return current + directory;
}

}  // namespace

namespace {

// The header's bytes, one read each, as the old loader read them; past the end of the file
// they read as 0 and are counted as missing.
class OneByteReads final : public vanto::ByteSource {
 public:
  explicit OneByteReads(win::HFILE file) : file_(file) {}
  std::uint8_t NextByte() override {
    std::uint8_t byte = 0;
    if (win::_lread(file_, &byte, 1) == 1) {
      ++read_;
    } else {
      // Until this is set, Read() answers SIZE_MAX, so a file that never ran out cannot compare as
      // too short.
      ended_ = true;
    }
    return byte;
  }
  // Bytes read before the end of the file.
  std::size_t Read() const { return ended_ ? read_ : SIZE_MAX; }

 private:
  win::HFILE file_;
  std::size_t read_ = 0;
  bool ended_ = false;
};

}  // namespace

std::optional<vanto::ImageHeader> ReadPictureHeader(win::HFILE file) {
  if (win::_llseek(file, static_cast<win::LONG>(Offset::Signature), 0) != 0) return std::nullopt;
  OneByteReads source(file);
  vanto::ImageHeader header;
  if (vanto::ReadImageHeader(source, header) != vanto::HeaderStatus::Ok) return std::nullopt;
  // The reserved bytes after the fields may be missing: such a file still shows.
  if (source.Read() < Offset::Reserved3) return std::nullopt;
  return header;
}

// The planes follow one another in the file and the reader only moves forward, so StartSamples
// must have been called and the loops must keep the file's order.
void DecodePlanes(PictureReader& reader, win::HGLOBAL pixels, const vanto::ImageHeader& header) {
  const std::size_t stride = RowStride(header.width);
  if (header.planeMode == 1) {
    auto* bytes = static_cast<std::uint8_t*>(win::GlobalLock(pixels));
    for (std::size_t row = 0; row < header.height; ++row) {
      std::uint8_t* pixel = bytes + row * stride;
      reader.ReadSamples(pixel, header.width, 3);
      for (std::size_t x = 0; x < header.width; ++x, pixel += 3)
        pixel[1] = pixel[2] = pixel[0];
    }
    win::GlobalUnlock(pixels);
    return;
  }
  // A 24-bit DIB stores each pixel as blue, green, red, so the red plane, first in the file, goes
  // to byte 2.
  for (const std::size_t byte : {2, 1, 0}) {
    auto* bytes = static_cast<std::uint8_t*>(win::GlobalLock(pixels));
    for (std::size_t row = 0; row < header.height; ++row) {
      reader.ReadSamples(bytes + row * stride + byte, header.width, 3);
    }
    win::GlobalUnlock(pixels);
  }
}

// The caller owns the returned bitmap and still has to free pixels, which stay locked here while
// GDI reads them.
win::HBITMAP MakeDeviceBitmap(win::HGLOBAL pixels, const win::BITMAPINFOHEADER& info, int magnify) {
  const void* bits = win::GlobalLock(pixels);
  const win::HDC display = win::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  const win::HDC source = win::CreateCompatibleDC(display);
  const win::HDC destination = win::CreateCompatibleDC(display);
  // A 24-bit DIB needs no colour table, so the header alone can serve as its BITMAPINFO.
  const auto* bitmapInfo = reinterpret_cast<const win::BITMAPINFO*>(&info);
  const win::HBITMAP converted =
      win::CreateDIBitmap(display, &info, win::CBM_INIT, bits, bitmapInfo, win::DIB_RGB_COLORS);
  // At X 2 a 640 x 400 picture gives 1280 x 800, and the blit below then starts at row 799 with
  // height -800.
  const int width = magnify * info.biWidth;
  const int height = magnify * info.biHeight;
  win::HBITMAP result = nullptr;
  if (converted != nullptr) result = win::CreateCompatibleBitmap(display, width, height);
  if (result != nullptr) {
    const win::HBITMAP oldSource = win::SelectObject(source, converted);
    const win::HBITMAP oldDestination = win::SelectObject(destination, result);
    // The DIB is bottom-up, so its bottom row is the file's first: the negative height
    // turns it over while it is enlarged.
    win::StretchBlt(destination, 0, height - 1, width, -height, source, 0, 0, info.biWidth,
                    info.biHeight, win::SRCCOPY);
    // A bitmap has to leave its device context before it is deleted or selected into another one,
    // so the old ones are put back first.
    win::SelectObject(source, oldSource);
    win::SelectObject(destination, oldDestination);
  }
  win::DeleteDC(destination);
  win::DeleteDC(source);
  win::DeleteDC(display);
  win::GlobalUnlock(pixels);
  if (converted != nullptr) win::DeleteObject(converted);
  return result;
}

win::BITMAPINFOHEADER DibHeader(std::uint16_t width, std::uint16_t height) {
  win::BITMAPINFOHEADER info;
  info.biSize = sizeof(win::BITMAPINFOHEADER);
  info.biWidth = width;
  // A positive height marks the DIB as bottom-up.
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = win::BI_RGB;
  // 640 x 400 gives 1920 * 400 = 768000 bytes. The product is taken in 32 bits, which is enough
  // for sides up to 32767; LoadPicture checks the sides before it calls this.
  info.biSizeImage = RowStride(width) * height;
  return info;
}

std::string SizeRefusedMessage(int width, int height, int magnify) {
  return "Can't Show Picture Size (" + std::to_string(width) + "," + std::to_string(height) +
         ") at X " + std::to_string(magnify);
}

std::string DocFileName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = path.rfind('.');
  // A dot in the directory part is no extension: "a.b/pic" becomes "a.b/pic.doc", while
  // "a.b/pic.vnt" loses its ".vnt" first.
  if (dot == std::string::npos || dot < nameStart) dot = path.size();
  const std::string doc = path.substr(0, dot) + ".doc";
  std::string found;
  // The exact name wins over one in other letter case. When neither is found the plain name is
  // returned, so a result does not mean that the file exists.
  if (access(doc.c_str(), F_OK) != 0 && pc98::ResolveDosPath(doc, found) == pc98::DosError::None) {
    return found;
  }
  return doc;
}

void PictureReader::StartSamples(const vanto::RunTable& runTable) {
  win::_llseek(file_, static_cast<win::LONG>(Offset::Samples), 0);
  // Marks the buffer as used up, so the first byte asked for is read from the new file position.
  bufferPosition_ = kReadBufferBytes;
  decoder_.emplace(runTable, static_cast<vanto::ByteSource&>(*this));
}

void PictureReader::ReadSamples(std::uint8_t* out, std::size_t count, std::size_t step) {
  row_.resize(count);
  // decoder_ is empty until StartSamples has run, so that call must come first.
  decoder_->NextSamples(row_.data(), count);
  for (const std::uint8_t sample : row_) {
    *out = static_cast<std::uint8_t>(sample << 3);
    out += step;
  }
}

void PictureReader::Refill() {
  const std::size_t got = win::_lread(file_, buffer_.data(), kReadBufferBytes);
  // After a short read of 1,000 bytes the other 7,192 are cleared, or bytes of the previous block
  // would be decoded again.
  std::memset(buffer_.data() + got, 0, kReadBufferBytes - got);
  bufferPosition_ = 0;
}

PictureLoader::~PictureLoader() {
  if (PictureBitmap != nullptr) win::DeleteObject(PictureBitmap);
  if (ThumbnailBitmap != nullptr) win::DeleteObject(ThumbnailBitmap);
}

bool PictureLoader::LoadFile(const std::string& path) {
  win::SetCursor(win::LoadCursor(nullptr, win::IDC_WAIT));
  host::Status loaded;
  // A path too long for the limit is not opened at all and gets the same message as a file that
  // cannot be opened.
  const win::HFILE file = static_cast<int>(path.size()) < kPathBufferBytes
                              ? win::_lopen(path.c_str(), win::OF_READ)
                              : win::HFILE_ERROR;
  if (file == win::HFILE_ERROR) {
    loaded = host::Refuse(kCantOpenMessage);
  } else {
    char signature[3] = {};
    const win::UINT got = win::_lread(file, signature, sizeof signature);
    // This handle serves the signature test only; LoadPicture opens the file again for itself.
    win::_lclose(file);
    if (got != sizeof signature || std::memcmp(signature, vanto::kSignature.data(), 3) != 0) {
      loaded = host::Refuse(kNotVantoMessage);
    } else {
      loaded = LoadPicture(path);
    }
  }
  if (!loaded) {
    win::MessageBox(host_.MessageOwner(), loaded.Message().c_str(), nullptr, win::MB_OK);
    return false;
  }
  FileName = path;
  if (AutoResize) host_.FitWindow();
  host_.UpdateScrollRange();
  // Opening the document is just the test for its existence, so the handle is closed again once
  // the menu item is set.
  const win::HFILE doc = win::_lopen(DocFileName(path).c_str(), win::OF_READ);
  win::EnableMenuItem(
      host_.MenuHandle(), Command::Doc,
      win::MF_BYCOMMAND | (doc != win::HFILE_ERROR ? win::MF_ENABLED : win::MF_GRAYED));
  if (doc != win::HFILE_ERROR) win::_lclose(doc);
  return true;
}

host::Status PictureLoader::LoadPicture(const std::string& path) {
  const int magnify = ReadMagnify();
  const win::HFILE file = win::_lopen(path.c_str(), win::OF_READ);
  if (file == win::HFILE_ERROR) return host::Refuse(kCantOpenMessage);
  const FileCloser closer(file);
  const std::optional<vanto::ImageHeader> read = ReadPictureHeader(file);
  if (!read) return host::Refuse(kNotVantoMessage);  // the file ends inside its header
  const vanto::ImageHeader& header = *read;
  PictureReader reader(file);
  // A width of 10000 passes at X 3 (30000) but is refused at X 4 (40000). The limit also lets the
  // sizes stored below fit their 16-bit fields.
  if (header.width == 0 || header.height == 0 || magnify * header.width > kMaxMagnifiedSide ||
      magnify * header.height > kMaxMagnifiedSide) {
    return host::Refuse(SizeRefusedMessage(header.width, header.height, magnify));
  }

  win::GlobalCompact(0xFFFFFFFFu);
  const win::BITMAPINFOHEADER info = DibHeader(header.width, header.height);
  const win::HGLOBAL pixels = win::GlobalAlloc(win::GMEM_MOVEABLE, info.biSizeImage);
  if (pixels == nullptr) return host::Refuse(kNoMemoryMessage);

  reader.StartSamples(header.runTable);
  DecodePlanes(reader, pixels, header);
  const win::HBITMAP result = MakeDeviceBitmap(pixels, info, magnify);
  // Freed before the result is tested, so that the refusal below does not leak the DIB.
  win::GlobalFree(pixels);
  if (result == nullptr) return host::Refuse(kNoMemoryMessage);

  // The former bitmap is deleted only now that its successor exists.
  if (PictureBitmap != nullptr) win::DeleteObject(PictureBitmap);
  PictureBitmap = result;
  // The thumbnail still belongs to the former picture, so it is marked as out of date.
  ThumbnailReady = false;
  Directory = AbsoluteDirectory(path);
  runTable = header.runTable;
  reserved2 = header.reserved2;
  // The length is passed explicitly because the fields have a fixed size: spaces and zero bytes
  // are kept and no terminator is needed.
  const auto text = [](const auto& field) { return std::string(field.data(), field.size()); };
  text16 = text(header.text16);
  text8 = text(header.text8);
  writer = text(header.writer);
  date = text(header.date);
  time = text(header.time);
  PictureWidth = static_cast<std::int16_t>(header.width);
  PictureHeight = static_cast<std::int16_t>(header.height);
  Magnify = static_cast<std::int16_t>(magnify);
  win::EnableMenuItem(host_.MenuHandle(), Command::Picture, win::MF_BYCOMMAND | win::MF_ENABLED);
  return {};
}

}  // namespace voxiw
