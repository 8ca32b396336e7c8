// A printed page as an indexed-colour PNG (libpng): 1,280 dots wide, one pixel per dot.
#pragma once

#include <cstdio>
#include <string>

#include "platform/host/result.h"
#include "tools/pc98/printout.h"

namespace pc98tool {

// Writes `page` as an 8-bit indexed PNG whose pixel values are the dots' colour codes 0-7
// and whose eight palette entries are those colours at full strength. A file at `path` is
// replaced only once the new one is complete.
host::Status WritePagePng(const std::string& path, const PrintedPage& page);
// The same PNG written to `out` (standard output), which stays open.
host::Status WritePagePng(std::FILE* out, const PrintedPage& page);

}  // namespace pc98tool
