// Header fields to PNG text chunks.
#include "tools/vnt2png/header_text.h"

#include <algorithm>

#include "lib/imagefile/picture.h"

namespace vnt2png {
namespace {

// A single byte from 0x80 up, as in any multi-byte UTF-8 character, makes the text non-ASCII; the
// cast keeps such bytes from comparing as negative where char is signed.
bool IsAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void Add(std::vector<PngText>& texts, const char* key, std::string text) {
  if (text.empty()) return;
  // Tested before the push below, which moves the text away.
  const bool international = !IsAscii(text);
  texts.push_back({key, std::move(text), international});
}

}  // namespace

std::vector<PngText> HeaderTexts(const vanto::ImageHeader& header) {
  const vanto::PictureTexts fields = vanto::TextsOf(header);
  std::vector<PngText> texts;
  Add(texts, "Title", fields.title);
  Add(texts, "Author", fields.author);
  Add(texts, "Creation Time", fields.CreationTime());
  Add(texts, "Software", "vnt2png");
  return texts;
}

}  // namespace vnt2png
