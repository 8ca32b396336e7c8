// PNG encoding through libpng.
//
// libpng reports errors by longjmp back to the setjmp in Encode, so Encode holds nothing
// with a destructor: the row buffer, the chunks and the message belong to its caller.
#include "lib/png/png_writer.h"

#include <png.h>
#include <zlib.h>

#include "platform/host/shown_name.h"

#include <cerrno>
#include <csetjmp>
#include <cstring>

namespace vanto {
namespace {

// Shared by libpng's callbacks and Encode; trivially destructible.
struct WriteContext {
  std::FILE* file;
  char message[256];
};

// Copies the text into the caller's context before jumping, because the text may sit in a stack
// frame that the jump discards. Text beyond 255 characters is cut. Control resumes at the setjmp
// in Encode.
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

// Installed so that libpng does not print warnings to stderr, as its default handler does.
void OnPngWarning(png_structp, png_const_charp) {}

void WriteData(png_structp png, png_bytep data, std::size_t length) {
  auto* context = static_cast<WriteContext*>(png_get_io_ptr(png));
  // A short count is a failure even if some bytes were written; errno is read at once, before
  // another call can change it.
  if (std::fwrite(data, 1, length, context->file) != length) Fail(png, std::strerror(errno));
}

void FlushData(png_structp png) {
  auto* context = static_cast<WriteContext*>(png_get_io_ptr(png));
  if (std::fflush(context->file) != 0) Fail(png, std::strerror(errno));
}

int ColourType(PngColour colour) {
  switch (colour) {
    case PngColour::Grey:
      return PNG_COLOR_TYPE_GRAY;
    case PngColour::Rgb:
      return PNG_COLOR_TYPE_RGB;
    case PngColour::Indexed:
      break;
  }
  return PNG_COLOR_TYPE_PALETTE;
}

// What Encode works with, prepared by the caller.
struct EncodeInput {
  const PngPicture* picture;
  png_bytep row;  // room for one row
  png_colorp palette;
  int paletteEntries;
  png_textp texts;
  int textCount;
};

// Returns false with the reason in context->message. Until setjmp has run, failures show as null
// pointers; after it, a failing libpng call or write callback jumps back.
bool Encode(WriteContext* context, const EncodeInput* input) {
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
  // The direct call gives 0 and goes on; a jump from Fail comes back here as 1 with the message
  // already stored. png and info keep their values because nothing changes them between the setjmp
  // and the jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  const PngPicture& picture = *input->picture;
  png_set_write_fn(png, context, WriteData, FlushData);
  const PngCompression& compression = picture.compression;
  // Settings left empty keep libpng's defaults.
  if (compression.level) png_set_compression_level(png, *compression.level);
  if (compression.strategy) png_set_compression_strategy(png, *compression.strategy);
  if (compression.filters) png_set_filter(png, PNG_FILTER_TYPE_BASE, *compression.filters);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), 8, ColourType(picture.colour),
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (picture.colour == PngColour::Indexed) {
    // The palette must be set before png_write_info, which writes it ahead of the pixels.
    png_set_PLTE(png, info, input->palette, input->paletteEntries);
  }
  // The texts go after the pixels, where readers that only want the picture need not read
  // them first.
  png_write_info(png, info);
  for (int y = 0; y < picture.height; ++y) {
    // One buffer serves every row, since libpng is done with it when png_write_row returns.
    // fillRow is called once per row from the top down and must fill the whole row, or samples of
    // the row before remain.
    picture.fillRow(y, input->row);
    png_write_row(png, input->row);
  }
  if (input->textCount > 0) png_set_text(png, info, input->texts, input->textCount);
  // Also writes the texts set since png_write_info.
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

PngCompression FastCompression(PngColour colour) {
  if (colour == PngColour::Indexed) return {4, Z_DEFAULT_STRATEGY, PNG_FILTER_NONE};
  return {std::nullopt, Z_RLE, PNG_FILTER_UP};
}

host::Status WritePng(std::FILE* file, const PngPicture& picture) {
  // The buffer must hold a full row at 8 bits a sample: 640 Rgb pixels take 1920 bytes.
  std::vector<png_byte> row(static_cast<std::size_t>(picture.width) *
                            static_cast<std::size_t>(PngBytesPerPixel(picture.colour)));
  std::vector<png_color> palette;
  for (const pc98::Rgb8& entry : picture.palette) {
    palette.push_back({entry.red, entry.green, entry.blue});
  }
  std::vector<png_text> chunks(picture.texts.size());
  for (std::size_t i = 0; i < picture.texts.size(); ++i) {
    const PngText& text = picture.texts[i];
    png_text& chunk = chunks[i];
    chunk.compression = text.international ? PNG_ITXT_COMPRESSION_NONE : PNG_TEXT_COMPRESSION_NONE;
    // libpng's fields are not const, but png_set_text copies the strings. The pointers lead into
    // picture.texts, which must stay alive and unchanged through Encode.
    chunk.key = const_cast<char*>(text.key.c_str());
    chunk.text = const_cast<char*>(text.text.c_str());
    // The length goes into the field that belongs to the chunk type, and the other is 0.
    chunk.text_length = text.international ? 0 : text.text.size();
    chunk.itxt_length = text.international ? text.text.size() : 0;
    chunk.lang = nullptr;
    chunk.lang_key = nullptr;
  }
  const EncodeInput input{&picture,
                          row.data(),
                          palette.empty() ? nullptr : palette.data(),
                          static_cast<int>(palette.size()),
                          chunks.empty() ? nullptr : chunks.data(),
                          static_cast<int>(chunks.size())};
  WriteContext context{file, {}};
  if (Encode(&context, &input)) return {};
  return host::Refuse(context.message);
}

host::Status WritePngFile(const std::string& path, const PngPicture& picture,
                          host::Existing existing) {
  host::OutputFile out;
  if (host::Status opened = out.Open(path, existing); !opened) return opened;
  if (const host::Status written = WritePng(out.Stream(), picture); !written) {
    return host::Refuse("cannot write " + host::ShownName(path) + ": " + written.Message());
  }
  // Reached only after the whole picture was written; an earlier failure returns without
  // committing the file.
  return out.Commit();
}

}  // namespace vanto
