// File names as messages show them: every refusal stays one line, whatever bytes the name
// holds. And the one UTF-8 decoder of the platform, which they are shown by.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

// The UTF-8 sequence that starts at one place of a text, as its bytes make it.
struct Utf8Sequence {
  // The bytes its first byte announces: 1 for 00-7F, 2 for C2-DF, 3 for E0-EF, 4 for F0-F4;
  // 0 for any other byte, which starts no sequence.
  std::size_t length = 0;
  // The text ends before those bytes.
  bool cut = false;
  // All of them are there, continuation bytes (80-BF) after the first.
  bool complete = false;
  // Complete, and UTF-8 as it is written: no overlong form, no surrogate (U+D800-U+DFFF),
  // nothing past U+10FFFF.
  bool wellFormed = false;
  // The code point its bytes spell when complete, checked or not.
  char32_t code = 0;
};

Utf8Sequence Utf8SequenceAt(std::string_view text, std::size_t at);

// How ShownName writes what it escapes; the default is a message's.
struct NameEscapes {
  bool hexOnly = false;            // line ends and tabs as "\x0A", "\x0D", "\x09" too
  bool doubleBackslashes = false;  // a backslash as "\\", so no name looks like an escape
};

// `name` with its control characters written as escapes: "\n", "\r", "\t" and "\xHH" for
// the other bytes below 20h and 7Fh, the C1 controls U+0080-U+009F and bytes that are not
// UTF-8. Everything else, backslashes included, is shown as it is, unless `escapes` says
// otherwise.
std::string ShownName(std::string_view name, NameEscapes escapes = {});

}  // namespace host
