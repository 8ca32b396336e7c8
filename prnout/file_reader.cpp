// Opening and reading the image file in 250-byte blocks.
#include "prnout/file_reader.h"

#include "platform/dos/run_time.h"

namespace prnout {

// Hands out the image file byte by byte from a 250-byte buffer and ends the program when the open
// or a read fails. Open leaves the position at 250, so the first NextFileByte loads a block.
pc98::DosError BlockFileReader::Open(std::string_view name) {
  const pc98::DosError error = file_.Open(name);
  bufferPos_ = kFileBlockBytes;
  blockBytes_ = 0;
  return error;
}

void BlockFileReader::ReadBlock() {
  blockBytes_ = static_cast<std::uint16_t>(file_.Read(fileBuffer_.data(), kFileBlockBytes));
  // Position 1 is the byte the caller returns next. After a read of 0 bytes, 1 > 0 already leads
  // to EndOfFile.
  bufferPos_ = 1;
}

void BlockFileReader::EndOfFile() {
  pc98::RaiseRuntimeError(pc98::RuntimeErrorCode::DiskRead);
}

OpenFailure OpenFailureFor(pc98::DosError error) {
  switch (error) {
    case pc98::DosError::FileNotFound:
      return {"？？？　そんなファイルないよ　？？？", 2};
    case pc98::DosError::PathNotFound:
      return {"？？？　パスが変なの．．．   ？？？", 3};
    default:
      return {"？？？　良くわかんないけどエラーなの．．．　？？？", 1};
  }
}

void OpenImageFile(std::string_view name, BlockFileReader& reader, pc98::Console& console) {
  const pc98::DosError error = reader.Open(name);
  if (error == pc98::DosError::None) return;
  const OpenFailure failure = OpenFailureFor(error);
  console.WriteLine(failure.line);
  pc98::ExitProgram(failure.exitCode);
}

}  // namespace prnout
