// A small GdkPixbuf program, as image viewers use the library: loads a picture whole
// (gdk_pixbuf_new_from_file) or fed in pieces through a GdkPixbufLoader, and writes what it
// got for the tests.
//   gdkpixbuf_client [--pieces N] FILE OUT.ppm
// Prints "format NAME", "size W H", one "option KEY=VALUE" per text option and "updated N"
// (rows reported as they arrived); on failure "error DOMAIN CODE: MESSAGE" and exit code 1.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Takes ownership of `error`, which must be set, and frees it. The returned 1 is the exit code, so
// main can end with `return Fail(error)`.
int Fail(GError* error) {
  std::cout << "error " << g_quark_to_string(error->domain) << " " << error->code << ": "
            << error->message << "\n";
  g_error_free(error);
  return 1;
}

// Handler for "area-updated"; `rows` must point to a long. It adds up reported heights, not
// distinct rows: a 200-row picture reported once for each of three planes counts 600.
void CountRows(GdkPixbufLoader*, int, int, int, int height, gpointer rows) {
  *static_cast<long*>(rows) += height;
}

// Takes the first three bytes of each pixel, so an alpha channel is dropped. Rows are found by the
// stride because they may be padded: with 5 pixels of 3 channels and a stride of 16, row 2 starts
// at byte 32, not 30.
bool WritePpm(GdkPixbuf* pixbuf, const char* path) {
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << width << " " << height << "\n255\n";
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      out.write(reinterpret_cast<const char*>(pixels + y * stride + x * channels), 3);
  }
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t piece = 0;
  int arg = 1;
  if (argc > 2 && std::strcmp(argv[1], "--pieces") == 0) {
    // Text that is no number gives 0, which selects loading the file whole.
    piece = std::strtoul(argv[2], nullptr, 10);
    arg = 3;
  }
  if (argc - arg != 2) {
    std::cerr << "usage: gdkpixbuf_client [--pieces N] FILE OUT.ppm\n";
    return 2;
  }
  const char* path = argv[arg];
  GError* error = nullptr;
  GdkPixbuf* pixbuf = nullptr;
  long rowsUpdated = 0;
  std::string format;
  if (piece == 0) {
    pixbuf = gdk_pixbuf_new_from_file(path, &error);
    if (pixbuf == nullptr) return Fail(error);
    int width = 0, height = 0;
    // The pixbuf does not tell which format it came from, so the file is probed again by path.
    if (GdkPixbufFormat* info = gdk_pixbuf_get_file_info(path, &width, &height)) {
      gchar* name = gdk_pixbuf_format_get_name(info);
      format = name;
      g_free(name);
    }
  } else {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    g_signal_connect(loader, "area-updated", G_CALLBACK(CountRows), &rowsUpdated);
    // The last piece may be shorter: 10,000 bytes in pieces of 4097 go in as 4097, 4097 and 1806.
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      const std::size_t size = std::min(piece, bytes.size() - at);
      if (!gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data() + at), size,
                                   &error)) {
        // GdkPixbuf warns when an unclosed loader is finalized. The null keeps the error from the
        // write as the one reported.
        gdk_pixbuf_loader_close(loader, nullptr);
        g_object_unref(loader);
        return Fail(error);
      }
    }
    // Closing marks the end of the data, so a file that stops too early can fail here after every
    // write succeeded.
    if (!gdk_pixbuf_loader_close(loader, &error)) {
      g_object_unref(loader);
      return Fail(error);
    }
    // The loader owns its pixbuf; the extra reference keeps it alive after the loader is released.
    pixbuf = GDK_PIXBUF(g_object_ref(gdk_pixbuf_loader_get_pixbuf(loader)));
    if (GdkPixbufFormat* info = gdk_pixbuf_loader_get_format(loader)) {
      gchar* name = gdk_pixbuf_format_get_name(info);
      format = name;
      g_free(name);
    }
    g_object_unref(loader);
  }
  std::cout << "format " << format << "\n";
  std::cout << "size " << gdk_pixbuf_get_width(pixbuf) << " " << gdk_pixbuf_get_height(pixbuf)
            << "\n";
  if (GHashTable* options = gdk_pixbuf_get_options(pixbuf)) {
    GHashTableIter iter;
    gpointer key, value;
    g_hash_table_iter_init(&iter, options);
    std::vector<std::string> lines;
    while (g_hash_table_iter_next(&iter, &key, &value)) {
      lines.push_back(std::string("option ") + static_cast<const char*>(key) + "=" +
                      static_cast<const char*>(value));
    }
    // Hash table order is unspecified; sorting keeps the output stable.
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines)
      std::cout << line << "\n";
    g_hash_table_destroy(options);
  }
  if (piece != 0) std::cout << "updated " << rowsUpdated << "\n";
  const bool written = WritePpm(pixbuf, argv[arg + 1]);
  g_object_unref(pixbuf);
  return written ? 0 : 1;
}
