// Standard output through a temporary file in a directory of this process's own (mode 0700).
#include "tools/pc98/standard_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace pc98tool {
namespace {

bool CopyToStandardOutput(const std::string& path, std::string& error) {
  const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = std::string("cannot read the PNG back: ") + std::strerror(errno);
    return false;
  }
  std::fflush(stdout);
  char block[65536];
  bool ok = true;
  for (;;) {
    const ssize_t got = read(in, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) {
        error = std::string("cannot read the PNG back: ") + std::strerror(errno);
        ok = false;
      }
      break;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(STDOUT_FILENO, block + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) {
        error = std::string("cannot write to standard output: ") + std::strerror(errno);
        close(in);
        return false;
      }
      done += put;
    }
  }
  close(in);
  return ok;
}

}  // namespace

bool WriteFileOrStandardOutput(const std::string& path,
                               const std::function<bool(const std::string&, std::string&)>& write,
                               std::string& error) {
  if (path != kStandardStream) return write(path, error);
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/pc98-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) {
    error = "cannot make a temporary directory for standard output: " +
            std::string(std::strerror(errno));
    return false;
  }
  const std::string file = dir + "/page.png";
  bool ok = write(file, error);
  if (ok) ok = CopyToStandardOutput(file, error);
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return ok;
}

std::string InputPath(const std::string& path) {
  return path == kStandardStream ? "/dev/stdin" : path;
}

}  // namespace pc98tool
