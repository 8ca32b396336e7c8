// Where the printer port's bytes go on the host: VANTO_PRINTER names a file (created or
// truncated when the first byte is printed), a FIFO or a device; default printout.prn.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/host/result.h"
#include "platform/printer/printer_port.h"

namespace pc98 {

inline constexpr const char* kDefaultPrinterPath = "printout.prn";

// VANTO_PRINTER when set and not empty, else printout.prn in the current directory.
std::string PrinterSinkPath();

// The printer as a host file. A FIFO without a reader or a device that takes no more is a
// printer that is busy: Ready() says no until it takes bytes again, so a program waits in
// its handshake as it would for a real printer. Bytes for a FIFO or device are handed on at
// once; those for a regular file are gathered into blocks. A sink that cannot be opened or
// written ends the program with one line on standard error and exit code 1.
class PrinterFile final : public PrinterSink {
 public:
  explicit PrinterFile(std::string path) : path_(std::move(path)) {}
  // Hands on what is still held, as Drain does, but never throws.
  ~PrinterFile() override;
  PrinterFile(const PrinterFile&) = delete;
  PrinterFile& operator=(const PrinterFile&) = delete;

  bool Ready() override;
  void Take(std::uint8_t byte) override;
  // Into a regular file a whole block is gathered at once; a FIFO or device takes it byte
  // by byte, as it becomes ready.
  void TakeBytes(const std::uint8_t* bytes, std::size_t count) override;

  // Waits until every byte taken has reached the sink.
  void Drain();

 private:
  // More than a band's 15,401 bytes, so that a file is written about a band at a time.
  static constexpr std::size_t kBufferBytes = 16384;
  static constexpr int kBusyWaitMs = 10;  // how long one status read waits for a busy sink

  host::Result<bool> OpenSink();  // false while a FIFO has no reader
  host::Status WritePending(bool wait);
  host::Refusal Refusal(const char* what, int error) const;
  // A sink that refused ends the program with its line.
  void Check(const host::Status& status);

  std::string path_;
  int fd_ = -1;
  bool started_ = false;  // the first byte has been printed
  bool regular_ = false;
  bool failed_ = false;
  std::size_t pending_ = 0;
  std::array<std::uint8_t, kBufferBytes> buffer_{};
};

}  // namespace pc98
