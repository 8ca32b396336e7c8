// pc98 printout's printer stream reader: any stream is printed or refused naming an
// offset (or printed as far as it goes, saying where it ends), and the page it prints has the
// printer's width and a bounded length.
#include <span>
#include <string>

#include "tools/pc98/printout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pc98tool::PrintedPage page;
  const auto printed = pc98tool::RenderPrinterStream(std::span(data, size), page);
  if (!printed) {
    if (printed.Message().rfind("offset ", 0) != 0) __builtin_trap();
    return 0;
  }
  if (!printed->complete && printed->ending.rfind("the stream ends at offset ", 0) != 0) {
    __builtin_trap();
  }
  if (page.rows < pc98tool::kPageMinRows || page.rows > pc98tool::kPageMaxRows ||
      page.dots.size() != std::size_t{pc98tool::kPageColumns} * std::size_t(page.rows)) {
    __builtin_trap();
  }
  return 0;
}
