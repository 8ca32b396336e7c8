// Indexed PNG files of the screen: read through libpng, written through the suite's one
// PNG encoder.
//
// libpng reports errors by longjmp back to the setjmp in Decode. It therefore holds
// nothing with a destructor: the buffers it fills, the file and the message all belong to
// the caller, and the libpng structures are destroyed on both ways out.
#include "tools/pc98/png_screen.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "lib/png/png_writer.h"
#include "platform/host/shown_name.h"

namespace pc98tool {
namespace {

using pc98::kPaletteEntries;
using pc98::kScreenHeight;
using pc98::kScreenWidth;

constexpr int kSignatureBytes = 8;

// Shared by libpng's callbacks and the caller of libpng; trivially destructible.
struct PngContext {
  std::FILE* file;
  const char* libpngErrorText;  // how a message of libpng itself is introduced
  char message[256];
};

void SetMessage(PngContext* context, const char* text) {
  std::snprintf(context->message, sizeof context->message, "%s", text);
}

// Leaves the current libpng call for the setjmp of Decode with `text`.
[[noreturn]] void Fail(png_structp png, const char* text) {
  SetMessage(static_cast<PngContext*>(png_get_error_ptr(png)), text);
  png_longjmp(png, 1);
}

void OnPngError(png_structp png, png_const_charp message) {
  const auto* context = static_cast<const PngContext*>(png_get_error_ptr(png));
  char text[200];
  std::snprintf(text, sizeof text, "%s (%s)", context->libpngErrorText, message);
  Fail(png, text);
}

void OnPngWarning(png_structp, png_const_charp) {}  // e.g. odd ancillary chunks: not our business

void ReadData(png_structp png, png_bytep data, std::size_t length) {
  const auto* context = static_cast<const PngContext*>(png_get_io_ptr(png));
  if (std::fread(data, 1, length, context->file) == length) return;
  if (std::ferror(context->file)) Fail(png, std::strerror(errno));
  Fail(png, "the file is truncated");
}

const char* ColourTypeName(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
      return "greyscale";
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return "greyscale with alpha";
    case PNG_COLOR_TYPE_RGB:
      return "RGB";
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return "RGB with alpha";
    default:
      return "unknown colour type";
  }
}

// Where Decode puts the picture: 400 row pointers into the caller's 640x400 frame.
struct DecodeTarget {
  png_bytep* rows;
  png_color palette[kPaletteEntries];
  int paletteCount;
};

// Decodes the PNG after its signature, which the caller has read and checked.
bool Decode(PngContext* context, DecodeTarget* target) {
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, context, OnPngError, OnPngWarning);
  if (png == nullptr) {
    SetMessage(context, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    SetMessage(context, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, context, ReadData);
  png_set_sig_bytes(png, kSignatureBytes);
  png_read_info(png, info);

  char text[200];
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (width != kScreenWidth || height != kScreenHeight) {
    std::snprintf(text, sizeof text, "the picture is %u x %u pixels; the screen is %d x %d",
                  static_cast<unsigned>(width), static_cast<unsigned>(height), kScreenWidth,
                  kScreenHeight);
    Fail(png, text);
  }
  const int colourType = png_get_color_type(png, info);
  if (colourType != PNG_COLOR_TYPE_PALETTE) {
    std::snprintf(
        text, sizeof text,
        "not an indexed-colour PNG (%s); the screen needs a palette of at most %d colours",
        ColourTypeName(colourType), kPaletteEntries);
    Fail(png, text);
  }
  png_colorp entries = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &entries, &count) == 0) Fail(png, "the PNG has no palette");
  if (count > kPaletteEntries) {
    std::snprintf(text, sizeof text, "the palette has %d entries; the PC-9801 palette has %d",
                  count, kPaletteEntries);
    Fail(png, text);
  }
  std::memcpy(target->palette, entries, static_cast<std::size_t>(count) * sizeof *entries);
  target->paletteCount = count;

  if (png_get_bit_depth(png, info) < 8) png_set_packing(png);  // one byte per pixel
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<std::size_t>(kScreenWidth)) {
    Fail(png, "unexpected row layout");
  }
  png_read_image(png, target->rows);
  png_read_end(png, nullptr);  // the rest of the file, so that a cut-off end is noticed
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

