// A printed page as an indexed-colour PNG (libpng): 1,280 dots wide, one pixel per dot.
#pragma once

#include <string>

#include "tools/pc98/printout.h"

namespace pc98tool {

// Writes `page` as an 8-bit indexed PNG whose pixel values are the dots' colour codes 0-7
// and whose eight palette entries are those colours at full strength. The file is written
// beside `path` under a temporary name and renamed into place. Returns false with a
// one-line `error`.
bool WritePagePng(const std::string& path, const PrintedPage& page, std::string& error);

}  // namespace pc98tool
