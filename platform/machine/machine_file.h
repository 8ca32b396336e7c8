// The machine file: one MachineState mapped shared into every program of the suite, so
// that the next program finds what the last one left and a monitor sees changes live.
#pragma once

#include <string>

#include "platform/machine/machine_state.h"

namespace pc98 {

// The path of the machine file: VANTO_MACHINE, else a per-user default.
std::string MachineFilePath();

class MachineFile {
 public:
  // Maps the machine file at `path`, creating it in the power-on state when missing.
  // Returns false with a one-line `error` when it cannot be opened or is not a machine
  // file; such a file is left untouched.
  bool Open(const std::string& path, std::string& error);
  ~MachineFile();

  MachineFile() = default;
  MachineFile(const MachineFile&) = delete;
  MachineFile& operator=(const MachineFile&) = delete;

  MachineState& State() { return *state_; }
  const std::string& Path() const { return path_; }

 private:
  MachineState* state_ = nullptr;
  std::string path_;
};

}  // namespace pc98
