// The monitor's hold on a machine file: mapped, held as its monitor (monitorPid and the
// beat), checked before every read (a file that shrank would end the monitor with a bus
// error), and followed when the file at the path is replaced by a new one.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/machine/machine_file.h"

namespace pc98tool {

class MachineLink {
 public:
  enum class Health {
    Fine,      // the mapped file is whole and still the one at the path
    Shrunk,    // the mapped file is shorter than a machine: nothing of it may be read
    Removed,   // no file at the path any more
    Replaced,  // another file at the path now
  };

  explicit MachineLink(std::string path) : path_(std::move(path)) {}
  ~MachineLink();
  MachineLink(const MachineLink&) = delete;
  MachineLink& operator=(const MachineLink&) = delete;

  // Maps the file at the path (creating it when missing, only if `create`) and takes the
  // machine unless a live monitor holds it; `error` is one line otherwise.
  bool Open(bool create, std::string& error);
  // Gives the machine back (when the mapping may still be written) and unmaps it.
  void Close();

  // The mapped file's size always; whether the path still names it only when `path`.
  Health Check(bool path = true) const;
  bool IsOpen() const { return file_ != nullptr; }
  pc98::MachineState& State() { return file_->State(); }
  const std::string& Path() const { return path_; }

  // Advances the beat; false when another monitor has taken the machine.
  bool Beat();
  // Tells the programs that read the mouse that the pointer fields changed.
  void PointerChanged();

  // Runs `read` on the mapping; false when the file shrank under it meanwhile (the bus
  // error is caught), and nothing of the mapping may be read any more.
  static bool GuardedRead(const std::function<void()>& read);

 private:
  bool Hold(std::string& error);

  std::string path_;
  std::unique_ptr<pc98::MachineFile> file_;
  int fd_ = -1;  // the mapped file, for its size
  dev_t device_ = 0;
  ino_t inode_ = 0;
  bool held_ = false;
};

}  // namespace pc98tool
