// Shift-JIS (CP932) text as the console shows it: converted to UTF-8 with glibc's iconv.
#pragma once

#include <string>
#include <string_view>

namespace pc98 {

// Converts CP932 bytes to UTF-8. A byte that starts no valid character becomes U+FFFD
// and conversion goes on with the next byte, so every input gives some text.
std::string ShiftJisToUtf8(std::string_view sjis);

// Converts UTF-8 text to CP932 bytes; false when some character has no CP932 form or the
// text is no valid UTF-8.
bool Utf8ToShiftJis(std::string_view text, std::string& cp932);

}  // namespace pc98
