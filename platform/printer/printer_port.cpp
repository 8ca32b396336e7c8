// The parallel printer interface's ports.
#include "platform/printer/printer_port.h"

namespace pc98 {

// The data must be on the port before the strobe falls, since the fall hands it over, and the
// strobe must go high again so that the next byte can make it fall.
void IoPorts::StrobeBytes(const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    while ((In(PrinterPort::Status) & PrinterStatus::Ready) == 0) {
    }
    Out(PrinterPort::Data, bytes[i]);
    Out(PrinterPort::Control, PrinterControl::StrobeLow);
    Out(PrinterPort::Control, PrinterControl::StrobeHigh);
  }
}

void PrinterSink::TakeBytes(const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    while (!Ready()) {
    }
    Take(bytes[i]);
  }
}

void ParallelPrinterPort::StrobeBytes(const std::uint8_t* bytes, std::size_t count) {
  if (count == 0) return;
  // A strobe left low does not fall for the first byte: that byte is not taken.
  if ((portC_ & PrinterControl::StrobeBit) == 0) {
    // The handshake for this byte ends with the strobe high, so the rest can go to the sink in one
    // call.
    IoPorts::StrobeBytes(bytes, 1);
    ++bytes;
    --count;
    if (count == 0) return;
  }
  sink_.TakeBytes(bytes, count);
  data_ = bytes[count - 1];
}

std::uint8_t ParallelPrinterPort::In(std::uint16_t port) {
  switch (port) {
    case PrinterPort::Data:
      return data_;  // port A reads back what was last written
    case PrinterPort::Status:
      return sink_.Ready() ? PrinterStatus::Ready : 0;
    default:
      return 0xFF;
  }
}

void ParallelPrinterPort::Out(std::uint16_t port, std::uint8_t value) {
  if (port == PrinterPort::Data) {
    data_ = value;
    return;
  }
  if (port != PrinterPort::Control || (value & PrinterControl::ModeSet) != 0) return;
  // For 0Eh, the shift gives 7, so the bit is 80h, and the command's clear bit 0 turns the strobe
  // off; 0Fh turns it on.
  const std::uint8_t bit = static_cast<std::uint8_t>(1u << ((value >> 1) & 7));
  const std::uint8_t before = portC_;
  portC_ = (value & 1) != 0 ? static_cast<std::uint8_t>(portC_ | bit)
                            : static_cast<std::uint8_t>(portC_ & ~bit);
  const bool strobeFell =
      (before & PrinterControl::StrobeBit) != 0 && (portC_ & PrinterControl::StrobeBit) == 0;
  // A second strobe low without a high between takes no byte, as the bit was already 0.
  if (strobeFell) sink_.Take(data_);
}

}  // namespace pc98
