// Directory search and 8.3 aliases over host directories.
#include "platform/dos/dos_directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/console/shift_jis.h"
#include "platform/dos/dos_file.h"
#include "platform/host/shown_name.h"

namespace pc98 {
namespace {

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), Upper);
  return upper;
}

bool IsDosNameCharacter(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// CP932: 81h-9Fh and E0h-FCh lead a double-byte character, whose second byte is 40h-7Eh or
// 80h-FCh; A1h-DFh are the half-width katakana, one byte each.
bool IsLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}
bool IsTrailByte(unsigned char byte) {
  return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}
bool IsHalfWidthKatakana(unsigned char byte) {
  return byte >= 0xA1 && byte <= 0xDF;
}

// A base or extension in CP932 bytes.
bool IsDosPart(std::string_view part, std::size_t maxLength) {
  if (part.empty() || part.size() > maxLength) return false;
  for (std::size_t i = 0; i < part.size(); ++i) {
    const auto byte = static_cast<unsigned char>(part[i]);
    if (byte < 0x80) {
      if (!IsDosNameCharacter(part[i])) return false;
    } else if (IsLeadByte(byte)) {
      if (i + 1 == part.size() || !IsTrailByte(static_cast<unsigned char>(part[i + 1]))) {
        return false;
      }
      ++i;
    } else if (!IsHalfWidthKatakana(byte)) {
      return false;
    }
  }
  return true;
}

// The length of the UTF-8 character that begins at `at`; 1 for a byte that begins none.
// Its code point is not checked: what CP932 has no form for is no DOS character anyway.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
  const host::Utf8Sequence sequence = host::Utf8SequenceAt(text, at);
  return sequence.complete ? sequence.length : 1;
}

// The CP932 bytes that the UTF-8 character `c` takes in a DOS name, or 0 when DOS holds no
// such character in a name.
std::size_t HeldCharacterBytes(std::string_view c) {
  if (c.size() == 1) return IsDosNameCharacter(c[0]) ? 1 : 0;
  std::string cp932;
  return ToShiftJis(c, cp932) && IsDosPart(cp932, 2) ? cp932.size() : 0;
}

// A part of an alias, at most `maxBytes` CP932 bytes: characters DOS holds kept (a-z
// upper-cased, Shift-JIS characters as they are), spaces and dots dropped, every other
// character "_". Bytes that are no UTF-8 are "_" each, except stray continuation bytes,
// which the character they belong to already stands for.
std::string AliasPart(std::string_view part, std::size_t maxBytes) {
  std::string out;
  std::size_t bytes = 0;
  for (std::size_t at = 0; at < part.size();) {
    const std::size_t length = CharacterLength(part, at);
    const std::string_view c = part.substr(at, length);
    at += length;
    const auto lead = static_cast<unsigned char>(c[0]);
    if (c == " " || c == "." || (length == 1 && lead >= 0x80 && lead < 0xC0)) continue;
    const std::size_t held = HeldCharacterBytes(c);
    const std::size_t width = held == 0 ? 1 : held;
    if (bytes + width > maxBytes) break;
    if (held == 0) {
      out += '_';
    } else if (length == 1) {
      out += Upper(c[0]);
    } else {
      out += c;
    }
    bytes += width;
  }
  return out;
}

// `text` (characters DOS holds and "_") cut to at most `maxBytes` CP932 bytes, never inside
// a character.
std::string CutToDosBytes(std::string_view text, std::size_t maxBytes) {
  std::size_t bytes = 0, at = 0;
  while (at < text.size()) {
    const std::size_t length = CharacterLength(text, at);
    const std::size_t width = std::max<std::size_t>(HeldCharacterBytes(text.substr(at, length)), 1);
    if (bytes + width > maxBytes) break;
    bytes += width;
    at += length;
  }
  return std::string(text.substr(0, at));
}

bool EqualWithoutCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Upper(x) == Upper(y); });
}

// Ascending without regard to case; names equal so are ordered by their bytes, so that the
// order never depends on the directory.
bool LessWithoutCase(const std::string& a, const std::string& b) {
  const std::string upperA = UpperCase(a), upperB = UpperCase(b);
  return upperA != upperB ? upperA < upperB : a < b;
}

// The pattern or name as the 11 characters of a DOS directory entry: base and extension
// padded with spaces, "*" turned into "?" to the end of its part.
std::string EntryForm(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view parts[2] = {name.substr(0, dot), dot == std::string_view::npos
                                                              ? std::string_view()
                                                              : name.substr(dot + 1)};
  const std::size_t lengths[2] = {kDosBaseLength, kDosExtensionLength};
  std::string form;
  for (int i = 0; i < 2; ++i) {
    std::string part(lengths[i], ' ');
    std::size_t at = 0;
    bool trail = false;  // the second byte of a double-byte character: no letter
    for (const char c : parts[i]) {
      if (at == lengths[i]) break;
      if (c == '*' && !trail) {
        std::fill(part.begin() + static_cast<std::ptrdiff_t>(at), part.end(), '?');
        break;
      }
      part[at++] = trail ? c : Upper(c);
      trail = !trail && IsLeadByte(static_cast<unsigned char>(c));
    }
    form += part;
  }
  return form;
}

}  // namespace

