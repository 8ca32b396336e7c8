// Console text into the machine's text cells.
#include "platform/console/text_layer.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <vector>

#include "platform/host/shown_name.h"

namespace pc98 {
namespace {

// Turns a stream of UTF-8 text and terminal escape sequences into cells of the machine's text
// screen. Write cuts the stream into escape sequences for Escape and characters for PutChar, and
// keeps an unfinished tail in pending_ for its next call. The cursor in the screen and the
// inclusive window bounds count from 0 in screen coordinates, while SetWindow and GotoXY take
// positions from 1. Blank and ScrollWindow change cells without announcing it; their callers
// finish with Touch.
constexpr char kEscape = 0x1B;

// Three bytes are enough because a cell holds at most 0xFFFF; U+3042 becomes E3 81 82.
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The numbers of a CSI sequence's parameters ("7", "12;40"); missing ones are 0.
std::vector<int> Parameters(std::string_view text) {
  std::vector<int> numbers;
  std::size_t start = 0;
  // The `<=` makes an empty text yield one 0, so Escape may read numbers[0] unchecked.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    int value = 0;
    // On no digits or an overflowing number from_chars leaves value at 0.
    std::from_chars(text.data() + start, text.data() + end, value);
    numbers.push_back(value);
    start = end + 1;
  }
  return numbers;
}

}  // namespace

// The half-width katakana U+FF61 to U+FF9F take one cell; everything else from 0x80 up takes two,
// even an accented Latin letter.
bool IsDoubleWidth(char32_t code) {
  return code >= 0x80 && !(code >= 0xFF61 && code <= 0xFF9F);
}

std::string TextRowUtf8(const TextScreen& screen, int row) {
  std::string line;
  std::size_t kept = 0;  // the length without trailing blanks
  for (int column = 0; column < kTextColumns; ++column) {
    const TextCell& cell = screen.cells[row * kTextColumns + column];
    if (cell.part == CellPart::RightHalf) continue;
    const char32_t code = cell.code < 0x20 ? U' ' : cell.code;
    AppendUtf8(line, code);
    // Blanks count only once something follows them: "A", blank, "B" and then blanks gives kept =
    // 3.
    if (code != U' ') kept = line.size();
  }
  line.resize(kept);
  return line;
}

void TextLayer::Touch() {
  // With release order, a reader that loads the new generation with acquire also sees the cells
  // written before it.
  std::atomic_ref<std::uint32_t>(screen_.generation).fetch_add(1, std::memory_order_release);
}

// Clears the other half of a double-width character too, or half a character would stay behind.
// That neighbour loses its reverse attribute, while the cell itself takes the current one.
void TextLayer::Blank(int column, int row) {
  TextCell& cell = Cell(column, row);
  if (cell.part == CellPart::LeftHalf && column + 1 < kTextColumns) {
    Cell(column + 1, row) = TextCell{0, 0, CellPart::Single};
  } else if (cell.part == CellPart::RightHalf && column > 0) {
    Cell(column - 1, row) = TextCell{0, 0, CellPart::Single};
  }
  cell = TextCell{0, static_cast<std::uint8_t>(reverse_ ? TextAttribute::Reverse : 0),
                  CellPart::Single};
}

void TextLayer::ScrollWindow() {
  // Going downwards, each row is read before it is overwritten.
  for (int row = top_; row < bottom_; ++row) {
    std::copy_n(&Cell(left_, row + 1), right_ - left_ + 1, &Cell(left_, row));
  }
  for (int column = left_; column <= right_; ++column)
    Cell(column, bottom_) = TextCell{0, 0, CellPart::Single};
  // A double-width character cut by the window's edge is no character any more.
  for (int row = top_; row <= bottom_; ++row) {
    if (Cell(left_, row).part == CellPart::RightHalf) Cell(left_, row) = TextCell{};
    if (Cell(right_, row).part == CellPart::LeftHalf) Cell(right_, row) = TextCell{};
  }
}

