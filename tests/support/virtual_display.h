// A virtual X server (Xvfb) for the tests that need a desktop display. Xvfb picks a free
// display number itself and tells it through -displayfd, so two test runs on one machine
// never race for the same number.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/background.h"

namespace vantotest {

class VirtualDisplay {
 public:
  VirtualDisplay() = default;
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  ~VirtualDisplay() { Stop(); }

  // Starts Xvfb with one screen of `screen` (WIDTHxHEIGHTxDEPTH), no TCP, its log in
  // `dir`. Returns false when no display could be started; `why` says what went wrong.
  bool Start(const std::filesystem::path& dir, std::string& why,
             const std::string& screen = "1024x768x24");
  // ":N", for DISPLAY.
  const std::string& Name() const { return name_; }
  // Ends the server (SIGTERM, then SIGKILL) and waits for it.
  void Stop();

 private:
  Background server_;
  std::string name_;
};

}  // namespace vantotest
