// The DOS directory search (functions 4Eh and 4Fh) over host directories, the DOS names of
// host files (Shift-JIS, as a Japanese DOS held them), and the 8.3 aliases under which host
// names that DOS could not hold are listed and opened.
//
// A DOS name is handled in its UTF-8 form, the host's spelling of its CP932 bytes: that is
// what the programs show, pass to each other as arguments and open. Lengths that DOS
// counts (8.3 parts, the command tail) are counted in CP932 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_error.h"

namespace pc98 {

// Attribute bits of a directory entry and of a search's attribute mask.
namespace DosAttribute {
inline constexpr std::uint8_t ReadOnly = 0x01;
inline constexpr std::uint8_t Hidden = 0x02;
inline constexpr std::uint8_t System = 0x04;
inline constexpr std::uint8_t VolumeLabel = 0x08;
inline constexpr std::uint8_t Directory = 0x10;
inline constexpr std::uint8_t Archive = 0x20;
}  // namespace DosAttribute

inline constexpr std::size_t kDosBaseLength = 8;
inline constexpr std::size_t kDosExtensionLength = 3;
inline constexpr std::size_t kMaxDosNameLength = kDosBaseLength + 1 + kDosExtensionLength;

// The CP932 bytes of UTF-8 `text`, when every character of it has a CP932 form that reads
// back as the same character; false otherwise (and `cp932` is left unspecified).
bool ToShiftJis(std::string_view text, std::string& cp932);

// How many bytes DOS counts for UTF-8 `text`: its CP932 length, or, for text with a
// character CP932 lacks, its UTF-8 length (never less than any CP932 form could take).
std::size_t DosByteLength(std::string_view text);

// True for a UTF-8 name whose CP932 form DOS holds as it is: 1 to 8 bytes, optionally a dot
// and 1 to 3 more, each character a letter (of either case), a digit, one of
// ! # $ % & ' ( ) - @ ^ _ ` { } ~, a half-width katakana (one byte) or a double-byte
// character (two bytes).
bool IsDosName(std::string_view name);

// The name without its alias number: BASE~ and .EXT as the alias of `hostName` begins and
// ends. BASE holds the host name's base with spaces and dots dropped, the characters DOS
// holds in a name kept (a-z upper-cased, Shift-JIS characters as they are) and every other
// character as "_"; EXT the first three bytes' worth (in CP932) of the part after the last
// dot, treated alike. A base left empty becomes "_".
struct AliasBasis {
  std::string base;
  std::string extension;  // empty, or without its dot
};
AliasBasis AliasBasisOf(std::string_view hostName);

struct DosName {
  std::string hostName;
  std::string dosName;  // UTF-8; the host name in upper case when IsDosName holds, else an alias
};

// Every entry of `hostDirectory` ("." and ".." left out; "" is the current directory) under
// its DOS name, in ascending order of DOS names without regard to case. A host name that
// IsDosName accepts is that name with its letters a-z upper-cased, as DOS shows names;
// several such host names equal without regard to case each keep their own spelling, so
// that each is still opened by its name. Every other host name gets an alias, numbered
// BASE~N.EXT with BASE cut (between characters) so that the whole base keeps to 8 bytes in
// CP932, N the smallest
// number from 1 that no other entry's DOS name holds (without regard to case), given in
// ascending order of host names without regard to case. False when the directory cannot be
// read.
bool ListDosNames(const std::string& hostDirectory, std::vector<DosName>& names);

// The entry of `hostDirectory` that the DOS name `name` names: a host name equal to it
// without regard to case (of several, the first in byte order), else the host name whose
// alias it is.
bool FindHostName(const std::string& hostDirectory, std::string_view name, std::string& hostName);

// Whether `name` matches `pattern` as DOS matches them: base and extension separately, "?"
// any one byte (or none at the end of a part), "*" the rest of its part. Both in their CP932
// form (as they are when they have none) and without regard to the case of a-z.
bool MatchesDosPattern(std::string_view pattern, std::string_view name);

struct DosFoundFile {
  std::string name;      // its DOS name (UTF-8), at most 12 bytes in CP932
  std::string hostName;  // the host entry it stands for
  std::uint8_t attributes = 0;
  std::uint32_t sizeBytes = 0;
};

// One search in progress: the matches of the first call, handed out one by one.
class DosDirectorySearch {
 public:
  // Function 4Eh. `pattern` may begin with a directory ("PICS\*.VNT"). Regular files are
  // found always, hidden ones (host names beginning with a dot) only when the mask has
  // Hidden, directories only when it has Directory. Other host entries (devices, FIFOs,
  // dangling links) are never found. FileNotFound when nothing matches, PathNotFound when
  // the directory is not there.
  DosError FindFirst(std::string_view pattern, std::uint8_t attributeMask);
  // Function 4Fh: NoMoreFiles after the last match.
  DosError FindNext();
  // The match of the last successful call.
  const DosFoundFile& Found() const { return found_; }

 private:
  std::vector<DosFoundFile> matches_;
  std::size_t next_ = 0;
  DosFoundFile found_;
};

}  // namespace pc98