void TextLayer::NewLine() {
  screen_.cursorColumn = static_cast<std::uint8_t>(left_);
  if (screen_.cursorRow >= bottom_) {
    screen_.cursorRow = static_cast<std::uint8_t>(bottom_);
    ScrollWindow();
  } else {
    ++screen_.cursorRow;
  }
  Touch();
}

void TextLayer::PutChar(char32_t code) {
  // right_ + 1 is a valid resting place: after the last cell of a row the cursor waits there, and
  // only the next printable character wraps. Filling the bottom row therefore does not scroll yet.
  // The clamps also bring back a cursor that Escape put outside the window.
  int column = std::clamp<int>(screen_.cursorColumn, left_, right_ + 1);
  int row = std::clamp<int>(screen_.cursorRow, top_, bottom_);
  screen_.cursorRow = static_cast<std::uint8_t>(row);
  switch (code) {
    case U'\n':
      NewLine();
      return;
    case U'\r':
      screen_.cursorColumn = static_cast<std::uint8_t>(left_);
      Touch();
      return;
    case U'\b':
      // Moves without erasing and stops at the window's left edge; erasing takes "\b \b".
      if (column > left_) --column;
      screen_.cursorColumn = static_cast<std::uint8_t>(column);
      Touch();
      return;
    case U'\t': {
      // Tab stops count from the window's edge: with left_ = 4 and column 7, next is 12. The cap
      // at right_ + 1 keeps a tab from wrapping.
      const int next = std::min(right_ + 1, (column - left_) / 8 * 8 + 8 + left_);
      while (column < next)
        PutChar(U' '), column = screen_.cursorColumn;
      return;
    }
    default:
      break;
  }
  if (code < 0x20 || code == 0x7F) return;
  if (code > 0xFFFF) code = U'\uFFFD';  // the cells hold the characters of Shift-JIS
  const int width = IsDoubleWidth(code) ? 2 : 1;
  // A character never splits at the window's right edge: it goes to the next line whole.
  if (column + width - 1 > right_) {
    NewLine();
    column = left_;
    row = screen_.cursorRow;
    if (width > right_ - left_ + 1) return;  // a window too narrow for it
  }
  const std::uint8_t attribute = reverse_ ? TextAttribute::Reverse : 0;
  // Both target cells are blanked first, since each may hold half of a different old character.
  Blank(column, row);
  if (width == 2) Blank(column + 1, row);
  const auto stored = static_cast<std::uint16_t>(code);
  if (width == 1) {
    Cell(column, row) = TextCell{stored, attribute, CellPart::Single};
  } else {
    Cell(column, row) = TextCell{stored, attribute, CellPart::LeftHalf};
    Cell(column + 1, row) = TextCell{stored, attribute, CellPart::RightHalf};
  }
  screen_.cursorColumn = static_cast<std::uint8_t>(column + width);
  Touch();
}

void TextLayer::Escape(std::string_view sequence) {
  // sequence: ESC '[' parameters final, or ESC and one byte.
  if (sequence.size() < 3 || sequence[1] != '[') return;
  const char final = sequence.back();
  // Drops ESC, '[' and the final byte: ESC[12;40H leaves "12;40".
  std::string_view body = sequence.substr(2, sequence.size() - 3);
  const bool priv = !body.empty() && body[0] == '?';
  if (priv) body.remove_prefix(1);
  const std::vector<int> numbers = Parameters(body);
  if (priv) {
    if (numbers[0] == 25 && (final == 'h' || final == 'l')) ShowCursor(final == 'h');
    return;
  }
  switch (final) {
    case 'm':
      // Parameters apply in order, so "0;7" ends reversed; an empty list counts as 0 and resets.
      for (const int number : numbers) {
        if (number == 0 || number == 27) reverse_ = false;
        if (number == 7) reverse_ = true;
      }
      break;
    case 'H':
    case 'f': {
      // Screen positions, not window ones, as a terminal takes them.
      const int row =
          std::clamp(numbers.size() > 0 && numbers[0] > 0 ? numbers[0] : 1, 1, kTextRows);
      const int column =
          std::clamp(numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1, 1, kTextColumns);
      screen_.cursorColumn = static_cast<std::uint8_t>(column - 1);
      screen_.cursorRow = static_cast<std::uint8_t>(row - 1);
      Touch();
      break;
    }
    case 'J':
      // Clears the whole screen, not just the window, and leaves the cursor where it is.
      if (numbers[0] == 2) {
        for (int row = 0; row < kTextRows; ++row) {
          for (int column = 0; column < kTextColumns; ++column)
            Cell(column, row) = TextCell{};
        }
        Touch();
      }
      break;
    case 'K':
      if (numbers[0] == 0) {
        // Runs to the screen's edge, past the window's; a cursor resting at kTextColumns clears
        // nothing.
        for (int column = std::min<int>(screen_.cursorColumn, kTextColumns); column < kTextColumns;
             ++column) {
          Blank(column, std::min<int>(screen_.cursorRow, kTextRows - 1));
        }
        Touch();
      }
      break;
    default:
      break;
  }
}

