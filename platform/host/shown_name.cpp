// Escaping names for one-line messages.
#include "platform/host/shown_name.h"

#include <cstdint>
#include <cstdio>

namespace host {
namespace {

void AppendHex(std::string& out, std::uint8_t byte) {
  char text[5];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  out += text;
}

// The length of the well-formed UTF-8 sequence at `at` (2-4), or 0.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  std::uint32_t low = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, low = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, low = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, low = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  std::uint32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string ShownName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    const auto byte = static_cast<std::uint8_t>(name[at]);
    if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      AppendHex(out, byte);
    } else if (byte < 0x80) {
      out += name[at];
    } else if (const std::size_t length = SequenceLength(name, at); length == 0) {
      AppendHex(out, byte);
    } else if (byte == 0xC2 && static_cast<std::uint8_t>(name[at + 1]) < 0xA0) {
      AppendHex(out, byte);  // a C1 control: both bytes as escapes
      AppendHex(out, static_cast<std::uint8_t>(name[at + 1]));
      at += 2;
      continue;
    } else {
      out.append(name.substr(at, length));
      at += length;
      continue;
    }
    ++at;
  }
  return out;
}

}  // namespace host
