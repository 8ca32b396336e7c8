// prnout's image file reader: the file opened by DOS function 3Dh and read in blocks of
// 250 bytes (function 3Fh), handed out one byte at a time.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "lib/imagefile/byte_source.h"
#include "platform/console/console.h"
#include "platform/dos/dos_file.h"

namespace prnout {

inline constexpr std::uint16_t kFileBlockBytes = 250;

class BlockFileReader final : public vanto::ByteSource {
 public:
  // Function 3Dh, read access; the next byte needs a new block.
  pc98::DosError Open(std::string_view name);

  // The file's next byte. A byte beyond the end of the file, or of a block that a failed
  // read cut short, is run-time error 100: what is left in the buffer from the block
  // before is never handed out as the file's.
  std::uint8_t NextFileByte() {
    if (bufferPos_ < kFileBlockBytes) {
      ++bufferPos_;
    } else {
      ReadBlock();
    }
    if (bufferPos_ > blockBytes_) EndOfFile();
    return fileBuffer_[bufferPos_ - 1];
  }
  std::uint8_t NextByte() override { return NextFileByte(); }

 private:
  void ReadBlock();
  [[noreturn]] static void EndOfFile();

  pc98::DosFile file_;
  std::array<std::uint8_t, kFileBlockBytes> fileBuffer_{};  // positions 1..250 at 0..249
  std::uint16_t bufferPos_ = kFileBlockBytes;               // position of the byte last handed out
  std::uint16_t blockBytes_ = 0;  // how many bytes the last block read gave
};

// The console line and exit code for a DOS error of the open.
struct OpenFailure {
  std::string_view line;
  int exitCode;
};
OpenFailure OpenFailureFor(pc98::DosError error);

// Opens `name` into `reader`, or ends the program with the line and exit code of the
// open's DOS error: 2 when there is no such file, 3 when the path does not exist, else 1.
void OpenImageFile(std::string_view name, BlockFileReader& reader, pc98::Console& console);

}  // namespace prnout
