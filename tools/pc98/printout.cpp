// Parsing a printer byte stream and printing its dots.
#include "tools/pc98/printout.h"

#include <cstdio>

namespace pc98tool {
namespace {

// Interprets a printer byte stream as a sequence of commands and paints its bit images into a page
// of one colour code per dot. Print dispatches on the byte at at_; the handlers check how much of
// their command has arrived, then move at_ past it. Line feeds, carriage returns and ink selection
// only change state that later bit images use. An unknown or malformed command refuses the stream,
// whereas one cut off by the end of the data keeps what was printed and reports where it stopped.
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kSub = 0x1A;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr int kBitImageRowBytes = 3;  // 24 dots a column
constexpr int kLinePitch = 16;        // ESC "T16": 16/120 inch, 24 dots at 180 dots an inch

std::string ByteName(std::uint8_t byte) {
  char text[16];
  if (byte >= 0x20 && byte < 0x7F) {
    std::snprintf(text, sizeof text, "%02Xh (\"%c\")", byte, byte);
  } else {
    std::snprintf(text, sizeof text, "%02Xh", byte);
  }
  return text;
}

// Serves one stream: Print clears the page but not the head position, line or ink, so a second
// call would not start afresh. It holds a view and a reference, so the bytes and the page must
// outlive it.
class StreamPrinter {
 public:
  StreamPrinter(std::span<const std::uint8_t> stream, PrintedPage& page)
      : stream_(stream), page_(page) {}

  host::Result<PrintedStream> Print() {
    page_ = PrintedPage{};
    while (at_ < stream_.size()) {
      const std::uint8_t byte = stream_[at_];
      bool understood = false;
      if (byte == kCr) {
        // CR moves only the head and LF only the line, so a CR without LF lets the next image
        // overprint the same band.
        column_ = 0;
        ++at_;
        understood = true;
      } else if (byte == kLf) {
        ++line_;
        ++at_;
        understood = true;
      } else if (byte == kSub) {
        understood = SubCommand();
      } else if (byte == kEsc) {
        understood = EscCommand();
      } else {
        understood = Fail(at_, "byte " + ByteName(byte) + " is not a printer command");
      }
      if (!understood) return host::Refuse(error_);
      if (!ended_.complete) break;
    }
    return ended_;
  }

 private:
  bool Fail(std::size_t offset, const std::string& what) {
    error_ = "offset " + std::to_string(offset) + ": " + what;
    return false;
  }

  // The stream stops inside the command at at_: what came before stays printed.
  bool Cut(const std::string& what) {
    ended_.complete = false;
    ended_.ending = "the stream ends at offset " + std::to_string(stream_.size()) + " inside " +
                    what + " that began at offset " + std::to_string(at_);
    at_ = stream_.size();
    return true;
  }

  // Whether the bytes from `from` to the end of the stream, fewer than `count`, are digits.
  bool DigitsSoFar(std::size_t from) const {
    for (std::size_t i = from; i < stream_.size(); ++i) {
      if (stream_[i] < '0' || stream_[i] > '9') return false;
    }
    return true;
  }

  // at_ never passes the end of the stream, so the unsigned subtraction cannot wrap.
  bool Has(std::size_t bytes) const { return stream_.size() - at_ >= bytes; }

  // `count` decimal digits at `from`, as a number; false if any of them is not a digit.
  bool Digits(std::size_t from, int count, int& value) const {
    value = 0;
    for (int i = 0; i < count; ++i) {
      const std::uint8_t digit = stream_[from + static_cast<std::size_t>(i)];
      if (digit < '0' || digit > '9') return false;
      value = value * 10 + (digit - '0');
    }
    return true;
  }

  bool SubCommand() {
    if (!Has(2)) return Cut("SUB");
    const std::uint8_t command = stream_[at_ + 1];
    if (command != 'C' && command != 'G') {
      return Fail(at_, "SUB " + ByteName(command) + " is not a printer command");
    }
    // Both forms are accepted and skipped; they change nothing on the page.
    at_ += 2;
    return true;
  }

  bool EscCommand() {
    if (!Has(2)) return Cut("ESC");
    const std::uint8_t command = stream_[at_ + 1];
    switch (command) {
      case 'M':
        at_ += 2;
        return true;
      case 'T':
        return LinePitch();
      case 'C':
        return SelectInk();
      case 'J':
        return BitImage();
      default:
        return Fail(at_, "ESC " + ByteName(command) + " is not a printer command");
    }
  }

