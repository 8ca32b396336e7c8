// Shift-JIS (CP932) text as the console shows it: converted to UTF-8 with glibc's iconv.
#pragma once

#include <string>
#include <string_view>

namespace pc98 {

// Converts CP932 bytes to UTF-8. A byte that starts no valid character becomes U+FFFD
// and conversion goes on with the next byte, so every input gives some text.
std::string ShiftJisToUtf8(std::string_view sjis);

}  // namespace pc98
