// What prnout sends to the colour dot printer over the parallel port: the byte handshake,
// the set-up sequence and a band as four ink passes of 24-dot bit images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/printer/printer_port.h"
#include "prnout/band_buffer.h"

namespace prnout {

namespace PrinterCode {
inline constexpr char Esc = 0x1B;
inline constexpr char Sub = 0x1A;
inline constexpr char Cr = 0x0D;
inline constexpr char Lf = 0x0A;
}  // namespace PrinterCode

// The set-up sequence, sent once before the picture.
// clang-format off
inline constexpr char kSetUpBytes[] = {
    PrinterCode::Esc, 'M',            // ESC "M"
    PrinterCode::Sub, 'C',            // SUB "C"
    PrinterCode::Sub, 'G',            // SUB "G"
    PrinterCode::Esc, 'T', '1', '6',  // ESC "T16": a line feed of 16/120 inch, 24 dots
    PrinterCode::Cr,  PrinterCode::Lf,
};
// clang-format on
inline constexpr std::string_view kPrinterSetUp(kSetUpBytes, sizeof kSetUpBytes);
static_assert(kPrinterSetUp.size() == 12);

// ESC "J" and the column count as four digits: a 24-dot bit image, three bytes a column.
inline constexpr char kBitImageBytes[] = {PrinterCode::Esc, 'J', '1', '2', '8', '0'};
inline constexpr std::string_view kBitImage(kBitImageBytes, sizeof kBitImageBytes);
static_assert(kBitImage.size() == 6);

// ESC "C" and the ink's colour digit (bit 0 blue, bit 1 red, bit 2 green), by pass.
inline constexpr char kInkDigit[kInkCount] = {'6', '3', '5', '0'};

inline constexpr unsigned kInkChangePauseMs = 1000;  // after the set-up and each colour selection
inline constexpr std::size_t kBandStreamBytes =
    kInkCount * (3 + kBitImage.size() + 3 * kRasterColumns + 1) + 1;
static_assert(kBandStreamBytes == 15401);

class PrinterProtocol {
 public:
  using Pause = std::function<void(unsigned milliseconds)>;

  // `pause` waits for the printer's mechanics; pc98::PauseMs unless a test says otherwise.
  explicit PrinterProtocol(pc98::IoPorts& ports, Pause pause);
  explicit PrinterProtocol(pc98::IoPorts& ports);

  // The ports' handshake of one byte: waits for the ready bit, puts `b` on the data port
  // and pulses the strobe. No time-out: a printer that stays busy holds the program here.
  void SendPrinterByte(std::uint8_t b) { ports_.StrobeBytes(&b, 1); }
  void SendPrinterText(std::string_view t);
  void InitPrinter();
  // The four passes of `band` (yellow, magenta, cyan, black), then the line feed.
  void SendBand(const BandBuffer& band);

 private:
  pc98::IoPorts& ports_;
  Pause pause_;
};

}  // namespace prnout
