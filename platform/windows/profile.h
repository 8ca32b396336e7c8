// The profile functions: named values in "[section]" and "key=value" lines of a text file.
#pragma once

#include <string>

#include "platform/windows/win_types.h"

namespace win {

// Where a profile file lives: a bare name is in the Windows directory, a name with a
// directory part is taken as it is.
std::string ProfilePath(const char* fileName);

// Whether a profile file can be read. A missing file (or a link to nothing) is Missing; a
// FIFO or a device reads as an empty file. Unreadable files (no permission, a directory, a
// loop of links) give defaults on every read and are never written; `reason` says why.
enum class ProfileAccess { Missing, Readable, Unreadable };
ProfileAccess CheckPrivateProfile(const char* fileName, std::string* reason);

// Copies the value of `key` in `section`, or `defaultValue` when the file, section or key
// is missing, into `buffer`, cut to size - 1 bytes and zero-terminated; returns the number
// of bytes copied. Sections and keys match without regard to letter case and surrounding
// spaces; the value loses its surrounding spaces and, when it begins and ends with the same
// quote character, those quotes. Of duplicate sections or keys the first wins.
int GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                            char* buffer, int size, const char* fileName);

// The value as a decimal number: a sign and the leading digits, 0 when there are none;
// `defaultValue` when the key is missing or its value is empty.
int GetPrivateProfileInt(const char* section, const char* key, int defaultValue,
                         const char* fileName);

// Sets `key` in `section` to `value`: the file and the section are created when missing, an
// existing key is changed in its line, a new one follows the section's last line, and every
// other line stays as it was. The file keeps its mode and owner, a symbolic link stays one
// (its target is replaced), a device is written into, a FIFO is not written. A file that exists but
// cannot be read is not written (FALSE). A value with a line break, which would make lines of its
// own, is refused (FALSE), as are keys and sections that could not be read back.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName);

}  // namespace win
