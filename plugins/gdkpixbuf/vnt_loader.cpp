// The GdkPixbuf loader module for VANTO 3 pictures (libpixbufloader-vnt.so): whole files
// and bytes fed as they arrive, through the suite's own decoder. It runs inside other
// programs, so nothing here throws past its entry points, keeps state outside a load's
// context or writes to the console.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf-io.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "lib/imagefile/picture.h"

namespace {

void SetError(GError** error, GdkPixbufError code, const std::string& text) {
  g_set_error_literal(error, GDK_PIXBUF_ERROR, code, text.c_str());
}

void SetRefusal(GError** error, const vanto::PictureDecoder& decoder) {
  const bool memory = decoder.refusal() == vanto::Refusal::NoMemory;
  SetError(error, memory ? GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY : GDK_PIXBUF_ERROR_CORRUPT_IMAGE,
           "VANTO 3 picture refused: " + decoder.RefusalText());
}

// The header texts where GdkPixbuf keeps texts of a picture: the PNG keywords as options,
// which gdk_pixbuf_save also writes back as PNG text chunks.
void SetTextOptions(GdkPixbuf* pixbuf, const vanto::ImageHeader& header) {
  const vanto::PictureTexts texts = vanto::TextsOf(header);
  const std::array<std::pair<const char*, std::string>, 3> options = {{
      {"tEXt::Title", texts.title},
      {"tEXt::Author", texts.author},
      {"tEXt::Creation Time", texts.CreationTime()},
  }};
  for (const auto& [key, value] : options) {
    if (!value.empty()) gdk_pixbuf_set_option(pixbuf, key, value.c_str());
  }
}

GdkPixbuf* NewPixbuf(const vanto::Picture& picture, GError** error) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, picture.width, picture.height);
  if (pixbuf == nullptr) {
    SetError(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
             "not enough memory for a " + std::to_string(picture.width) + " x " +
                 std::to_string(picture.height) + " picture");
    return nullptr;
  }
  SetTextOptions(pixbuf, picture.header);
  return pixbuf;
}

// A whole file: read to its end (or to the last sample), then one pixbuf of every row.
GdkPixbuf* LoadFile(FILE* file, GError** error) {
  vanto::PictureDecoder decoder;
  struct stat status {};
  if (fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode)) {
    // A damaged header must not cost hundreds of megabytes for a file of a few bytes.
    decoder.SetFileBytes(static_cast<std::uint64_t>(status.st_size));
  }
  std::array<std::uint8_t, 64 * 1024> buffer;
  while (!decoder.Complete()) {
    const std::size_t count = std::fread(buffer.data(), 1, buffer.size(), file);
    if (count == 0 && std::ferror(file)) {
      SetError(error, GDK_PIXBUF_ERROR_FAILED, "VANTO 3 picture: read error");
      return nullptr;
    }
    if (count == 0 || !decoder.Feed(buffer.data(), count)) break;
  }
  if (!decoder.Finish()) {
    SetRefusal(error, decoder);
    return nullptr;
  }
  const vanto::Picture& picture = decoder.picture();
  GdkPixbuf* pixbuf = NewPixbuf(picture, error);
  if (pixbuf == nullptr) return nullptr;
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const std::size_t stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
  for (int y = 0; y < picture.height; ++y)
    vanto::ExpandRow(picture, y, pixels + y * stride, false);
  return pixbuf;
}

// One incremental load: the decoder fills its planes as bytes arrive; each row of a plane
// that is complete is written into its channel of the pixbuf and reported.
class IncrementalLoad {
 public:
  IncrementalLoad(GdkPixbufModuleSizeFunc sizeFunc, GdkPixbufModulePreparedFunc preparedFunc,
                  GdkPixbufModuleUpdatedFunc updatedFunc, gpointer userData)
      : sizeFunc_(sizeFunc),
        preparedFunc_(preparedFunc),
        updatedFunc_(updatedFunc),
        userData_(userData) {}
  ~IncrementalLoad() {
    if (pixbuf_ != nullptr) g_object_unref(pixbuf_);
  }
  IncrementalLoad(const IncrementalLoad&) = delete;
  IncrementalLoad& operator=(const IncrementalLoad&) = delete;

  bool Feed(const guchar* data, guint size, GError** error) {
    if (!decoder_.Feed(data, size)) {
      SetRefusal(error, decoder_);
      return false;
    }
    if (decoder_.HeaderReady() && pixbuf_ == nullptr && !Prepare(error)) return false;
    if (pixbuf_ != nullptr) ShowNewRows();
    return true;
  }

  bool Stop(GError** error) {
    if (!decoder_.Finish()) {
      SetRefusal(error, decoder_);
      return false;
    }
    return true;
  }

 private:
  bool Prepare(GError** error) {
    const vanto::Picture& picture = decoder_.picture();
    int width = picture.width, height = picture.height;
    // A size of 0 asks for nothing more than the size (gdk_pixbuf_get_file_info).
    if (sizeFunc_ != nullptr) sizeFunc_(&width, &height, userData_);
    if (width <= 0 || height <= 0) {
      SetError(error, GDK_PIXBUF_ERROR_FAILED, "VANTO 3 picture: no pixels asked for");
      return false;
    }
    pixbuf_ = NewPixbuf(picture, error);
    if (pixbuf_ == nullptr) return false;
    if (preparedFunc_ != nullptr) preparedFunc_(pixbuf_, nullptr, userData_);
    return true;
  }

