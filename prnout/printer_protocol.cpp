// The printer handshake and the byte stream of a page.
#include "prnout/printer_protocol.h"

#include <algorithm>
#include <array>

#include "platform/dos/pause.h"

namespace prnout {

PrinterProtocol::PrinterProtocol(pc98::IoPorts& ports, Pause pause)
    : ports_(ports), pause_(std::move(pause)) {}

PrinterProtocol::PrinterProtocol(pc98::IoPorts& ports) : PrinterProtocol(ports, pc98::PauseMs) {}

void PrinterProtocol::SendPrinterText(std::string_view t) {
  ports_.StrobeBytes(reinterpret_cast<const std::uint8_t*>(t.data()), t.size());
}

void PrinterProtocol::InitPrinter() {
  SendPrinterText(kPrinterSetUp);
  SendPrinterByte(PrinterCode::Cr);
  SendPrinterByte(PrinterCode::Lf);
  pause_(kInkChangePauseMs);
}

void PrinterProtocol::SendBand(const BandBuffer& band) {
  for (int ink = 0; ink < kInkCount; ++ink) {
    SendPrinterByte(PrinterCode::Esc);
    SendPrinterByte('C');
    SendPrinterByte(static_cast<std::uint8_t>(kInkDigit[ink]));
    pause_(kInkChangePauseMs);
    // The bit image and its carriage return go out as one run of handshakes.
    std::array<std::uint8_t, kBitImage.size() + 3 * kRasterColumns + 1> pass;
    std::uint8_t* next = std::copy(kBitImage.begin(), kBitImage.end(), pass.begin());
    // Rows 0-7 of the band, then 8-15, then 16-23; bit 0 of each byte is its top row.
    for (const std::uint32_t column : band.columns[ink]) {
      *next++ = static_cast<std::uint8_t>(column);
      *next++ = static_cast<std::uint8_t>(column >> 8);
      *next++ = static_cast<std::uint8_t>(column >> 16);
    }
    *next++ = PrinterCode::Cr;
    ports_.StrobeBytes(pass.data(), pass.size());
  }
  pause_(kInkChangePauseMs);
  SendPrinterByte(PrinterCode::Lf);
}

}  // namespace prnout
