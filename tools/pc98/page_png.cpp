// Printed pages as PNG files, through libpng.
//
// libpng reports errors by longjmp back to the setjmp in Encode, which therefore holds
// nothing with a destructor: the rows, the file and the message belong to the caller.
#include "tools/pc98/page_png.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace pc98tool {
namespace {

struct PngContext {
  std::FILE* file;
  char message[256];
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* context = static_cast<PngContext*>(png_get_error_ptr(png));
  std::snprintf(context->message, sizeof context->message, "cannot encode PNG (%s)", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void WriteData(png_structp png, png_bytep data, std::size_t length) {
  auto* context = static_cast<PngContext*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, length, context->file) != length) {
    std::snprintf(context->message, sizeof context->message, "%s", std::strerror(errno));
    png_longjmp(png, 1);
  }
}

void FlushData(png_structp) {}

// The colour of each code at full strength: bit 0 blue, bit 1 red, bit 2 green.
png_color CodeColour(int code) {
  const auto full = [](bool on) { return static_cast<png_byte>(on ? 255 : 0); };
  return {full((code & 2) != 0), full((code & 4) != 0), full((code & 1) != 0)};
}

bool Encode(PngContext* context, png_const_bytep const* rows, int rowCount) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, context, OnPngError, OnPngWarning);
  if (png == nullptr) {
    std::snprintf(context->message, sizeof context->message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(context->message, sizeof context->message, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_color palette[kDotColours];
  for (int code = 0; code < kDotColours; ++code)
    palette[code] = CodeColour(code);
  png_set_write_fn(png, context, WriteData, FlushData);
  png_set_IHDR(png, info, kPageColumns, static_cast<png_uint_32>(rowCount), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, kDotColours);
  png_write_info(png, info);
  for (int y = 0; y < rowCount; ++y)
    png_write_row(png, rows[y]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePagePng(const std::string& path, const PrintedPage& page, std::string& error) {
  // A hidden file of our own beside the target, so that the rename stays in one file system.
  const std::filesystem::path target(path);
  const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
  std::string tempPath;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tempPath = (dir / ("." + target.filename().string() + "." + std::to_string(getpid()) + "-" +
                       std::to_string(attempt) + ".tmp"))
                   .string();
    fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  std::FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (file == nullptr) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    if (fd >= 0) {
      close(fd);
      unlink(tempPath.c_str());
    }
    return false;
  }
  std::vector<png_const_bytep> rows(static_cast<std::size_t>(page.rows));
  for (int y = 0; y < page.rows; ++y) {
    rows[static_cast<std::size_t>(y)] =
        page.dots.data() + static_cast<std::size_t>(y) * kPageColumns;
  }
  PngContext context{file, {}};
  bool ok = Encode(&context, rows.data(), page.rows);
  std::string reason = ok ? "" : context.message;
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    reason = std::strerror(errno);
  }
  if (ok && std::rename(tempPath.c_str(), path.c_str()) != 0) {
    ok = false;
    reason = std::strerror(errno);
  }
  if (!ok) {
    unlink(tempPath.c_str());
    error = "cannot write " + path + ": " + reason;
  }
  return ok;
}

}  // namespace pc98tool
