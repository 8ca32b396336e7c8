// Header fields to PNG text chunks.
#include "tools/vnt2png/header_text.h"

#include <algorithm>

#include "platform/console/shift_jis.h"

namespace vnt2png {
namespace {

template <std::size_t N>
std::string Field(const std::array<char, N>& field) {
  return FieldText(field.data(), N);
}

bool IsAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void Add(std::vector<PngText>& texts, const char* key, std::string text) {
  if (text.empty()) return;
  const bool international = !IsAscii(text);
  texts.push_back({key, std::move(text), international});
}

}  // namespace

std::string FieldText(const char* bytes, std::size_t size) {
  // Control bytes are no part of a Shift-JIS character, so they can be replaced before the
  // conversion; a NUL would otherwise end the chunk's text early.
  std::string raw(bytes, size);
  for (char& c : raw) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  std::string text = pc98::ShiftJisToUtf8(raw);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::vector<PngText> HeaderTexts(const vanto::ImageHeader& header) {
  std::vector<PngText> texts;
  Add(texts, "Title", Field(header.text16));
  Add(texts, "Author", Field(header.writer));
  const std::string date = Field(header.date), time = Field(header.time);
  Add(texts, "Creation Time", date.empty() || time.empty() ? date + time : date + " " + time);
  Add(texts, "Software", "vnt2png");
  return texts;
}

}  // namespace vnt2png
