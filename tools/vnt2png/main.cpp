// vnt2png [options] FILE.VNT...: VANTO 3 pictures to PNG files.
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/shown_name.h"
#include "platform/suite_version.h"
#include "tools/vnt2png/batch.h"
#include "tools/vnt2png/options.h"

// Parses the arguments into one action; help and version return the exit code of a successful run,
// and only Convert leaves the switch to reach the batch.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // hardware_concurrency may return 0 when the count is unknown; RunBatch raises a job count below
  // 1 to 1.
  const vnt2png::CommandLine line =
      vnt2png::ParseCommandLine(args, static_cast<int>(std::thread::hardware_concurrency()));
  switch (line.action) {
    case vnt2png::CommandLine::Action::Help:
      std::fputs(vnt2png::UsageText(), stdout);
      return vnt2png::kExitConverted;
    case vnt2png::CommandLine::Action::Version:
      pc98::PrintVersion("vnt2png");
      return vnt2png::kExitConverted;
    case vnt2png::CommandLine::Action::Usage:
      std::fprintf(stderr, "vnt2png: %s (see vnt2png --help)\n",
                   host::ShownName(line.error).c_str());
      return vnt2png::kExitUsage;
    case vnt2png::CommandLine::Action::Convert:
      break;
  }
  // One refused picture makes the exit code kExitRefused, even when the others were converted.
  return vnt2png::RunBatch(line.options, stdout, stderr);
}