namespace {

vanto::PngPicture IndexedRowsPicture(int width, const std::vector<const std::uint8_t*>& rows,
                                     const std::vector<pc98::Rgb8>& palette) {
  vanto::PngPicture picture;
  picture.width = width;
  picture.height = static_cast<int>(rows.size());
  picture.colour = vanto::PngColour::Indexed;
  picture.palette = palette;
  picture.compression = vanto::FastCompression(picture.colour);
  picture.fillRow = [&rows, width](int y, std::uint8_t* row) {
    std::memcpy(row, rows[static_cast<std::size_t>(y)], static_cast<std::size_t>(width));
  };
  return picture;
}

std::vector<const std::uint8_t*> FrameRows(const pc98::IndexedFrame& frame) {
  std::vector<const std::uint8_t*> rows(kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y)
    rows[static_cast<std::size_t>(y)] = frame.Row(y);
  return rows;
}

}  // namespace

host::Status WriteIndexedRowsPng(const std::string& path, int width,
                                 const std::vector<const std::uint8_t*>& rows,
                                 const std::vector<pc98::Rgb8>& palette) {
  return vanto::WritePngFile(path, IndexedRowsPicture(width, rows, palette));
}

host::Status WriteIndexedRowsPng(std::FILE* out, int width,
                                 const std::vector<const std::uint8_t*>& rows,
                                 const std::vector<pc98::Rgb8>& palette) {
  return vanto::WritePng(out, IndexedRowsPicture(width, rows, palette));
}

host::Status WriteIndexedPng(const std::string& path, const pc98::IndexedFrame& frame,
                             const pc98::Rgb8Palette& palette) {
  return WriteIndexedRowsPng(path, kScreenWidth, FrameRows(frame),
                             std::vector<pc98::Rgb8>(palette.begin(), palette.end()));
}

host::Status WriteIndexedPng(std::FILE* out, const pc98::IndexedFrame& frame,
                             const pc98::Rgb8Palette& palette) {
  return WriteIndexedRowsPng(out, kScreenWidth, FrameRows(frame),
                             std::vector<pc98::Rgb8>(palette.begin(), palette.end()));
}

host::Result<IndexedPng> ReadIndexedPng(const std::string& path) {
  const auto refuse = [&](const std::string& reason) {
    return host::Refuse(host::ShownName(path) + ": " + reason);
  };
  // Opened without blocking so that a FIFO with no writer cannot hang the open: it reads as
  // an empty file. Reads block as usual from here on.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return refuse(std::strerror(errno));
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  const FilePtr file(fdopen(fd, "rb"));
  if (file == nullptr) {
    const std::string reason = std::strerror(errno);
    close(fd);
    return refuse(reason);
  }
  struct stat status {};
  if (fstat(fileno(file.get()), &status) == 0 && S_ISDIR(status.st_mode)) {
    return refuse("is a directory");
  }
  png_byte signature[kSignatureBytes];
  const std::size_t got = std::fread(signature, 1, sizeof signature, file.get());
  if (got < sizeof signature && std::ferror(file.get())) return refuse(std::strerror(errno));
  if (got < sizeof signature || png_sig_cmp(signature, 0, sizeof signature) != 0) {
    return refuse("not a PNG file");
  }

  IndexedPng picture;
  std::vector<png_bytep> rows(kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y)
    rows[y] = picture.frame.Row(y);
  PngContext context{file.get(), "damaged PNG", {}};
  DecodeTarget target{rows.data(), {}, 0};
  if (!Decode(&context, &target)) return refuse(context.message);

  picture.palette.clear();
  for (int index = 0; index < target.paletteCount; ++index) {
    const png_color& entry = target.palette[index];
    picture.palette.push_back({entry.red, entry.green, entry.blue});
  }
  for (int y = 0; y < kScreenHeight; ++y) {
    const std::uint8_t* row = picture.frame.Row(y);
    for (int x = 0; x < kScreenWidth; ++x) {
      if (row[x] >= target.paletteCount) {
        return refuse("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                      ") has colour index " + std::to_string(row[x]) + " but the palette has " +
                      std::to_string(target.paletteCount) + " entries");
      }
    }
  }
  return picture;
}

}  // namespace pc98tool
