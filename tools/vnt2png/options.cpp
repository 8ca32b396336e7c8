// Options of vnt2png through getopt_long: short options bundle (-qf), long ones take their
// value after a space or an equals sign.
#include "tools/vnt2png/options.h"

#include <getopt.h>

#include <charconv>
#include <optional>
#include <string_view>

namespace vnt2png {
namespace {

// More threads than this only add memory: every one holds a decoded picture.
constexpr int kMaxJobs = 256;
constexpr int kMaxThumbnailSize = 65535;  // no side of a picture is longer

// The whole text has to be the number. "12x" stops at the x, an empty text or a leading space
// yields no number, and a value too large for int comes back as an error, so all of these give
// nullopt. A minus sign does parse, and the lower bound then rejects it.
std::optional<int> ParseCount(std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// The result carries default options: returning it from the middle of parsing drops whatever had
// been read up to then.
CommandLine UsageError(std::string message) {
  CommandLine line;
  line.action = CommandLine::Action::Usage;
  line.error = std::move(message);
  return line;
}

}  // namespace

// The list is kept by hand: an option added to kLongOptions and to the short option string in
// ParseCommandLine needs its line here too.
const char* UsageText() {
  return "Usage: vnt2png [OPTIONS] FILE.VNT...\n"
         "       vnt2png [OPTIONS] --output OUT.png FILE.VNT\n"
         "Converts VANTO 3 pictures to PNG files. Each picture's 5-bit samples become 8-bit\n"
         "values v * 8 + v / 4 (0..255): RGB for three-plane pictures, grey for one-plane\n"
         "pictures. The PNG is written beside its picture under the picture's name with the\n"
         "extension .png, and the producer, date, time and text16 fields go into its text\n"
         "chunks (Author, Creation Time, Title). A PNG that exists is skipped.\n"
         "\n"
         "Options:\n"
         "  -o, --output-dir=DIR  write the PNGs into DIR (created when missing)\n"
         "      --output=FILE     write the PNG of the one FILE.VNT to FILE (- for standard\n"
         "                        output; then there is no summary)\n"
         "  -r, --recursive       convert the *.vnt files (any letter case) of directories and\n"
         "                        their subdirectories; with -o their paths are kept under DIR\n"
         "      --as-shown        write what view16 shows: a 640x400 indexed PNG of 16 colours\n"
         "  -s, --size=N          a thumbnail: at most N pixels on the longer side, averaged\n"
         "  -j, --jobs=N          convert N files at a time (0 or auto: one per core)\n"
         "  -u, --update          replace PNGs older than their pictures, skip the others\n"
         "  -f, --force           replace every PNG that exists\n"
         "  -v, --verbose         list each picture converted (FILE.VNT -> FILE.png)\n"
         "  -q, --quiet           no progress line and no summary\n"
         "  -h, --help            this text\n"
         "      --version         the version\n"
         "A FILE.VNT of - is read from standard input (with --output).\n"
         "\n"
         "Limits:\n"
         "  Pictures are at most 268435456 pixels (16384 x 16384); with --as-shown at most\n"
         "  640 x 400 and 64000 pixels, as view16 shows them. Pictures converted at once share\n"
         "  the memory there is: a large one waits until it fits.\n"
         "\n"
         "Exit codes:\n"
         "  0 every picture converted or skipped, 1 a picture refused or the output directory\n"
         "  unusable, 2 wrong usage.\n";
}

// Works in two stages: the loop reads options one by one and returns at the first bad one, then
// the checks after it judge the combination. getopt_long keeps its state in globals (optind,
// optarg, optopt), so two calls must not run at the same time.
CommandLine ParseCommandLine(const std::vector<std::string>& args, int cores) {
  CommandLine line;
  Options& options = line.options;
  // Codes from 256 up lie above every character, so an option with only a long name cannot be
  // mistaken for a short option's letter.
  enum : int { kOutput = 256, kAsShown, kVersion };
  static const option kLongOptions[] = {
      {"output-dir", required_argument, nullptr, 'o'},
      {"output", required_argument, nullptr, kOutput},
      {"recursive", no_argument, nullptr, 'r'},
      {"as-shown", no_argument, nullptr, kAsShown},
      {"size", required_argument, nullptr, 's'},
      {"jobs", required_argument, nullptr, 'j'},
      {"update", no_argument, nullptr, 'u'},
      {"force", no_argument, nullptr, 'f'},
      {"verbose", no_argument, nullptr, 'v'},
      {"quiet", no_argument, nullptr, 'q'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, kVersion},
      {nullptr, 0, nullptr, 0},
  };
  // getopt_long wants an argv as main gets it: the program name first, which it skips, and
  // pointers to writable characters that it may reorder. The copy leaves `args` untouched.
  std::vector<std::string> words = {"vnt2png"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of `words`, which must not grow or change after this.
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  // The messages are this program's own; optind 0 makes glibc start afresh.
  opterr = 0;
  optind = 0;
  bool help = false, version = false;
  // The long option that an error is about ("--size"), or empty for a short one: glibc
  // leaves the option's element last among those it has read.
  const auto longName = [&]() -> std::string {
    // Keeps the index optind - 1 inside the real arguments.
    if (optind < 1 || optind > argc) return {};
    const std::string arg = argv[optind - 1];
    if (!arg.starts_with("--")) return {};
    const std::string name = arg.substr(0, arg.find('='));
    // glibc sets optopt to 0 for a long option it cannot identify, so the name is reported as it
    // was typed.
    if (optopt == 0) return name;
    for (const option& known : kLongOptions) {
      // Inside a bundle optind has not moved on yet, so the element looked at may be an earlier
      // one. With "--quiet -xf" the error about x finds "--quiet", whose code is q and not x;
      // nothing matches and the error is reported for the short option.
      if (known.name != nullptr && known.val == optopt && name == std::string("--") + known.name) {
        return name;
      }
    }
    return {};
  };
  for (;;) {
    // The leading colon makes a missing value come back as ':' instead of '?', which gives the two
    // errors their own cases below.
    const int code = getopt_long(argc, argv.data(), ":o:rs:j:ufvqh", kLongOptions, nullptr);
    if (code == -1) break;
    // optarg is null for an option without a value, and a std::string must not be built from null.
    const std::string value = optarg != nullptr ? optarg : "";
    switch (code) {
      case 'h':
        // Only noted here, so a wrong option further along still ends in a usage error.
        help = true;
        break;
      case kVersion:
        version = true;
        break;
      case 'f':
        options.force = true;
        break;
      case 'u':
        options.update = true;
        break;
      case 'q':
        options.quiet = true;
        break;
      case 'v':
        options.verbose = true;
        break;
      case 'r':
        options.recursive = true;
        break;
      case kAsShown:
        options.rendering = Rendering::AsShown;
        break;
      case 'o':
        // An empty outputDir means "not given" everywhere else, so "--output-dir=" would otherwise
        // be ignored silently.
        if (value.empty()) return UsageError("-o needs a directory");
        options.outputDir = value;
        break;
      case kOutput:
        if (value.empty()) return UsageError("--output needs a file name");
        options.outputFile = value;
        break;
      case 's': {
        // Zero is refused because thumbnailSize 0 stands for full size.
        const auto size = ParseCount(value, 1, kMaxThumbnailSize);
        // The bounds are spelled out in this message and in the one for --jobs; they have to
        // follow kMaxThumbnailSize and kMaxJobs.
        if (!size) return UsageError("--size needs a number of pixels from 1 to 65535");
        options.thumbnailSize = *size;
        break;
      }
      case 'j': {
        const auto jobs = value == "auto" ? std::optional<int>(0) : ParseCount(value, 0, kMaxJobs);
        if (!jobs) return UsageError("--jobs needs a number from 0 to 256, or auto");
        // With 8 cores, "-j 0" and "-j auto" both give 8; a core count of 0 or less falls back to
        // one thread.
        options.jobs = *jobs == 0 ? (cores > 0 ? cores : 1) : *jobs;
        break;
      }
      case ':': {
        const std::string name = longName();
        // For a short option optopt holds its letter, which gives "-s needs a value".
        return UsageError((name.empty() ? std::string("-") + static_cast<char>(optopt) : name) +
                          " needs a value");
      }
      default: {
        const std::string name = longName();
        if (!name.empty()) {
          // "--bogus" leaves optopt at 0 and is unknown; "--quiet=1" leaves it at q, a known
          // option that was given a value.
          return UsageError(name + (optopt == 0 ? " is an unknown option" : " takes no value"));
        }
        return UsageError(std::string("-") + static_cast<char>(optopt) + " is an unknown option");
      }
    }
  }
  // Help and version return before the checks on inputs, so neither needs a picture file; help
  // wins when both are given.
  if (help) {
    line.action = CommandLine::Action::Help;
    return line;
  }
  if (version) {
    line.action = CommandLine::Action::Version;
    return line;
  }
  // getopt_long by default moves the other arguments behind the options, so the inputs start at
  // optind even when they were typed between options.
  for (int i = optind; i < argc; ++i)
    options.inputs.emplace_back(argv[i]);

  // The combinations are checked only now, so the order in which the options were typed does not
  // matter.
  if (options.inputs.empty()) return UsageError("no picture files given");
  if (options.force && options.update) return UsageError("--force and --update exclude each other");
  if (!options.outputFile.empty()) {
    if (options.inputs.size() != 1) return UsageError("--output takes exactly one picture file");
    if (!options.outputDir.empty()) return UsageError("--output and -o exclude each other");
    if (options.recursive) return UsageError("--output and --recursive exclude each other");
  }
  for (const std::string& input : options.inputs) {
    // Standard input has no file name from which the PNG's name could be made.
    if (input == kStandardStream && options.outputFile.empty()) {
      return UsageError("a picture from standard input (-) needs --output FILE");
    }
  }
  return line;
}

}  // namespace vnt2png
