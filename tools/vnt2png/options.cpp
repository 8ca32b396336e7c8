// Options of vnt2png: short and long forms, values after a space or an equals sign.
#include "tools/vnt2png/options.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace vnt2png {
namespace {

// More threads than this only add memory: every one holds a decoded picture.
constexpr int kMaxJobs = 256;
constexpr int kMaxThumbnailSize = 65535;  // no side of a picture is longer

std::optional<int> ParseCount(std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

CommandLine UsageError(std::string message) {
  CommandLine line;
  line.action = CommandLine::Action::Usage;
  line.error = std::move(message);
  return line;
}

}  // namespace

const char* UsageText() {
  return "usage: vnt2png [OPTIONS] FILE.VNT...\n"
         "\n"
         "Converts VANTO 3 pictures to PNG files. Each picture's 5-bit samples become 8-bit\n"
         "values v * 8 + v / 4 (0..255): RGB for three-plane pictures, grey for one-plane\n"
         "pictures. The PNG is written beside its picture under the picture's name with the\n"
         "extension .png, and the producer, date, time and text16 fields go into its text\n"
         "chunks (Author, Creation Time, Title).\n"
         "\n"
         "options:\n"
         "  -o, --output-dir DIR  write the PNGs into DIR (created when missing)\n"
         "      --output FILE     write the PNG of the one FILE.VNT to FILE\n"
         "      --as-shown        write what view16 shows: a 640x400 indexed PNG of 16 colours\n"
         "  -s, --size N          a thumbnail: at most N pixels on the longer side, averaged\n"
         "  -j, --jobs N          convert N files at a time (0 or auto: one per core)\n"
         "  -f, --force           replace PNGs that exist (they are kept otherwise)\n"
         "  -q, --quiet           no progress line and no summary\n"
         "  -h, --help            this text\n"
         "\n"
         "Pictures are at most 268435456 pixels (16384 x 16384); with --as-shown at most\n"
         "640 x 400 and 64000 pixels, as view16 shows them.\n"
         "Exit codes: 0 every file converted, 1 a file was refused, 2 wrong usage.\n";
}

CommandLine ParseCommandLine(const std::vector<std::string>& args, int cores) {
  CommandLine line;
  Options& options = line.options;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options.inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // "--name=value" and "-jVALUE" carry their value; otherwise a valued option takes the
    // next argument.
    std::string name = arg;
    std::optional<std::string> attached;
    if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
      name = arg.substr(0, eq);
      attached = arg.substr(eq + 1);
    } else if (!arg.starts_with("--") && arg.size() > 2 &&
               std::string_view("osj").find(arg[1]) != std::string_view::npos) {
      name = arg.substr(0, 2);
      attached = arg.substr(2);
    }
    const auto value = [&]() -> std::optional<std::string> {
      if (attached) return attached;
      if (i + 1 < args.size()) return args[++i];
      return std::nullopt;
    };
    const auto flag = [&](bool& target) {
      if (attached) return false;
      target = true;
      return true;
    };

    if (name == "-h" || name == "--help") {
      line.action = CommandLine::Action::Help;
      return line;
    } else if (name == "-f" || name == "--force") {
      if (!flag(options.force)) return UsageError(name + " takes no value");
    } else if (name == "-q" || name == "--quiet") {
      if (!flag(options.quiet)) return UsageError(name + " takes no value");
    } else if (name == "--as-shown") {
      if (attached) return UsageError(name + " takes no value");
      options.rendering = Rendering::AsShown;
    } else if (name == "-o" || name == "--output-dir") {
      const auto dir = value();
      if (!dir || dir->empty()) return UsageError(name + " needs a directory");
      options.outputDir = *dir;
    } else if (name == "--output") {
      const auto file = value();
      if (!file || file->empty()) return UsageError(name + " needs a file name");
      options.outputFile = *file;
    } else if (name == "-s" || name == "--size") {
      const auto text = value();
      const auto size = text ? ParseCount(*text, 1, kMaxThumbnailSize) : std::nullopt;
      if (!size) return UsageError(name + " needs a number of pixels from 1 to 65535");
      options.thumbnailSize = *size;
    } else if (name == "-j" || name == "--jobs") {
      const auto text = value();
      const auto jobs = text == "auto" ? std::optional<int>(0)
                        : text         ? ParseCount(*text, 0, kMaxJobs)
                                       : std::nullopt;
      if (!jobs) return UsageError(name + " needs a number from 0 to 256, or auto");
      options.jobs = *jobs == 0 ? (cores > 0 ? cores : 1) : *jobs;
    } else {
      return UsageError("unknown option " + arg);
    }
  }

  if (options.inputs.empty()) return UsageError("no picture files given");
  if (!options.outputFile.empty()) {
    if (options.inputs.size() != 1) return UsageError("--output takes exactly one picture file");
    if (!options.outputDir.empty()) return UsageError("--output and -o exclude each other");
  }
  return line;
}

}  // namespace vnt2png
