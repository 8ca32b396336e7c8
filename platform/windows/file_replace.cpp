// The replacement: resolve links to the file they name, then either write into a special
// file or rename a finished temporary over a regular one.
#include "platform/windows/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

namespace win {
namespace {

bool WriteAll(int fd, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t got = write(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

// The file a path names once its links are followed; a link to nothing names the file it
// would create. Empty for a loop of links.
std::string Resolve(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info {};
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    char target[PATH_MAX];
    const ssize_t length = readlink(current.c_str(), target, sizeof target - 1);
    if (length < 0) return {};
    target[length] = '\0';
    const std::filesystem::path link(current);
    const std::filesystem::path next(target);
    current = next.is_absolute() ? next.string() : (link.parent_path() / next).string();
  }
  return {};
}

bool WriteInto(const std::string& path, const std::string& bytes) {
  // Without blocking: a FIFO that nobody reads refuses at once instead of hanging.
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  const bool written = WriteAll(fd, bytes);
  return close(fd) == 0 && written;
}

}  // namespace

bool ReplaceFileContents(const std::string& path, const std::string& bytes) {
  const std::string target = Resolve(path);
  if (target.empty()) return false;
  struct stat info {};
  const bool exists = stat(target.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) return false;
  if (exists && S_ISDIR(info.st_mode)) return false;
  if (exists && !S_ISREG(info.st_mode)) return WriteInto(target, bytes);

  const std::filesystem::path file(target);
  std::error_code ignored;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
  const std::filesystem::path directory = file.has_parent_path() ? file.parent_path() : ".";
  std::string temporary = (directory / ("." + file.filename().string() + ".XXXXXX")).string();
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool written = true;
  if (exists) {
    written = fchmod(fd, info.st_mode & 07777) == 0;
    // Only a privileged process can give a file away; anyone else keeps writing as the
    // file's owner, and the owner stays.
    if (written && (info.st_uid != geteuid() || info.st_gid != getegid())) {
      [[maybe_unused]] const int kept = fchown(fd, info.st_uid, info.st_gid);
    }
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    written = fchmod(fd, 0666 & ~mask) == 0;
  }
  written = written && WriteAll(fd, bytes) && fsync(fd) == 0;
  written = close(fd) == 0 && written;
  if (!written || rename(temporary.c_str(), target.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace win
