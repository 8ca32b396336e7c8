// The machine file: one MachineState mapped shared into every program of the suite, so
// that the next program finds what the last one left and a monitor sees changes live.
#pragma once

#include <string>

#include "platform/host/result.h"
#include "platform/machine/machine_state.h"

namespace pc98 {

// The path of the machine file: VANTO_MACHINE, else $XDG_RUNTIME_DIR/vanto-pc98.machine,
// else pc98.machine in the user's private directory (PrivateMachineDirectory); empty when
// none of them can be told.
std::string MachineFilePath();

// $XDG_STATE_HOME/vanto, else ~/.local/state/vanto: the directory of the default machine
// file when there is no runtime directory. Made with mode 0700 when missing, and used only
// while it is the user's own and closed to everyone else.
std::string PrivateMachineDirectory();

// What a program does with the machine during its run.
enum class MachineUse {
  Watch,   // maps it read-write and holds nothing: the monitor, tests looking on
  Draw,    // holds it alone for the run (with the programs it starts): DOS programs, load
  Repair,  // as Draw, and a file of the right size whose header is damaged is powered on
  Look,    // maps it read-only, held shared, so that the screen is read whole: pc98 shot
};

class MachineFile {
 public:
  // Maps the machine file at `path`, creating it in the power-on state when missing.
  // Refuses with one line when it cannot be opened or is not this user's machine file;
  // such a file is left untouched. Every use but Watch waits while another
  // program holds the machine, and ends the program with one line on standard error
  // (exit code 1) instead of a bus error when the file is cut short while mapped.
  host::Status Open(const std::string& path, MachineUse use = MachineUse::Watch);
  ~MachineFile();

  MachineFile() = default;
  MachineFile(const MachineFile&) = delete;
  MachineFile& operator=(const MachineFile&) = delete;

  // Read-only memory with MachineUse::Look.
  MachineState& State() { return *state_; }
  const std::string& Path() const { return path_; }

 private:
  // `shown` is `path` as host::ShownName shows it, for the messages.
  bool OpenOnce(const std::string& path, const std::string& shown, std::string& error,
                MachineUse use, bool& retry);
  void Close();

  MachineState* state_ = nullptr;
  std::string path_;
  int holdFd_ = -1;        // the descriptor that carries the hold, -1 when none
  bool ownsHold_ = false;  // holdFd_ is this object's own, not the parent's
};

}  // namespace pc98
