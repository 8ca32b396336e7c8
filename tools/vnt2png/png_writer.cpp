// PNG writing through libpng.
//
// libpng reports errors by longjmp back to the setjmp in Encode, so Encode holds nothing
// with a destructor: the row buffer, the texts and the message belong to its caller.
#include "tools/vnt2png/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>

namespace vnt2png {
namespace {

// Shared by libpng's callbacks and Encode; trivially destructible.
struct WriteContext {
  std::FILE* file;
  char message[256];
};

[[noreturn]] void Fail(png_structp png, const char* text) {
  auto* context = static_cast<WriteContext*>(png_get_error_ptr(png));
  std::snprintf(context->message, sizeof context->message, "%s", text);
  png_longjmp(png, 1);
}

void OnPngError(png_structp png, png_const_charp message) {
  char text[200];
  std::snprintf(text, sizeof text, "PNG encoder: %s", message);
  Fail(png, text);
}

void OnPngWarning(png_structp, png_const_charp) {}

void WriteData(png_structp png, png_bytep data, std::size_t length) {
  auto* context = static_cast<WriteContext*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, length, context->file) != length) Fail(png, std::strerror(errno));
}

void FlushData(png_structp png) {
  auto* context = static_cast<WriteContext*>(png_get_io_ptr(png));
  if (std::fflush(context->file) != 0) Fail(png, std::strerror(errno));
}

int ColourType(PixelFormat format) {
  switch (format) {
    case PixelFormat::Grey:
      return PNG_COLOR_TYPE_GRAY;
    case PixelFormat::Rgb:
      return PNG_COLOR_TYPE_RGB;
    case PixelFormat::Indexed:
      break;
  }
  return PNG_COLOR_TYPE_PALETTE;
}

// What Encode works with, prepared by the caller.
struct EncodeInput {
  Raster* raster;
  png_bytep row;  // room for one row
  png_color palette[pc98::kPaletteEntries];
  png_textp texts;
  int textCount;
};

bool Encode(WriteContext* context, EncodeInput* input) {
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
  png_set_write_fn(png, context, WriteData, FlushData);
  // After libpng's row filters a photograph's rows are mostly short runs, which run-length
  // matching finds at a third of the cost of zlib's default search, in files 1-2 % larger.
  // A dithered screen repeats its patterns at longer distances: only the full search finds
  // them (files up to 15 times smaller).
  if (input->raster->Format() != PixelFormat::Indexed) png_set_compression_strategy(png, Z_RLE);
  Raster& raster = *input->raster;
  png_set_IHDR(png, info, static_cast<png_uint_32>(raster.Width()),
               static_cast<png_uint_32>(raster.Height()), 8, ColourType(raster.Format()),
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (raster.Format() == PixelFormat::Indexed) {
    png_set_PLTE(png, info, input->palette, pc98::kPaletteEntries);
  }
  // The texts go after the pixels, where readers that only want the picture need not
  // read them first.
  png_write_info(png, info);
  for (int y = 0; y < raster.Height(); ++y) {
    raster.FillRow(y, input->row);
    png_write_row(png, input->row);
  }
  if (input->textCount > 0) png_set_text(png, info, input->texts, input->textCount);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(std::FILE* file, Raster& raster, const std::vector<PngText>& texts,
              std::string& error) {
  std::vector<png_byte> row(static_cast<std::size_t>(raster.Width()) *
                            BytesPerPixel(raster.Format()));
  std::vector<png_text> chunks(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    png_text& chunk = chunks[i];
    chunk.compression =
        texts[i].international ? PNG_ITXT_COMPRESSION_NONE : PNG_TEXT_COMPRESSION_NONE;
    chunk.key = const_cast<char*>(texts[i].key.c_str());
    chunk.text = const_cast<char*>(texts[i].text.c_str());
    chunk.text_length = texts[i].international ? 0 : texts[i].text.size();
    chunk.itxt_length = texts[i].international ? texts[i].text.size() : 0;
    chunk.lang = nullptr;
    chunk.lang_key = nullptr;
  }

  EncodeInput input{};
  input.raster = &raster;
  input.row = row.data();
  const pc98::Rgb8Palette palette = raster.Palette();
  for (int i = 0; i < pc98::kPaletteEntries; ++i) {
    input.palette[i] = {palette[i].red, palette[i].green, palette[i].blue};
  }
  input.texts = chunks.empty() ? nullptr : chunks.data();
  input.textCount = static_cast<int>(chunks.size());

  WriteContext context{file, {}};
  if (Encode(&context, &input)) return true;
  error = context.message;
  return false;
}

}  // namespace vnt2png
