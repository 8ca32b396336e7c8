// Profile files read and written line by line; a write replaces the file in one rename
// and keeps what it replaces: mode, owner, a link. A file with hard links is rewritten in
// place instead.
#include "platform/windows/profile.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/host/output_file.h"
#include "platform/windows/kernel.h"

namespace win {
namespace {

struct Line {
  std::string text;    // without its line end
  std::string ending;  // "\n", "\r\n" or "" for a last line without one
};

std::string_view Trim(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && isSpace(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back()))
    text.remove_suffix(1);
  return text;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::vector<Line> SplitLines(const std::string& bytes) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    Line line;
    if (end == std::string::npos) {
      line.text = bytes.substr(start);
      start = bytes.size();
    } else {
      line.text = bytes.substr(start, end - start);
      line.ending = "\n";
      start = end + 1;
    }
    if (!line.text.empty() && line.text.back() == '\r') {
      line.text.pop_back();
      line.ending = "\r" + line.ending;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

struct ProfileFile {
  ProfileAccess access = ProfileAccess::Missing;
  std::string reason;  // why an existing file cannot be read
  std::vector<Line> lines;
  bool fifo = false;        // read as empty, and never written
  bool hardLinked = false;  // a regular file that has other names
};

// A missing file (a link to nothing included) holds no settings; so does a FIFO or a
// device, which is read as empty (a FIFO nobody writes to would block the viewer at
// start). Anything else that cannot be read is reported, so that a write never replaces
// settings it could not see.
ProfileFile ReadProfile(const std::string& path) {
  ProfileFile file;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno != ENOENT) {
      file.access = ProfileAccess::Unreadable;
      file.reason = std::strerror(errno);
    }
    return file;
  }
  file.access = ProfileAccess::Readable;
  struct stat info {};
  std::string bytes;
  if (fstat(fd, &info) != 0) {
    file.access = ProfileAccess::Unreadable;
    file.reason = std::strerror(errno);
  } else if (S_ISDIR(info.st_mode)) {
    file.access = ProfileAccess::Unreadable;
    file.reason = std::strerror(EISDIR);
  } else if (S_ISFIFO(info.st_mode)) {
    file.fifo = true;
  } else if (S_ISREG(info.st_mode)) {
    file.hardLinked = info.st_nlink > 1;
    char chunk[8192];
    for (;;) {
      const ssize_t got = read(fd, chunk, sizeof chunk);
      if (got > 0) {
        bytes.append(chunk, static_cast<std::size_t>(got));
      } else if (got == 0) {
        break;
      } else if (errno != EINTR) {
        file.access = ProfileAccess::Unreadable;
        file.reason = std::strerror(errno);
        break;
      }
    }
  }
  close(fd);
  if (file.access == ProfileAccess::Readable) file.lines = SplitLines(bytes);
  return file;
}

// The name of a section line "[name]", or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view text) {
  text = Trim(text);
  if (text.empty() || text.front() != '[') return std::nullopt;
  const std::size_t close = text.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(text.substr(1, close - 1));
}

// The key of a "key=value" line; comment lines (";") and lines without "=" have none.
std::optional<std::string_view> KeyName(std::string_view text, std::string_view* value) {
  const std::string_view trimmed = Trim(text);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return std::nullopt;
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  if (value != nullptr) *value = text.substr(equals + 1);
  return Trim(text.substr(0, equals));
}

// Lines [first, end) of the first section of that name: first is the section line.
struct SectionSpan {
  std::size_t first;
  std::size_t end;
};

std::optional<SectionSpan> FindSection(const std::vector<Line>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto name = SectionName(lines[i].text);
    if (!name || !SameName(*name, section)) continue;
    std::size_t end = i + 1;
    while (end < lines.size() && !SectionName(lines[end].text))
      ++end;
    return SectionSpan{i, end};
  }
  return std::nullopt;
}

std::optional<std::size_t> FindKey(const std::vector<Line>& lines, const SectionSpan& span,
                                   std::string_view key) {
  for (std::size_t i = span.first + 1; i < span.end; ++i) {
    const auto name = KeyName(lines[i].text, nullptr);
    if (name && SameName(*name, key)) return i;
  }
  return std::nullopt;
}

std::optional<std::string> LookUp(const char* section, const char* key, const char* fileName) {
  if (section == nullptr || key == nullptr) return std::nullopt;
  const std::vector<Line> lines = ReadProfile(ProfilePath(fileName)).lines;
  const auto span = FindSection(lines, Trim(section));
  if (!span) return std::nullopt;
  const auto index = FindKey(lines, *span, Trim(key));
  if (!index) return std::nullopt;
  std::string_view value;
  KeyName(lines[*index].text, &value);
  value = Trim(value);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != text.npos;
}