  // Rows of plane `plane` from `from` up to `to`: red (the first plane) writes whole
  // pixels with green and blue still 0, green and blue their own channel; a grey plane
  // gives all three.
  void WriteRows(std::size_t plane, int from, int to) {
    const vanto::Picture& picture = decoder_.picture();
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf_);
    const std::size_t stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf_));
    for (int y = from; y < to; ++y) {
      const std::uint8_t* samples =
          picture.planes[plane].data() + static_cast<std::size_t>(y) * picture.width;
      guchar* out = pixels + y * stride;
      for (int x = 0; x < picture.width; ++x, out += 3) {
        const std::uint8_t value = vanto::ExpandSample(samples[x]);
        if (picture.grey) {
          out[0] = out[1] = out[2] = value;
        } else if (plane == 0) {
          out[0] = value;
          out[1] = out[2] = 0;
        } else {
          out[plane] = value;
        }
      }
    }
  }

  void ShowNewRows() {
    const vanto::Picture& picture = decoder_.picture();
    const std::uint64_t pixels = picture.PixelCount();
    for (std::size_t plane = 0; plane < picture.planes.size(); ++plane) {
      const std::uint64_t start = plane * pixels;
      const std::uint64_t decoded = decoder_.SamplesDecoded();
      const std::uint64_t inPlane = decoded <= start ? 0 : std::min(decoded - start, pixels);
      const int rows = static_cast<int>(inPlane / picture.width);
      if (rows <= rowsShown_[plane]) continue;
      WriteRows(plane, rowsShown_[plane], rows);
      if (updatedFunc_ != nullptr) {
        updatedFunc_(pixbuf_, 0, rowsShown_[plane], picture.width, rows - rowsShown_[plane],
                     userData_);
      }
      rowsShown_[plane] = rows;
    }
  }

  GdkPixbufModuleSizeFunc sizeFunc_;
  GdkPixbufModulePreparedFunc preparedFunc_;
  GdkPixbufModuleUpdatedFunc updatedFunc_;
  gpointer userData_;
  vanto::PictureDecoder decoder_;
  GdkPixbuf* pixbuf_ = nullptr;
  std::array<int, 3> rowsShown_{};
};

// Every entry point catches whatever the C++ side might throw: GdkPixbuf and its callers
// are C.
template <typename Body>
auto Guarded(GError** error, auto failed, Body body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    SetError(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "VANTO 3 picture: not enough memory");
  } catch (const std::exception& failure) {
    SetError(error, GDK_PIXBUF_ERROR_FAILED, std::string("VANTO 3 picture: ") + failure.what());
  } catch (...) {
    SetError(error, GDK_PIXBUF_ERROR_FAILED, "VANTO 3 picture: failed");
  }
  return failed;
}

GdkPixbuf* Load(FILE* file, GError** error) {
  return Guarded(error, static_cast<GdkPixbuf*>(nullptr), [&] { return LoadFile(file, error); });
}

gpointer BeginLoad(GdkPixbufModuleSizeFunc sizeFunc, GdkPixbufModulePreparedFunc preparedFunc,
                   GdkPixbufModuleUpdatedFunc updatedFunc, gpointer userData, GError** error) {
  return Guarded(error, static_cast<gpointer>(nullptr), [&]() -> gpointer {
    return new IncrementalLoad(sizeFunc, preparedFunc, updatedFunc, userData);
  });
}

gboolean LoadIncrement(gpointer context, const guchar* data, guint size, GError** error) {
  return Guarded(error, gboolean{FALSE}, [&]() -> gboolean {
    return static_cast<IncrementalLoad*>(context)->Feed(data, size, error) ? TRUE : FALSE;
  });
}

gboolean StopLoad(gpointer context, GError** error) {
  const std::unique_ptr<IncrementalLoad> load(static_cast<IncrementalLoad*>(context));
  return Guarded(error, gboolean{FALSE},
                 [&]() -> gboolean { return load->Stop(error) ? TRUE : FALSE; });
}

// "Q_3" at offset 0; without a mask every byte must match.
GdkPixbufModulePattern kSignature[] = {
    {const_cast<char*>("Q_3"), nullptr, 100},
    {nullptr, nullptr, 0},
};
const gchar* kMimeTypes[] = {"image/x-vanto", nullptr};
const gchar* kExtensions[] = {"vnt", nullptr};

}  // namespace

extern "C" {

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module) {
  module->load = Load;
  module->begin_load = BeginLoad;
  module->stop_load = StopLoad;
  module->load_increment = LoadIncrement;
}

G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info) {
  info->name = const_cast<gchar*>("vnt");
  info->signature = kSignature;
  info->domain = nullptr;
  info->description = const_cast<gchar*>("VANTO 3 picture");
  info->mime_types = const_cast<gchar**>(kMimeTypes);
  info->extensions = const_cast<gchar**>(kExtensions);
  // Each load keeps all its state in its own context.
  info->flags = GDK_PIXBUF_FORMAT_THREADSAFE;
  info->license = const_cast<gchar*>("Other");
}

}  // extern "C"