bool ToShiftJis(std::string_view text, std::string& cp932) {
  if (IsAscii(text)) {
    cp932.assign(text);
    return true;
  }
  // Some characters share a CP932 form with another (a wave dash, a yen sign): only a form
  // that reads back as the same text names the same file.
  return Utf8ToShiftJis(text, cp932) && ShiftJisToUtf8(cp932) == text;
}

std::size_t DosByteLength(std::string_view text) {
  std::string cp932;
  return ToShiftJis(text, cp932) ? cp932.size() : text.size();
}

bool IsDosName(std::string_view name) {
  std::string cp932;
  if (name.size() > 4 * kMaxDosNameLength || !ToShiftJis(name, cp932)) return false;
  // No byte of a double-byte character is a dot: the first dot ends the base.
  const std::string_view bytes = cp932;
  const std::size_t dot = bytes.find('.');
  if (dot == std::string_view::npos) return IsDosPart(bytes, kDosBaseLength);
  return IsDosPart(bytes.substr(0, dot), kDosBaseLength) &&
         IsDosPart(bytes.substr(dot + 1), kDosExtensionLength);
}

AliasBasis AliasBasisOf(std::string_view hostName) {
  const std::size_t first = hostName.find_first_not_of('.');
  const std::string_view name =
      first == std::string_view::npos ? std::string_view() : hostName.substr(first);
  const std::size_t dot = name.rfind('.');
  AliasBasis basis;
  basis.base = AliasPart(name.substr(0, dot), std::numeric_limits<std::size_t>::max());
  if (dot != std::string_view::npos) {
    basis.extension = AliasPart(name.substr(dot + 1), kDosExtensionLength);
  }
  if (basis.base.empty()) basis.base = "_";
  return basis;
}

bool ListDosNames(const std::string& hostDirectory, std::vector<DosName>& names) {
  names.clear();
  DIR* dir = opendir(hostDirectory.empty() ? "." : hostDirectory.c_str());
  if (dir == nullptr) return false;
  std::vector<std::string> hostNames;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") hostNames.emplace_back(name);
  }
  closedir(dir);
  std::sort(hostNames.begin(), hostNames.end(), LessWithoutCase);

  std::vector<bool> held(hostNames.size());
  std::unordered_map<std::string, int> holders;  // host names per upper-cased DOS name
  std::unordered_set<std::string> taken;
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    held[i] = IsDosName(hostNames[i]);
    if (!held[i]) continue;
    const std::string upper = UpperCase(hostNames[i]);
    ++holders[upper];
    taken.insert(upper);
  }
  // The first number not yet tried for each 6-character base and extension: every smaller
  // one gave a name that was taken then and so is taken still, and need not be tried again.
  std::unordered_map<std::string, unsigned> firstUntried;
  names.reserve(hostNames.size());
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    DosName entry{std::move(hostNames[i]), {}};
    if (held[i]) {
      const std::string upper = UpperCase(entry.hostName);
      entry.dosName = holders[upper] == 1 ? upper : entry.hostName;
    } else {
      const AliasBasis basis = AliasBasisOf(entry.hostName);
      const std::string extension = basis.extension.empty() ? "" : "." + basis.extension;
      unsigned& number =
          firstUntried.try_emplace(CutToDosBytes(basis.base, 6) + extension, 1).first->second;
      for (;; ++number) {
        const std::string tail = "~" + std::to_string(number);
        const std::string alias =
            CutToDosBytes(basis.base, kDosBaseLength - std::min(tail.size(), kDosBaseLength - 1)) +
            tail + extension;
        if (taken.insert(alias).second) {
          entry.dosName = alias;
          break;
        }
      }
    }
    names.push_back(std::move(entry));
  }
  std::stable_sort(names.begin(), names.end(), [](const DosName& a, const DosName& b) {
    return LessWithoutCase(a.dosName, b.dosName);
  });
  return true;
}