  bool LinePitch() {
    int pitch = 0;
    // A stream ending right after the "T", or after "T1", is a cut, since what arrived could still
    // become valid; one ending after "Tx" is refused.
    if (!Has(4) && DigitsSoFar(at_ + 2)) return Cut("ESC \"T\"");
    if (!Has(4) || !Digits(at_ + 2, 2, pitch)) {
      return Fail(at_, "ESC \"T\" needs two digits of line pitch");
    }
    // A line feed moves a fixed kLineFeedRows, so no other pitch could be honoured.
    if (pitch != kLinePitch) {
      return Fail(at_, "ESC \"T" + std::to_string(pitch) +
                           "\": only the line pitch 16 (24 dot rows) is supported");
    }
    at_ += 4;
    return true;
  }

  bool SelectInk() {
    if (!Has(3)) return Cut("ESC \"C\"");
    const std::uint8_t digit = stream_[at_ + 2];
    if (digit < '0' || digit >= '0' + kDotColours) {
      return Fail(at_, "ESC \"C\" needs a colour digit 0-7, not " + ByteName(digit));
    }
    // The ink stays in force over carriage returns and line feeds until the next selection.
    ink_ = static_cast<std::uint8_t>(digit - '0');
    at_ += 3;
    return true;
  }

  bool BitImage() {
    int columns = 0;
    if (!Has(6) && DigitsSoFar(at_ + 2)) return Cut("ESC \"J\"");
    if (!Has(6) || !Digits(at_ + 2, 4, columns)) {
      return Fail(at_, "ESC \"J\" needs four digits of column count");
    }
    const std::size_t dataBytes = static_cast<std::size_t>(columns) * kBitImageRowBytes;
    // Cut off inside its data, the image prints the whole columns that arrived.
    const std::size_t arrived = stream_.size() - (at_ + 6);
    // For example, 10 columns need 30 bytes; if 20 arrived, 6 columns print and the 2 spare bytes
    // are dropped.
    const int printed =
        arrived < dataBytes ? static_cast<int>(arrived / kBitImageRowBytes) : columns;
    // Tested with the declared width, before the page is touched, so a cut-off image that would
    // not fit is refused too.
    if (column_ + columns > kPageColumns) {
      return Fail(at_, "a bit image of " + std::to_string(columns) + " columns at column " +
                           std::to_string(column_) + " runs past the " +
                           std::to_string(kPageColumns) + "-dot width of the paper");
    }
    // Line feeds before the first image add no blank rows. An image of 0 columns also counts as
    // the first and still gives the page its band.
    if (firstLine_ < 0) firstLine_ = line_;
    const long band = line_ - firstLine_;
    if (band >= kPageMaxRows / kLineFeedRows) {
      return Fail(at_, "the page is longer than " + std::to_string(kPageMaxRows) + " dot rows");
    }
    const int top = static_cast<int>(band) * kLineFeedRows;
    if (top + kLineFeedRows > page_.rows) {
      // Rows lie one after another, so growing at the end leaves printed dots in place. Line feeds
      // with no later image add nothing.
      page_.rows = top + kLineFeedRows;
      page_.dots.resize(static_cast<std::size_t>(page_.rows) * kPageColumns, DotColour::White);
    }
    const std::uint8_t* data = stream_.data() + at_ + 6;
    for (int c = 0; c < printed; ++c) {
      std::uint8_t* dot = page_.dots.data() + static_cast<std::size_t>(top) * kPageColumns +
                          static_cast<std::size_t>(column_ + c);
      for (int k = 0; k < kBitImageRowBytes; ++k) {
        const std::uint8_t bits = *data++;
        for (int row = 0; row < 8; ++row, dot += kPageColumns) {
          // Bit 0 is the uppermost dot of its byte. The AND mixes inks by removing colour: ink 6
          // (red and green) over ink 5 (green and blue) leaves 4, green.
          if ((bits >> row) & 1) *dot &= ink_;
        }
      }
    }
    if (printed < columns) {
      return Cut("a bit image of " + std::to_string(columns) + " columns (" +
                 std::to_string(printed) + " printed)");
    }
    column_ += columns;
    at_ += 6 + dataBytes;
    return true;
  }

  std::span<const std::uint8_t> stream_;
  PrintedPage& page_;
  std::string error_;
  PrintedStream ended_;
  std::size_t at_ = 0;
  std::uint8_t ink_ = DotColour::Black;
  int column_ = 0;       // the print head, in dots from the left edge
  long line_ = 0;        // line feeds so far
  long firstLine_ = -1;  // the line of the first bit image, the top of the page
};

}  // namespace

host::Result<PrintedStream> RenderPrinterStream(std::span<const std::uint8_t> stream,
                                                PrintedPage& page) {
  return StreamPrinter(stream, page).Print();
}

}  // namespace pc98tool
