// Where a PNG goes, and how it gets there: written under a temporary name beside its
// target, then put in place without replacing a file that is there (unless asked to), so
// that neither a failed write nor a race with another writer clobbers anything.
#pragma once

#include <cstdio>
#include <string>

namespace vnt2png {

// The PNG of `input`: its file name with the extension (if any) replaced by ".png", in
// `outputDir` when that is not empty, else beside `input`.
std::string OutputPathFor(const std::string& input, const std::string& outputDir);

// Removes the temporary files of unfinished PNGs when the program is interrupted (SIGINT,
// SIGTERM, SIGHUP), then ends it by the signal as usual. Call once, before any thread.
void RemoveTemporaryFilesOnSignal();

enum class PublishResult { Done, TargetExists, Failed };

class TemporaryPng {
 public:
  TemporaryPng() = default;
  ~TemporaryPng();  // removes the temporary file unless it was published
  TemporaryPng(const TemporaryPng&) = delete;
  TemporaryPng& operator=(const TemporaryPng&) = delete;

  // Creates a new hidden file beside `target` (".NAME.XXXXXX.tmp"), with the mode a new
  // file gets under the umask. Returns false with a one-line `error`.
  bool Create(const std::string& target, std::string& error);
  std::FILE* File() const { return file_; }

  // Closes the file and puts it at the target: replacing what is there when `replace`,
  // else only when nothing is (TargetExists otherwise, the file left as it was).
  PublishResult Publish(bool replace, std::string& error);

 private:
  void Discard();

  std::string target_;
  std::string path_;
  std::FILE* file_ = nullptr;
  int slot_ = -1;  // in the table the signal handler cleans up
};

}  // namespace vnt2png