// Through the suite's one output writer: the file keeps its mode and owner, a link stays a
// link, a device is written into. A FIFO is not: with nobody reading it the write would
// hold the viewer for ever, and it keeps no settings anyway. A file with hard links is
// rewritten in place, so that its other names keep sharing it.
bool WriteLines(const std::string& path, const ProfileFile& file) {
  if (file.fifo) return false;
  std::string bytes;
  for (const Line& line : file.lines)
    bytes += line.text + line.ending;
  if (file.hardLinked) return host::RewriteInPlace(path, bytes, '\n').Ok();
  const std::filesystem::path target(path);
  std::error_code ignored;
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ignored);
  return host::WriteFile(path, host::Existing::Replace, bytes).Ok();
}

}  // namespace

ProfileAccess CheckPrivateProfile(const char* fileName, std::string* reason) {
  ProfileFile file = ReadProfile(ProfilePath(fileName));
  if (reason != nullptr) *reason = file.reason;
  return file.access;
}

std::string ProfilePath(const char* fileName) {
  const std::string name = fileName != nullptr ? fileName : "";
  if (name.find('/') != std::string::npos) return name;
  return WindowsDirectory() + "/" + name;
}

int GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                            char* buffer, int size, const char* fileName) {
  if (buffer == nullptr || size <= 0) return 0;
  const std::optional<std::string> found = LookUp(section, key, fileName);
  const std::string_view value =
      found ? std::string_view(*found)
            : std::string_view(defaultValue != nullptr ? defaultValue : "");
  const std::size_t count = std::min(value.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, value.data(), count);
  buffer[count] = '\0';
  return static_cast<int>(count);
}

int GetPrivateProfileInt(const char* section, const char* key, int defaultValue,
                         const char* fileName) {
  const std::optional<std::string> found = LookUp(section, key, fileName);
  if (!found || found->empty()) return defaultValue;
  std::size_t i = 0;
  const bool negative = (*found)[0] == '-';
  if ((*found)[0] == '-' || (*found)[0] == '+') i = 1;
  long long number = 0;
  for (; i < found->size() && (*found)[i] >= '0' && (*found)[i] <= '9'; ++i) {
    number = std::min<long long>(number * 10 + ((*found)[i] - '0'), 0x7FFFFFFF);
  }
  return static_cast<int>(negative ? -number : number);
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName) {
  if (section == nullptr || key == nullptr || value == nullptr) return FALSE;
  const std::string_view sectionName = Trim(section);
  const std::string_view keyName = Trim(key);
  if (sectionName.empty() || keyName.empty() || HasLineBreak(section) || HasLineBreak(key) ||
      HasLineBreak(value) || sectionName.find(']') != std::string_view::npos ||
      keyName.find('=') != std::string_view::npos || keyName.front() == ';' ||
      keyName.front() == '[') {
    return FALSE;
  }
  const std::string path = ProfilePath(fileName);
  ProfileFile file = ReadProfile(path);
  // Settings that could not be read are never replaced by the few written now.
  if (file.access == ProfileAccess::Unreadable) return FALSE;
  std::vector<Line>& lines = file.lines;
  // New lines end as the file's first line does.
  const std::string ending = !lines.empty() && lines.front().ending == "\r\n" ? "\r\n" : "\n";
  // A last line without a line feed (none, or a carriage return alone) would run into a line
  // added after it.
  if (!lines.empty() && lines.back().ending.find('\n') == std::string::npos) {
    lines.back().ending = ending;
  }

  const auto span = FindSection(lines, sectionName);
  if (!span) {
    if (!lines.empty() && !Trim(lines.back().text).empty()) lines.push_back({"", ending});
    lines.push_back({"[" + std::string(sectionName) + "]", ending});
    lines.push_back({std::string(keyName) + "=" + value, ending});
  } else if (const auto index = FindKey(lines, *span, keyName)) {
    const std::string stored(*KeyName(lines[*index].text, nullptr));
    lines[*index].text = stored + "=" + value;
  } else {
    std::size_t after = span->end;
    while (after > span->first + 1 && Trim(lines[after - 1].text).empty())
      --after;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(after),
                 Line{std::string(keyName) + "=" + value, ending});
  }
  return WriteLines(path, file) ? TRUE : FALSE;
}

}  // namespace win
