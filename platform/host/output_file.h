// Writing an output file so that nothing is lost or half-written: the bytes go to a
// temporary in the target's directory (unnamed where the file system allows), are flushed
// to disk, and only then take the target's name. A device or FIFO named as the target is
// written straight into instead, as naming one means.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/host/result.h"

namespace host {

// What publishing does when the target's name is taken by the time the output is complete.
enum class Existing {
  Replace,  // a regular file there is replaced; its mode and owner are kept
  Keep,     // anything there is kept, and the output refused
};

// One output being written. Typical use:
//   host::OutputFile out;
//   if (auto opened = out.Open(path, host::Existing::Replace); !opened) return opened;
//   ... write to out.Stream() (or out.Descriptor()) ...
//   return out.Commit();
// A symbolic link as the target stays a link: its final target is written. Only a regular
// file is ever replaced; a character device or FIFO is opened and written into (opening a
// FIFO waits for its reader); any other kind of file is refused. An output destroyed
// before Commit leaves the target as it was and no temporary behind. Refusals name the
// target as ShownName shows it.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  Status Open(const std::string& target, Existing existing);

  std::FILE* Stream() const { return stream_; }
  int Descriptor() const;
  // Whether the target is a device or FIFO written into directly (nothing to publish).
  bool Direct() const { return direct_; }

  // Flushes the written bytes to disk and gives the temporary the target's name, then
  // flushes the directory. The stream is closed either way.
  Status Commit();

  // After a refusal under Existing::Keep: it was refused because the target is there.
  bool TargetExists() const { return targetExists_; }

 private:
  Status Fail(const std::string& reason);
  Status Publish();
  Status RenameOverTarget();
  void MarkLive();  // the temporary's name, for the signal handler
  void Discard();

  std::string target_;
  std::string shown_;  // target_ for messages
  Existing existing_ = Existing::Replace;
  std::string name_;  // the final file's name in its directory
  std::string directoryPath_;
  int directory_ = -1;     // the final file's directory
  std::string temporary_;  // the temporary's name in that directory, while it has one
  int slot_ = -1;          // the temporary's entry for the signal handler
  std::FILE* stream_ = nullptr;
  bool unnamed_ = false;  // an O_TMPFILE file, linked in only when complete
  bool direct_ = false;
  bool targetExists_ = false;
};

// Writes `contents` to `target` as an OutputFile does.
Status WriteFile(const std::string& target, Existing existing, std::string_view contents);

// Writes `contents` into the regular file `target` (links followed) itself, for a small
// file that is kept under more than one name by hard links, which a replaced file would no
// longer share. Room for the new length is reserved first, so a full disk or a size limit
// refuses before a byte changes. The contents then go over the old ones in one write, the
// file is cut to their length, and flushed; SIGINT, SIGTERM and SIGHUP wait meanwhile. Where
// the old contents were longer, their rest is overwritten with `filler` in the same write,
// so a kill -9 before the cut leaves the new contents followed by filler only: for a file
// of lines, '\n' makes that blank lines. Refusals name the target as ShownName shows it.
Status RewriteInPlace(const std::string& target, std::string_view contents, char filler);

// Removes the named temporaries of unfinished outputs when SIGINT, SIGTERM or SIGHUP ends
// the program, which then ends by the signal as usual. A signal that is ignored stays
// ignored. Call once, before any thread starts.
void RemoveTemporariesOnSignal();

// Writes past the file-size limit (ulimit -f) fail with EFBIG from now on, refused like
// writes to a full disk, instead of ending the program with SIGXFSZ. Call once at the start
// of a program that writes files; a SIGXFSZ handler of the program's own is kept.
void FailWritesPastTheSizeLimit();

// Temporaries that outlive their program (a kill -9 while one was named) are removed by
// the next output into the same directory once the process that made them no longer
// runs. This is the name the process `pid` of this host gives a temporary for `fileName`.
std::string TemporaryName(std::string_view fileName, pid_t pid);

// For tests: outputs from now on use hidden named temporaries, as on file systems
// without unnamed ones.
void UseNamedTemporariesOnly(bool only);

}  // namespace host
