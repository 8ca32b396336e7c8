// pc98 dir: a directory as the DOS programs see it, each DOS name beside its host name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pc98tool {

// `pc98 dir [PATTERN]` with the arguments after "dir". PATTERN is a DOS pattern, perhaps
// with directories ("PICS\*.VNT"), default "*.*"; a PATTERN that names a directory lists
// all of it. Writes one line per match: the DOS name padded to 12 columns, two spaces and
// the host name ("/" after a directory's), control characters, "\" and bytes that are no
// UTF-8 escaped as \xNN and \\. Returns 0, or 1 with one line on standard error when no
// entry matches or the directory is not there, 2 for a wrong command line.
int Dir(const std::vector<std::string_view>& args);

// The line `Dir` writes for one entry, without its line end.
std::string DirLine(std::string_view dosName, std::string_view hostName, bool directory);

}  // namespace pc98tool
