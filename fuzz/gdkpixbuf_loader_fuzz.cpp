// The GdkPixbuf loader module's entry points as GdkPixbuf calls them inside any program
// that shows pictures: the whole-file load from a FILE and the incremental load fed in
// small pieces agree, a pixbuf has the header's size, and a refusal always comes with a
// GError.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf-io.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

extern "C" void fill_vtable(GdkPixbufModule* module);

namespace {

struct Seen {
  int width = 0, height = 0;
  bool prepared = false;
};

void SizeSeen(gint* width, gint* height, gpointer data) {
  auto* seen = static_cast<Seen*>(data);
  seen->width = *width;
  seen->height = *height;
}

void Prepared(GdkPixbuf* pixbuf, GdkPixbufAnimation*, gpointer data) {
  auto* seen = static_cast<Seen*>(data);
  if (gdk_pixbuf_get_width(pixbuf) != seen->width ||
      gdk_pixbuf_get_height(pixbuf) != seen->height) {
    __builtin_trap();
  }
  seen->prepared = true;
}

void Updated(GdkPixbuf* pixbuf, int x, int y, int width, int height, gpointer) {
  if (x != 0 || y < 0 || height <= 0 || width != gdk_pixbuf_get_width(pixbuf) ||
      y + height > gdk_pixbuf_get_height(pixbuf)) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static GdkPixbufModule module = [] {
    GdkPixbufModule filled{};
    fill_vtable(&filled);
    return filled;
  }();
  // Pictures beyond a few megapixels only cost the fuzzer time.
  if (size >= 57 && std::size_t{data[53]} * 256 + data[54] > 2048) return 0;
  if (size >= 57 && std::size_t{data[55]} * 256 + data[56] > 2048) return 0;

  // fmemopen refuses a buffer of no bytes, so an empty input is only fed in pieces.
  bool wholeDone = false;
  if (FILE* file = size > 0 ? fmemopen(const_cast<std::uint8_t*>(data), size, "rb") : nullptr;
      file != nullptr) {
    GError* error = nullptr;
    GdkPixbuf* pixbuf = module.load(file, &error);
    wholeDone = pixbuf != nullptr;
    if ((pixbuf == nullptr) == (error == nullptr)) __builtin_trap();
    if (pixbuf != nullptr) g_object_unref(pixbuf);
    if (error != nullptr) g_error_free(error);
    std::fclose(file);
  }

  Seen seen;
  GError* error = nullptr;
  gpointer context = module.begin_load(SizeSeen, Prepared, Updated, &seen, &error);
  if (context == nullptr) __builtin_trap();
  const std::size_t piece = size == 0 ? 1 : data[size - 1] % 61 + 1;
  bool fed = true;
  for (std::size_t at = 0; fed && at < size; at += piece) {
    fed = module.load_increment(context, data + at, static_cast<guint>(std::min(piece, size - at)),
                                &error);
  }
  GError* stopError = nullptr;
  const bool stopped = module.stop_load(context, fed ? &stopError : nullptr);
  const bool piecesDone = fed && stopped;
  if (!piecesDone && error == nullptr && stopError == nullptr) __builtin_trap();
  if (piecesDone && !seen.prepared) __builtin_trap();
  if (size > 0 && wholeDone != piecesDone) __builtin_trap();
  if (error != nullptr) g_error_free(error);
  if (stopError != nullptr) g_error_free(stopError);
  return 0;
}
