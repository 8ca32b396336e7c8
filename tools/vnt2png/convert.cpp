// The steps of one conversion.
#include "tools/vnt2png/convert.h"

#include <sys/stat.h>

#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "platform/host/output_file.h"
#include "platform/host/shown_name.h"
#include "tools/vnt2png/header_text.h"
#include "tools/vnt2png/output_file.h"
#include "tools/vnt2png/picture.h"
#include "tools/vnt2png/png_writer.h"
#include "tools/vnt2png/raster.h"
#include "tools/vnt2png/shown.h"

namespace vnt2png {
namespace {

std::string ExistsRefusal(const std::string& output) {
  return output + " appeared while it was written, and is kept";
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

// Whether the file at `a` was modified later than the one at `b`.
bool Newer(const std::string& a, const std::string& b) {
  struct stat first {
  }, second{};
  if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return true;
  if (first.st_mtim.tv_sec != second.st_mtim.tv_sec) {
    return first.st_mtim.tv_sec > second.st_mtim.tv_sec;
  }
  return first.st_mtim.tv_nsec > second.st_mtim.tv_nsec;
}

// How an attempt at a conversion ended: the refusal (empty when converted), and whether it
// was for want of memory, which the picture may have when it is converted alone.
struct Attempt {
  std::string refusal;
  bool noMemory = false;
};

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

// Reads, renders and writes; the PNG's place has been decided by the caller. The memory of
// the decoded picture is reserved in `budget` (alone, when asked) once its header is read.
Attempt Write(const Conversion& conversion, const Options& options, bool replace,
              MemoryBudget* budget, bool alone) {
  const std::string& output = conversion.output;
  const bool asShown = options.rendering == Rendering::AsShown;
  const bool fromStream = conversion.input == kStandardStream;
  // Made before the picture, so that it is given back after the picture and its rasters.
  std::optional<Reservation> reservation;
  const BeforePlanes reserve = [&](const Picture* read) {
    reservation.emplace(budget, fromStream ? 0 : ConversionBytes(read, asShown), alone);
  };
  Picture picture;
  const PlaneLayout layout = asShown ? PlaneLayout::AsView16 : PlaneLayout::ByPlaneMode;
  vanto::Refusal decoderRefusal = vanto::Refusal::None;
  if (std::string refusal =
          ReadPicture(conversion.input, layout, picture, &decoderRefusal, reserve);
      !refusal.empty()) {
    return {std::move(refusal), decoderRefusal == vanto::Refusal::NoMemory};
  }
  RasterChain chain;
  BuildRaster(picture, options, chain);

  if (output == kStandardStream) {
    const host::Status written = WritePng(stdout, *chain.result, HeaderTexts(picture.header));
    if (!written || std::fflush(stdout) != 0) {
      return {"cannot write the PNG to standard output" +
              (written ? std::string() : ": " + written.Message())};
    }
    return {};
  }
  host::OutputFile png;
  const host::Status opened =
      png.Open(output, replace ? host::Existing::Replace : host::Existing::Keep);
  if (!opened) return {png.TargetExists() ? ExistsRefusal(output) : opened.Message()};
  if (const host::Status written =
          WritePng(png.Stream(), *chain.result, HeaderTexts(picture.header));
      !written) {
    return {"cannot write " + host::ShownName(output) + ": " + written.Message()};
  }
  const host::Status committed = png.Commit();
  if (!committed) return {png.TargetExists() ? ExistsRefusal(output) : committed.Message()};
  return {};
}

// Write, with running out of memory as a refusal.
Attempt TryWrite(const Conversion& conversion, const Options& options, bool replace,
                 MemoryBudget* budget, bool alone) {
  try {
    return Write(conversion, options, replace, budget, alone);
  } catch (const std::bad_alloc&) {
    return {"not enough memory", true};
  }
}

ConversionResult Convert(const Conversion& conversion, const Options& options,
                         MemoryBudget* budget) {
  const std::string& input = conversion.input;
  const std::string& output = conversion.output;
  const bool toStream = output == kStandardStream;
  const bool fromStream = input == kStandardStream;
  if (!toStream && !fromStream && SameFile(input, output)) {
    return {Outcome::Refused, "its PNG " + output + " would be the picture itself"};
  }
  bool replace = options.force;
  if (!toStream && !options.force && Exists(output)) {
    // Without a time of its own, a picture from standard input is always newer.
    if (!options.update || (!fromStream && !Newer(input, output))) return {Outcome::Skipped, {}};
    replace = true;
  }

  if (!conversion.directory.empty()) {
    std::error_code error;
    std::filesystem::create_directories(conversion.directory, error);
    if (error) {
      return {Outcome::Refused,
              "cannot make the directory " + conversion.directory + ": " + error.message()};
    }
  }
  Attempt attempt = TryWrite(conversion, options, replace, budget, false);
  // Beside other pictures the memory can run out where this one alone would fit: it is
  // tried once more with the memory to itself.
  if (budget != nullptr && attempt.noMemory) {
    attempt = TryWrite(conversion, options, replace, budget, true);
  }
  if (!attempt.refusal.empty()) return {Outcome::Refused, attempt.refusal};
  return {};
}

}  // namespace

ConversionResult ConvertPicture(const Conversion& conversion, const Options& options,
                                MemoryBudget* budget) {
  try {
    return Convert(conversion, options, budget);
  } catch (const std::bad_alloc&) {
    return {Outcome::Refused, "not enough memory"};
  } catch (const std::exception& failure) {
    return {Outcome::Refused, std::string("failed: ") + failure.what()};
  }
}

}  // namespace vnt2png
