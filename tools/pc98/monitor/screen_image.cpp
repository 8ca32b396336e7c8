// The page through the one palette conversion of the platform, and the text cells through
// a monospace font with the Japanese characters (IPA Gothic, installed with the build).
#include "tools/pc98/monitor/screen_image.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include "platform/machine/frame.h"

namespace pc98tool {

namespace {

// Turns machine state into pixels in a picture the caller supplies. PaintPage decodes the graphics
// page to colour indices and overwrites the picture through a colour table; PaintText then draws
// glyphs, reverse boxes and the cursor on top, leaving other blank cells alone. The page has to be
// painted first, or it would erase the text.
constexpr int kCellWidth = pc98::kScreenWidth / pc98::kTextColumns;  // 8
constexpr int kCellHeight = pc98::kScreenHeight / pc98::kTextRows;   // 16
static_assert(kCellWidth == 8 && kCellHeight == 16);

const QFont& TextFont() {
  static const QFont font = [] {
    QFont chosen(QStringLiteral("IPAGothic"));
    chosen.setStyleHint(QFont::Monospace);
    // Sized in pixels, not points, so the glyphs match the 16-pixel cell whatever the display's
    // DPI.
    chosen.setPixelSize(kCellHeight);
    chosen.setStyleStrategy(QFont::NoAntialias);
    chosen.setHintingPreference(QFont::PreferFullHinting);
    return chosen;
  }();
  return font;
}

}  // namespace

void PaintPage(const pc98::GraphicsPage& page,
               const std::array<pc98::PaletteLevels, pc98::kPaletteEntries>& palette,
               bool graphicsOn, QImage& picture) {
  if (!graphicsOn) {
    picture.fill(Qt::black);
    return;
  }
  pc98::IndexedFrame frame;
  pc98::ReadPage(page, frame);
  const pc98::Rgb8Palette rgb = pc98::PaletteToRgb8(palette);
  std::array<QRgb, pc98::kPaletteEntries> colours{};
  for (int index = 0; index < pc98::kPaletteEntries; ++index)
    colours[index] = qRgb(rgb[index].red, rgb[index].green, rgb[index].blue);
  for (int y = 0; y < pc98::kScreenHeight; ++y) {
    // The cast needs a picture with 32-bit pixels, at least 640 wide and 400 high.
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    const std::uint8_t* indices = frame.Row(y);
    for (int x = 0; x < pc98::kScreenWidth; ++x)
      line[x] = colours[indices[x] & 0x0F];
  }
}

void PaintText(const pc98::TextScreen& text, QImage& picture) {
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setFont(TextFont());
  const QFontMetrics metrics(TextFont());
  // The baseline so that the descent stays inside the cell.
  const int baseline = std::min(metrics.ascent(), kCellHeight - metrics.descent());
  for (int row = 0; row < pc98::kTextRows; ++row) {
    for (int column = 0; column < pc98::kTextColumns; ++column) {
      const pc98::TextCell cell = text.cells[row * pc98::kTextColumns + column];
      if (cell.part == pc98::CellPart::RightHalf) continue;
      const int width = cell.part == pc98::CellPart::LeftHalf ? 2 * kCellWidth : kCellWidth;
      const QRect box(column * kCellWidth, row * kCellHeight, width, kCellHeight);
      const bool reverse = (cell.attribute & pc98::TextAttribute::Reverse) != 0;
      // Filled before the blank test below, so a reverse space still shows as a white box.
      if (reverse) painter.fillRect(box, Qt::white);
      if (cell.code <= 0x20) continue;
      painter.setPen(reverse ? Qt::black : Qt::white);
      // Keeps an oversized glyph out of the neighbouring cells; lifted again afterwards so that
      // the next box is not cut to this one.
      painter.setClipRect(box);
      painter.drawText(box.left(), box.top() + baseline, QString(QChar(cell.code)));
      painter.setClipping(false);
    }
  }
  // Drawn last so that no cell covers it. A row off the screen shows no cursor, while a column too
  // far right is held at the last one; row 24 gives pixel rows 398 and 399.
  if (text.cursorShown == 1 && text.cursorRow < pc98::kTextRows) {
    const int column = std::min<int>(text.cursorColumn, pc98::kTextColumns - 1);
    painter.fillRect(
        QRect(column * kCellWidth, text.cursorRow * kCellHeight + kCellHeight - 2, kCellWidth, 2),
        Qt::white);
  }
}

}  // namespace pc98tool