bool FindHostName(const std::string& hostDirectory, std::string_view name, std::string& hostName) {
  const std::string wanted = UpperCase(name);
  const bool mayBeAlias =
      name.find('~') != std::string_view::npos && DosByteLength(name) <= kMaxDosNameLength;
  const auto find = [&](const std::vector<DosName>& names) {
    const std::string* match = nullptr;
    for (const DosName& entry : names) {
      if (EqualWithoutCase(entry.hostName, wanted) &&
          (match == nullptr || entry.hostName < *match)) {
        match = &entry.hostName;
      }
    }
    for (const DosName& entry : names) {
      if (match != nullptr || !mayBeAlias) break;
      if (entry.dosName != entry.hostName && entry.dosName == wanted) match = &entry.hostName;
    }
    if (match != nullptr) hostName = *match;
    return match != nullptr;
  };
  // A program that opens every file of a directory by another case or an alias lists the
  // directory once. The listing is kept while the directory's identity, modification time
  // and size stay the same; a name not found in it is looked for in a fresh listing, so a
  // file added within one tick of the file system's clock is still found.
  struct Listing {
    std::string directory;
    struct stat identity {};
    std::vector<DosName> names;
  };
  static std::mutex lock;
  static Listing kept;
  const std::lock_guard<std::mutex> hold(lock);
  struct stat identity {};
  if (stat(hostDirectory.empty() ? "." : hostDirectory.c_str(), &identity) != 0) return false;
  const bool same = kept.directory == hostDirectory && kept.identity.st_dev == identity.st_dev &&
                    kept.identity.st_ino == identity.st_ino &&
                    kept.identity.st_mtim.tv_sec == identity.st_mtim.tv_sec &&
                    kept.identity.st_mtim.tv_nsec == identity.st_mtim.tv_nsec &&
                    kept.identity.st_size == identity.st_size;
  if (same && find(kept.names)) return true;
  kept = Listing{hostDirectory, identity, {}};
  if (!ListDosNames(hostDirectory, kept.names)) {
    kept.directory.clear();
    return false;
  }
  return find(kept.names);
}

bool MatchesDosPattern(std::string_view pattern, std::string_view name) {
  // Matched in CP932 bytes, as DOS matches them; "?" stands for one byte.
  std::string patternBytes, nameBytes;
  if (!ToShiftJis(pattern, patternBytes)) patternBytes.assign(pattern);
  if (!ToShiftJis(name, nameBytes)) nameBytes.assign(name);
  const std::string patternForm = EntryForm(patternBytes), nameForm = EntryForm(nameBytes);
  for (std::size_t i = 0; i < patternForm.size(); ++i) {
    if (patternForm[i] != '?' && patternForm[i] != nameForm[i]) return false;
  }
  return true;
}

DosError DosDirectorySearch::FindFirst(std::string_view pattern, std::uint8_t attributeMask) {
  matches_.clear();
  next_ = 0;
  const std::size_t slash = pattern.find_last_of("/\\");
  const std::string_view filePattern =
      slash == std::string_view::npos ? pattern : pattern.substr(slash + 1);
  std::string directory;
  if (slash != std::string_view::npos) {
    const std::string_view directoryName = pattern.substr(0, slash);
    if (directoryName.find_first_not_of("/\\") == std::string_view::npos) {
      directory = "/";
    } else if (ResolveDosPath(directoryName, directory) != DosError::None) {
      return DosError::PathNotFound;
    }
  }
  struct stat info {};
  if (stat(directory.empty() ? "." : directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return DosError::PathNotFound;
  }
  std::vector<DosName> names;
  if (!ListDosNames(directory, names)) return DosError::PathNotFound;
  const std::string prefix =
      directory.empty() || directory.back() == '/' ? directory : directory + "/";

  for (const DosName& name : names) {
    if (!MatchesDosPattern(filePattern, name.dosName)) continue;
    if (stat((prefix + name.hostName).c_str(), &info) != 0) continue;  // a dangling link
    DosFoundFile found{name.dosName, name.hostName, 0, 0};
    if (S_ISDIR(info.st_mode)) {
      if (!(attributeMask & DosAttribute::Directory)) continue;
      found.attributes = DosAttribute::Directory;
    } else if (S_ISREG(info.st_mode)) {
      found.attributes = DosAttribute::Archive;
      found.sizeBytes = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(static_cast<std::uint64_t>(info.st_size), 0xFFFFFFFFu));
    } else {
      continue;
    }
    if (name.hostName.front() == '.') {
      if (!(attributeMask & DosAttribute::Hidden)) continue;
      found.attributes |= DosAttribute::Hidden;
    }
    if (!(info.st_mode & S_IWUSR)) found.attributes |= DosAttribute::ReadOnly;
    matches_.push_back(std::move(found));
  }
  if (matches_.empty()) return DosError::FileNotFound;
  return FindNext();
}

DosError DosDirectorySearch::FindNext() {
  if (next_ >= matches_.size()) return DosError::NoMoreFiles;
  found_ = matches_[next_++];
  return DosError::None;
}

}  // namespace pc98
