// The command line of vnt2png: what to convert, where to, and how.
#pragma once

#include <string>
#include <vector>

namespace vnt2png {

inline constexpr int kExitConverted = 0;  // every file converted
inline constexpr int kExitRefused = 1;    // at least one file refused
inline constexpr int kExitUsage = 2;      // the command line was wrong; nothing converted

enum class Rendering {
  Exact,    // the picture's own samples, 8 bits each, grey for one-plane files
  AsShown,  // view16's 640 x 400 screen of 16 colours
};

struct Options {
  std::vector<std::string> inputs;
  std::string outputDir;   // -o DIR: PNGs go there instead of beside their pictures
  std::string outputFile;  // --output FILE: the one input's PNG goes exactly there
  Rendering rendering = Rendering::Exact;
  int thumbnailSize = 0;   // --size N: at most N pixels on the longer side; 0: full size
  int jobs = 1;            // converting threads
  bool force = false;      // replace PNGs that exist
  bool update = false;     // replace PNGs older than their pictures; skip the others
  bool recursive = false;  // walk directories among the inputs for *.vnt
  bool verbose = false;    // one line per converted picture
  bool quiet = false;      // no progress line, no summary
};

// The name that stands for standard input (as a picture) or output (as --output).
inline constexpr const char* kStandardStream = "-";

struct CommandLine {
  enum class Action { Convert, Help, Version, Usage } action = Action::Convert;
  Options options;
  std::string error;  // for Usage: one line saying what is wrong
};

// Reads the arguments after the program name. `cores` is what --jobs 0 and --jobs auto
// stand for.
CommandLine ParseCommandLine(const std::vector<std::string>& args, int cores);

// The text of --help.
const char* UsageText();

}  // namespace vnt2png
