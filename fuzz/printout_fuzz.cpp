// pc98 printout's printer stream reader: any stream is printed or refused naming an
// offset, and the page it prints has the printer's width and a bounded length.
#include <span>
#include <string>

#include "tools/pc98/printout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pc98tool::PrintedPage page;
  std::string error;
  if (!pc98tool::RenderPrinterStream(std::span(data, size), page, error)) {
    if (error.rfind("offset ", 0) != 0) __builtin_trap();
    return 0;
  }
  if (page.rows < pc98tool::kPageMinRows || page.rows > pc98tool::kPageMaxRows ||
      page.dots.size() != std::size_t{pc98tool::kPageColumns} * std::size_t(page.rows)) {
    __builtin_trap();
  }
  return 0;
}
