// CP932 to UTF-8 conversion through iconv.
#include "platform/console/shift_jis.h"

#include <iconv.h>

#include <cerrno>

namespace pc98 {

std::string ShiftJisToUtf8(std::string_view sjis) {
  bool plain = true;
  for (unsigned char c : sjis)
    plain = plain && c < 0x80;
  if (plain) return std::string(sjis);

  // One converter per thread, closed when the thread ends: iconv descriptors carry state
  // and are not shareable.
  struct Converter {
    iconv_t descriptor = iconv_open("UTF-8", "CP932");
    ~Converter() {
      if (descriptor != reinterpret_cast<iconv_t>(-1)) iconv_close(descriptor);
    }
  };
  thread_local Converter perThread;
  const iconv_t converter = perThread.descriptor;
  std::string out;
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    for (unsigned char c : sjis)
      out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
  }
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  std::string input(sjis);
  char* in = input.data();
  std::size_t inLeft = input.size();
  char buffer[256];
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t result = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      out += "\xEF\xBF\xBD";  // U+FFFD for a byte that starts no character
      ++in;
      --inLeft;
      iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

}  // namespace pc98
