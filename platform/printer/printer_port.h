// The PC-9801's parallel printer interface: an 8255 whose port A carries the data byte,
// port B bit 2 the printer's BUSY# line and port C bit 7 the strobe, and the printer on
// the other side of the cable as a sink of bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc98 {

namespace PrinterPort {
inline constexpr std::uint16_t Data = 0x40;     // 8255 port A: the byte to print
inline constexpr std::uint16_t Status = 0x42;   // 8255 port B: printer status lines
inline constexpr std::uint16_t Control = 0x46;  // 8255 control word: bit set/reset of port C
}  // namespace PrinterPort

namespace PrinterStatus {
inline constexpr std::uint8_t Ready = 0x04;  // bit 2, BUSY# line: 1 when a byte can be taken
}  // namespace PrinterStatus

namespace PrinterControl {
// Bit set/reset commands: bit 7 clear, bits 3-1 the port C bit, bit 0 its new value.
inline constexpr std::uint8_t StrobeLow = 0x0E;   // port C bit 7 (strobe) to 0
inline constexpr std::uint8_t StrobeHigh = 0x0F;  // port C bit 7 (strobe) to 1
inline constexpr std::uint8_t ModeSet = 0x80;     // bit 7 set: a mode word, not bit set/reset
inline constexpr std::uint8_t StrobeBit = 0x80;   // the strobe's bit in port C
}  // namespace PrinterControl

// 8-bit I/O ports as a program reads and writes them.
class IoPorts {
 public:
  virtual ~IoPorts() = default;
  virtual std::uint8_t In(std::uint16_t port) = 0;
  virtual void Out(std::uint16_t port, std::uint8_t value) = 0;

  // Hands `count` bytes to the printer as a program does it byte by byte: waits until the
  // status port reads ready, puts the byte on the data port and pulses the strobe low and
  // high. An interface card may reach the same state and the same printed bytes in fewer
  // steps.
  virtual void StrobeBytes(const std::uint8_t* bytes, std::size_t count);
};

// What the cable leads to: something that takes one byte at a time when it is ready.
class PrinterSink {
 public:
  virtual ~PrinterSink() = default;
  // Whether a byte can be taken now; may wait a little before saying no.
  virtual bool Ready() = 0;
  virtual void Take(std::uint8_t byte) = 0;
  // Takes `count` bytes, each once the sink is ready for it, as the handshake does; a sink
  // may take them in one step when that comes to the same.
  virtual void TakeBytes(const std::uint8_t* bytes, std::size_t count);
};

// The interface card. A byte goes to the sink when the strobe falls, which is when the
// printer latches the data lines; the status port reads ready while the sink is ready.
// Other ports of the bus read as FFh and ignore writes.
class ParallelPrinterPort final : public IoPorts {
 public:
  explicit ParallelPrinterPort(PrinterSink& sink) : sink_(sink) {}

  std::uint8_t In(std::uint16_t port) override;
  void Out(std::uint16_t port, std::uint8_t value) override;
  // Each byte still waits for the busy line and is taken on its strobe's falling edge; the
  // data port and strobe end as the byte-by-byte handshake leaves them.
  void StrobeBytes(const std::uint8_t* bytes, std::size_t count) override;

 private:
  PrinterSink& sink_;
  std::uint8_t data_ = 0;
  std::uint8_t portC_ = PrinterControl::StrobeBit;  // the strobe idles high
};

// A printer that keeps what it is sent in memory (tests, benchmarks).
class PrinterCapture final : public PrinterSink {
 public:
  bool Ready() override { return true; }
  void Take(std::uint8_t byte) override { bytes.push_back(byte); }
  void TakeBytes(const std::uint8_t* block, std::size_t count) override {
    bytes.insert(bytes.end(), block, block + count);
  }

  std::vector<std::uint8_t> bytes;
};

}  // namespace pc98
