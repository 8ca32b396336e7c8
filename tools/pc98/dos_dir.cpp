// The DOS view of a directory, for tracing an alias back to its host file.
#include "tools/pc98/dos_dir.h"

#include <sys/stat.h>

#include <cstdio>

#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_file.h"
#include "platform/host/shown_name.h"

namespace pc98tool {
namespace {

constexpr const char* kDirHelp =
    "Usage: pc98 dir [PATTERN]\n"
    "\n"
    "Lists a directory as the DOS programs of the suite see it: each DOS name beside the\n"
    "host name it stands for. Host names whose Shift-JIS (CP932) form is an 8.3 name are\n"
    "DOS names as they are (letters a-z in upper case); other names are listed under\n"
    "their aliases (MYLONG~1.VNT), which every program of the suite opens. PATTERN is a\n"
    "DOS pattern such as *.VNT or PICS\\*.* (default *.*); a directory lists all of it.\n"
    "Control characters and bytes that are no UTF-8 in host names are shown as \\xNN.\n";

constexpr std::size_t kDosNameColumns = 12;

// A host name shown so that it cannot move the cursor or change the terminal, and so that
// two different names never look the same: every escape is \xNN, and in the listing a
// backslash is doubled.
std::string Shown(std::string_view name, bool doubleBackslashes = true) {
  return host::ShownName(name, {.hexOnly = true, .doubleBackslashes = doubleBackslashes});
}

int Fail(const std::string& message, int code) {
  std::fprintf(stderr, "pc98: dir: %s\n", message.c_str());
  return code;
}

}  // namespace

std::string DirLine(std::string_view dosName, std::string_view hostName, bool directory) {
  std::string line(dosName);
  // A column per CP932 byte, as the DOS programs' text screen counts them.
  const std::size_t width = pc98::DosByteLength(dosName);
  if (width < kDosNameColumns) line.append(kDosNameColumns - width, ' ');
  line += "  ";
  line += Shown(hostName);
  if (directory) line += '/';
  return line;
}

int Dir(const std::vector<std::string_view>& args) {
  std::vector<std::string_view> operands;
  bool optionsEnded = false;
  for (const std::string_view arg : args) {
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
      std::fputs(kDirHelp, stdout);
      return 0;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      return Fail("unknown option " + std::string(arg) + " (see pc98 dir --help)", 2);
    } else {
      operands.push_back(arg);
    }
  }
  if (operands.size() > 1) return Fail("takes at most one PATTERN (see pc98 dir --help)", 2);
  std::string pattern = operands.empty() ? "*.*" : std::string(operands[0]);
  // A directory named by itself is listed whole, as DOS's DIR does.
  std::string hostPath;
  struct stat info {};
  if (pc98::ResolveDosPath(pattern, hostPath) == pc98::DosError::None &&
      stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    pattern += pattern.back() == '/' || pattern.back() == '\\' ? "*.*" : "\\*.*";
  }
  pc98::DosDirectorySearch search;
  const std::uint8_t everything = pc98::DosAttribute::ReadOnly | pc98::DosAttribute::Hidden |
                                  pc98::DosAttribute::System | pc98::DosAttribute::Directory |
                                  pc98::DosAttribute::Archive;
  pc98::DosError result = search.FindFirst(pattern, everything);
  if (result == pc98::DosError::PathNotFound)
    return Fail("path not found: " + Shown(pattern, false), 1);
  if (result != pc98::DosError::None) return Fail("file not found: " + Shown(pattern, false), 1);
  for (; result == pc98::DosError::None; result = search.FindNext()) {
    const pc98::DosFoundFile& found = search.Found();
    const bool directory = (found.attributes & pc98::DosAttribute::Directory) != 0;
    std::printf("%s\n", DirLine(found.name, found.hostName, directory).c_str());
  }
  return 0;
}

}  // namespace pc98tool
