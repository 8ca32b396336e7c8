// The steps of one conversion.
#include "tools/vnt2png/convert.h"

#include <sys/stat.h>

#include <exception>
#include <memory>
#include <new>

#include "tools/vnt2png/header_text.h"
#include "tools/vnt2png/output_file.h"
#include "tools/vnt2png/picture.h"
#include "tools/vnt2png/png_writer.h"
#include "tools/vnt2png/raster.h"
#include "tools/vnt2png/shown.h"

namespace vnt2png {
namespace {

std::string ExistsRefusal(const std::string& output) {
  return output + " exists and is kept (--force replaces it)";
}

bool Exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {
  }, second{};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The raster to write: the picture or its screen, reduced to a thumbnail when asked. The
// rasters that it is made of are kept in `chain`.
struct RasterChain {
  std::unique_ptr<ShownScreen> shown;
  std::unique_ptr<Raster> base, colour, reduced;
  Raster* result = nullptr;
};

void BuildRaster(const Picture& picture, const Options& options, RasterChain& chain) {
  if (options.rendering == Rendering::AsShown) {
    chain.shown = std::make_unique<ShownScreen>();
    RenderAsShown(picture, *chain.shown);
    chain.base = std::make_unique<FrameRaster>(chain.shown->frame, chain.shown->palette);
  } else {
    chain.base = std::make_unique<SampleRaster>(picture);
  }
  chain.result = chain.base.get();
  if (options.thumbnailSize == 0) return;
  const Size full{chain.base->Width(), chain.base->Height()};
  const Size thumbnail = ThumbnailSize(full, options.thumbnailSize);
  if (thumbnail == full) return;
  // Averaged colours are no longer palette entries.
  chain.colour = std::make_unique<ColourRaster>(*chain.base);
  chain.reduced = std::make_unique<AreaAverageRaster>(*chain.colour, thumbnail);
  chain.result = chain.reduced.get();
}

std::string Convert(const Conversion& conversion, const Options& options) {
  const std::string& output = conversion.output;
  if (!options.force && Exists(output)) return ExistsRefusal(output);
  if (SameFile(conversion.input, output))
    return "its PNG " + output + " would be the picture itself";

  Picture picture;
  const PlaneLayout layout =
      options.rendering == Rendering::AsShown ? PlaneLayout::AsView16 : PlaneLayout::ByPlaneMode;
  if (std::string refusal = ReadPicture(conversion.input, layout, picture); !refusal.empty()) {
    return refusal;
  }
  RasterChain chain;
  BuildRaster(picture, options, chain);

  TemporaryPng png;
  std::string error;
  if (!png.Create(output, error)) return error;
  if (!WritePng(png.File(), *chain.result, HeaderTexts(picture.header), error)) {
    return "cannot write " + output + ": " + error;
  }
  switch (png.Publish(options.force, error)) {
    case PublishResult::Done:
      return {};
    case PublishResult::TargetExists:
      return ExistsRefusal(output);
    case PublishResult::Failed:
      break;
  }
  return error;
}

}  // namespace

std::string ConvertPicture(const Conversion& conversion, const Options& options) {
  try {
    return Convert(conversion, options);
  } catch (const std::bad_alloc&) {
    return "not enough memory";
  } catch (const std::exception& failure) {
    return std::string("failed: ") + failure.what();
  }
}

}  // namespace vnt2png