void TextLayer::Write(std::string_view utf8) {
  // Prepending the tail lets a sequence be split anywhere: "ESC[7" waits in pending_ until a later
  // "m" completes it.
  std::string text = pending_;
  text.append(utf8);
  pending_.clear();
  std::size_t at = 0;
  while (at < text.size()) {
    const auto first = static_cast<unsigned char>(text[at]);
    if (first == kEscape) {
      std::size_t end = at + 1;
      if (end >= text.size()) break;  // the rest comes with the next write
      if (text[end] == '[') {
        // '[' itself lies in the range of final bytes, so it must be passed before the search.
        ++end;
        while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7E))
          ++end;
        if (end >= text.size()) break;
      }
      Escape(std::string_view(text).substr(at, end - at + 1));
      at = end + 1;
      continue;
    }
    // A sequence cut off by the end of the write waits for the rest; the code point of a
    // complete one is shown as it is spelt.
    const host::Utf8Sequence sequence = host::Utf8SequenceAt(text, at);
    if (sequence.cut) break;
    if (!sequence.complete) {
      PutChar(U'\uFFFD');
      // Only one byte is skipped, so a valid character right after a bad byte is still found.
      ++at;
      continue;
    }
    PutChar(sequence.code);
    at += sequence.length;
  }
  // An escape sequence cut off by the end of a write stays pending; one that runs on for
  // ever is dropped.
  if (at < text.size() && text.size() - at < 32) pending_ = text.substr(at);
}

void TextLayer::ClearWindow() {
  for (int row = top_; row <= bottom_; ++row) {
    for (int column = left_; column <= right_; ++column)
      Blank(column, row);
  }
  screen_.cursorColumn = static_cast<std::uint8_t>(left_);
  screen_.cursorRow = static_cast<std::uint8_t>(top_);
  Touch();
}

void TextLayer::SetWindow(int left, int top, int right, int bottom) {
  // left_ and top_ must be set first, as the other two clamp against them and so keep the window
  // at least one cell in size: left 40, right 10 gives left_ = right_ = 39.
  left_ = std::clamp(left, 1, kTextColumns) - 1;
  top_ = std::clamp(top, 1, kTextRows) - 1;
  right_ = std::clamp(right, left_ + 1, kTextColumns) - 1;
  bottom_ = std::clamp(bottom, top_ + 1, kTextRows) - 1;
  GotoXY(1, 1);
}

void TextLayer::GotoXY(int column, int row) {
  // Stops at right_, so positioning never lands on the waiting place beyond the edge.
  screen_.cursorColumn = static_cast<std::uint8_t>(std::clamp(left_ + column - 1, left_, right_));
  screen_.cursorRow = static_cast<std::uint8_t>(std::clamp(top_ + row - 1, top_, bottom_));
  Touch();
}

void TextLayer::ShowCursor(bool shown) {
  screen_.cursorShown = shown ? 1 : 0;
  Touch();
}

}  // namespace pc98
