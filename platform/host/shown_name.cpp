// Decoding UTF-8, and escaping names for one-line messages.
#include "platform/host/shown_name.h"

#include <cstdint>
#include <cstdio>

namespace host {
namespace {

// Makes a name printable in a message by walking its bytes once. ShownName copies printable ASCII,
// and from 0x80 up asks Utf8SequenceAt whether a well-formed character starts there. Such
// characters pass unchanged from U+00A0 on; control characters and malformed bytes become escapes.
void AppendHex(std::string& out, std::uint8_t byte) {
  char text[5];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  out += text;
}

}  // namespace

// `at` must lie inside `text`: the lead byte is read before any length check.
Utf8Sequence Utf8SequenceAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
  const std::uint8_t lead = byte(0);
  Utf8Sequence sequence;
  char32_t least = 0;
  if (lead < 0x80) {
    sequence.length = 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    sequence.length = 2, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    sequence.length = 3, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    sequence.length = 4, least = 0x10000;
  } else {
    return sequence;
  }
  if (text.size() - at < sequence.length) {
    sequence.cut = true;
    return sequence;
  }
  // The shift leaves the lead's payload bits: for C3 A9 the mask is 0x1F, giving 3, then (3 << 6)
  // | 0x29 = 0xE9.
  char32_t code = sequence.length == 1 ? lead : lead & (0x7F >> sequence.length);
  for (std::size_t i = 1; i < sequence.length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return sequence;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  sequence.complete = true;
  sequence.code = code;
  // `least` rejects overlong forms: E0 80 80 decodes to 0, below 0x800.
  sequence.wellFormed = code >= least && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
  return sequence;
}

std::string ShownName(std::string_view name, NameEscapes escapes) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    const auto byte = static_cast<std::uint8_t>(name[at]);
    if (byte == '\\' && escapes.doubleBackslashes) {
      out += "\\\\";
    } else if (byte == '\n' && !escapes.hexOnly) {
      out += "\\n";
    } else if (byte == '\r' && !escapes.hexOnly) {
      out += "\\r";
    } else if (byte == '\t' && !escapes.hexOnly) {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      AppendHex(out, byte);
    } else if (byte < 0x80) {
      out += name[at];
    } else if (const Utf8Sequence sequence = Utf8SequenceAt(name, at); !sequence.wellFormed) {
      // Only this byte is consumed, so the next is tried afresh: E3 41 42 shows as \xE3AB.
      AppendHex(out, byte);
    } else if (sequence.code < 0xA0) {
      // Codes 0x80 to 0x9F take exactly two bytes, so at + 1 is in range.
      AppendHex(out, byte);  // a C1 control: both bytes as escapes
      AppendHex(out, static_cast<std::uint8_t>(name[at + 1]));
      at += 2;
      continue;
    } else {
      out.append(name.substr(at, sequence.length));
      at += sequence.length;
      continue;
    }
    ++at;
  }
  return out;
}

}  // namespace host
