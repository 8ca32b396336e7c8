// The printer byte stream of one prnout run, written out from the protocol's tables for
// the tests to compare against, and read back band by band.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vantotest {

// ESC "M", SUB "C", SUB "G", ESC "T16", CR LF, then CR LF once more.
inline const std::string kSetUpBytes = "\033M\032C\032G\033T16\r\n\r\n";
inline constexpr std::size_t kColumns = 1280;
inline constexpr std::size_t kPassBytes = 3 + 6 + 3 * kColumns + 1;  // ESC C d, ESC J1280, CR
inline constexpr std::size_t kBandBytes = 4 * kPassBytes + 1;        // and the LF
inline constexpr const char kInkDigits[4] = {'6', '3', '5', '0'};    // yellow magenta cyan black

// One pass: the colour selection, the bit image command and `columnBytes`, then CR.
inline std::string Pass(int ink, const std::string& columnBytes) {
  return std::string("\033C") + kInkDigits[ink] + "\033J1280" + columnBytes + "\r";
}

// The same three bytes in every column.
inline std::string EveryColumn(std::uint8_t first, std::uint8_t second, std::uint8_t third) {
  std::string bytes;
  for (std::size_t x = 0; x < kColumns; ++x) {
    bytes += static_cast<char>(first);
    bytes += static_cast<char>(second);
    bytes += static_cast<char>(third);
  }
  return bytes;
}

// A band whose yellow, magenta and cyan passes all carry `colourBytes`; black carries 0.
inline std::string Band(const std::string& colourBytes) {
  return Pass(0, colourBytes) + Pass(1, colourBytes) + Pass(2, colourBytes) +
         Pass(3, EveryColumn(0, 0, 0)) + "\n";
}

// The three bytes of column x of pass `ink` (0 yellow .. 3 black) of band `band`, as the
// column's 24 dot rows (bit r = row r of the band).
inline std::uint32_t ColumnDots(const std::string& stream, int band, int ink, std::size_t x) {
  const std::size_t at = kSetUpBytes.size() + static_cast<std::size_t>(band) * kBandBytes +
                         static_cast<std::size_t>(ink) * kPassBytes + 9 + 3 * x;
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(stream.at(at))) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(stream.at(at + 1))) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(stream.at(at + 2))) << 16;
}

}  // namespace vantotest
