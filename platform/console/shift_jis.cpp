// CP932 to UTF-8 and back through iconv.
#include "platform/console/shift_jis.h"

#include <iconv.h>

#include <cerrno>

namespace pc98 {
namespace {

// One converter per thread and direction, closed when the thread ends: iconv descriptors
// carry state and are not shareable.
struct Converter {
  Converter(const char* to, const char* from) : descriptor(iconv_open(to, from)) {}
  ~Converter() {
    if (Usable()) iconv_close(descriptor);
  }
  bool Usable() const { return descriptor != reinterpret_cast<iconv_t>(-1); }
  iconv_t descriptor;
};

// Converts `text` with `converter`, appending to `out`. A byte that starts no character is
// either skipped with U+FFFD in its place (`replace`) or ends the conversion with false.
bool Convert(const Converter& converter, std::string_view text, std::string& out, bool replace) {
  iconv(converter.descriptor, nullptr, nullptr, nullptr, nullptr);
  std::string input(text);
  char* in = input.data();
  std::size_t inLeft = input.size();
  char buffer[256];
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t result = iconv(converter.descriptor, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      if (!replace) return false;
      out += "\xEF\xBF\xBD";  // U+FFFD for a byte that starts no character
      ++in;
      --inLeft;
      iconv(converter.descriptor, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return true;
}

}  // namespace

std::string ShiftJisToUtf8(std::string_view sjis) {
  bool plain = true;
  for (unsigned char c : sjis)
    plain = plain && c < 0x80;
  if (plain) return std::string(sjis);

  thread_local const Converter converter("UTF-8", "CP932");
  std::string out;
  if (!converter.Usable()) {
    for (unsigned char c : sjis)
      out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
  }
  Convert(converter, sjis, out, true);
  return out;
}

bool Utf8ToShiftJis(std::string_view text, std::string& cp932) {
  thread_local const Converter converter("CP932", "UTF-8");
  cp932.clear();
  return converter.Usable() && Convert(converter, text, cp932, false);
}

}  // namespace pc98
