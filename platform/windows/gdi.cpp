// GDI over QImage: every bitmap is 32-bit RGB, and block copies are row copies.
#include "platform/windows/gdi.h"

#include <strings.h>

#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/windows/kernel.h"
#include "platform/windows/qt/objects.h"

namespace win {
namespace {

// Backs bitmap and device context handles with heap objects around QImage and copies pixels
// between them. A memory context holds a bitmap from its creation on, the shared stock one at
// first; a paint context has a painter and no bitmap, so it can serve only as the destination of
// BitBlt. Selection counts kept in the bitmaps tie the calls together: selecting a bitmap and
// deleting a context change them, and a bitmap can be deleted only at zero. The block copies add
// the destination's viewport origin, clip, and succeed even when clipping leaves nothing.
std::size_t gLiveObjects = 0;

// One static object shared by the memory contexts; it is not heap-allocated, so DeleteObject must
// refuse it, and it stays out of gLiveObjects.
BitmapObject& StockBitmap() {
  static BitmapObject stock{QImage(1, 1, QImage::Format_RGB32), 0};
  return stock;
}

bool IsStock(HBITMAP bitmap) {
  return bitmap == &StockBitmap();
}

HBITMAP NewBitmap(int width, int height) {
  if (width < 1 || height < 1) return nullptr;
  // The product is taken in 64 bits because an int would overflow; even two sides of 2^31 - 1 fit.
  // A size equal to the limit passes: 16384 x 16384 x 4 is exactly 1 GiB.
  const std::uint64_t bytes =
      std::uint64_t{4} * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (bytes > MemoryLimit()) return nullptr;
  // QImage leaves these pixels uninitialised, so each caller must fill or overwrite them before
  // handing the bitmap out.
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) return nullptr;  // Qt could not allocate it
  auto* bitmap = new BitmapObject;
  bitmap->image = std::move(image);
  ++gLiveObjects;
  return bitmap;
}

// One axis of a block copy: destination index i lies at start + i * step.
struct Axis {
  int start;
  int step;  // +1 or -1
  int count;
};

Axis DestinationAxis(int origin, int extent) {
  // Extent -10 at origin 9 gives start 9, step -1, count 10, so index 0 lands on 9 and index 9 on
  // 0.
  return extent < 0 ? Axis{origin, -1, -extent} : Axis{origin, 1, extent};
}

}  // namespace

// Only the driver name is looked at; the result is an ordinary memory context, not a surface that
// shows on the screen.
HDC CreateDC(const char* driver, const char*, const char*, const void*) {
  if (driver == nullptr || strcasecmp(driver, "DISPLAY") != 0) return nullptr;
  return CreateCompatibleDC(nullptr);
}

HDC CreateCompatibleDC(HDC) {
  auto* dc = new DeviceContext;
  dc->selected = &StockBitmap();
  // The stock bitmap is counted like any other, so that the decrements in SelectObject and
  // DeleteDC balance without a special case.
  ++StockBitmap().selections;
  ++gLiveObjects;
  return dc;
}

HDC CreatePaintDC(QPainter& painter) {
  auto* dc = new DeviceContext;
  // The painter is borrowed, not owned, and must outlive the drawing done through this context.
  // `selected` stays null, which is why other functions test `painter` before they touch a bitmap.
  dc->painter = &painter;
  ++gLiveObjects;
  return dc;
}

BOOL DeleteDC(HDC dc) {
  if (dc == nullptr) return FALSE;
  // Releases the selected bitmap without deleting it; from here on it can be deleted or selected
  // elsewhere. Paint contexts have none to release.
  if (dc->selected != nullptr) --dc->selected->selections;
  delete dc;
  --gLiveObjects;
  return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  HBITMAP bitmap = NewBitmap(width, height);
  if (bitmap != nullptr) bitmap->image.fill(0xFF000000u);
  return bitmap;
}

HBITMAP CreateDIBitmap(HDC, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO*, UINT usage) {
  // INT32_MIN is refused because its negation below would overflow an int.
  if (header == nullptr || header->biSize < sizeof(BITMAPINFOHEADER) || header->biPlanes != 1 ||
      header->biBitCount != 24 || header->biCompression != BI_RGB || usage != DIB_RGB_COLORS ||
      header->biWidth < 1 || header->biHeight == 0 || header->biHeight == INT32_MIN) {
    return nullptr;
  }
  const int width = header->biWidth;
  const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  HBITMAP bitmap = NewBitmap(width, height);
  if (bitmap == nullptr) return nullptr;
  if ((init & CBM_INIT) == 0 || bits == nullptr) {
    bitmap->image.fill(0xFF000000u);
    return bitmap;
  }
  // Rounds a row up to whole 32-bit words: for width 5, 120 bits plus 31, divided by 32, gives 4
  // words, so 16 bytes for 15 bytes of pixels. The caller's buffer must hold stride * height
  // bytes.
  const std::size_t stride = (static_cast<std::size_t>(width) * 24 + 31) / 32 * 4;
  const auto* source = static_cast<const std::uint8_t*>(bits);
  const bool bottomUp = header->biHeight > 0;
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* in = source + static_cast<std::size_t>(row) * stride;
    auto* out =
        reinterpret_cast<std::uint32_t*>(bitmap->image.scanLine(bottomUp ? height - 1 - row : row));
    for (int x = 0; x < width; ++x, in += 3) {  // blue, green, red
      out[x] = 0xFF000000u | std::uint32_t{in[2]} << 16 | std::uint32_t{in[1]} << 8 | in[0];
    }
  }
  return bitmap;
}

HBITMAP SelectObject(HDC dc, HBITMAP bitmap) {
  if (dc == nullptr || bitmap == nullptr || dc->painter != nullptr) return nullptr;
  HBITMAP previous = dc->selected;
  // This must come before the in-use test, which would otherwise refuse a bitmap because this same
  // context holds it.
  if (bitmap == previous) return previous;
  // A bitmap is held by one memory context at a time; the stock one by any number.
  if (bitmap->selections > 0 && !IsStock(bitmap)) return nullptr;
  // `previous` cannot be null here: memory contexts start with the stock bitmap, and null is never
  // selected.
  --previous->selections;
  ++bitmap->selections;
  dc->selected = bitmap;
  return previous;
}

// The caller has to select another bitmap, or delete the context, before this succeeds.
BOOL DeleteObject(HBITMAP bitmap) {
  if (bitmap == nullptr || IsStock(bitmap) || bitmap->selections > 0) return FALSE;
  delete bitmap;
  --gLiveObjects;
  return TRUE;
}

// An empty rectangle is accepted and copies nothing, while a negative size fails; mirroring is
// left to StretchBlt.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSource, int ySource,
            DWORD rop) {
  if (dest == nullptr || source == nullptr || source->painter != nullptr || rop != SRCCOPY ||
      width < 0 || height < 0) {
    return FALSE;
  }
  const QImage& from = source->selected->image;
  x += dest->viewportOrigin.x;
  y += dest->viewportOrigin.y;
  if (dest->painter != nullptr) {
    // Only the part that shows is copied: what lies inside the source bitmap, the device
    // and the region being painted.
    QRect target(x, y, width, height);
    // The source bitmap's outline in destination coordinates: source pixel (xSource, ySource)
    // falls on (x, y), so the bitmap's corner falls on (x - xSource, y - ySource).
    target &= QRect(QPoint(x - xSource, y - ySource), from.size());
    target &= QRect(QPoint(0, 0),
                    QSize(dest->painter->device()->width(), dest->painter->device()->height()));
    if (const QRegion exposed = dest->painter->paintEngine()->systemClip(); !exposed.isEmpty()) {
      // The exposed region is in device coordinates, so its bounding box is mapped back to the
      // painter's own before the two are intersected.
      target &= dest->painter->deviceTransform().inverted().mapRect(exposed.boundingRect());
    }
    if (!target.isEmpty()) {
      // The translation leads back to source pixels: with x = 10 and xSource = 4, a target clipped
      // to start at 12 reads from column 6.
      dest->painter->drawImage(target.topLeft(), from, target.translated(xSource - x, ySource - y));
    }
    // Set even when clipping left nothing to draw.
    dest->drawn = true;
    return TRUE;
  }
  QImage& to = dest->selected->image;
  // Clip the rectangle to both bitmaps.
  int left = std::max({0, -x, -xSource});
  // These bounds are offsets into the copied rectangle, not bitmap coordinates. With x = -3,
  // xSource = 0, width 10 and bitmaps 20 wide, left is 3 and right is 10, so source columns 3 to 9
  // go to destination columns 0 to 6.
  int top = std::max({0, -y, -ySource});
  int right = std::min({width, to.width() - x, from.width() - xSource});
  int bottom = std::min({height, to.height() - y, from.height() - ySource});
  if (left >= right || top >= bottom) return TRUE;
  for (int row = top; row < bottom; ++row) {
    std::memmove(to.scanLine(y + row) + 4 * (x + left),
                 from.constScanLine(ySource + row) + 4 * (xSource + left),
                 4 * static_cast<std::size_t>(right - left));
  }
  return TRUE;
}

// Works in two passes: the column mapping is computed once, then applied to each destination row.
// Source extents must be positive; only the destination can be mirrored.
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSource, int ySource,
                int widthSource, int heightSource, DWORD rop) {
  if (dest == nullptr || source == nullptr || dest->painter != nullptr ||
      source->painter != nullptr || rop != SRCCOPY || widthSource < 1 || heightSource < 1 ||
      width == 0 || height == 0) {
    return FALSE;
  }
  const QImage& from = source->selected->image;
  QImage& to = dest->selected->image;
  const Axis across = DestinationAxis(x + dest->viewportOrigin.x, width);
  const Axis down = DestinationAxis(y + dest->viewportOrigin.y, height);

  // The destination columns inside the bitmap, each with the source column under it.
  std::vector<int> columnSource(static_cast<std::size_t>(to.width()), -1);
  int firstColumn = to.width();
  int lastColumn = -1;
  int columns = 0;
  for (int i = 0; i < across.count; ++i) {
    const int column = across.start + across.step * i;
    // Division rounds down, so 2 source columns stretched over 6 give 0, 0, 0, 1, 1, 1, and 6
    // shrunk to 2 give 0 and 3. The product is formed in long long because it can exceed an int.
    const long long sourceColumn = xSource + static_cast<long long>(i) * widthSource / across.count;
    if (column < 0 || column >= to.width() || sourceColumn < 0 || sourceColumn >= from.width()) {
      continue;
    }
    columnSource[static_cast<std::size_t>(column)] = static_cast<int>(sourceColumn);
    firstColumn = std::min(firstColumn, column);
    lastColumn = std::max(lastColumn, column);
    ++columns;
  }
  // No column is visible, and firstColumn still holds its out-of-range starting value.
  if (lastColumn < 0) return TRUE;
  // A whole-row copy is allowed only if each column of the span has a source; a gap would pick up
  // pixels from the neighbouring row.
  const bool spanWhole = columns == lastColumn - firstColumn + 1;

  // Rows that repeat the source row of the row before them are copied from it whole.
  int previousRow = -1;
  long long previousSource = -1;
  for (int i = 0; i < down.count; ++i) {
    const int row = down.start + down.step * i;
    const long long sourceRow = ySource + static_cast<long long>(i) * heightSource / down.count;
    if (row < 0 || row >= to.height() || sourceRow < 0 || sourceRow >= from.height()) continue;
    auto* out = reinterpret_cast<std::uint32_t*>(to.scanLine(row));
    if (spanWhole && sourceRow == previousSource && previousRow >= 0) {
      std::memcpy(
          out + firstColumn,
          reinterpret_cast<const std::uint32_t*>(to.constScanLine(previousRow)) + firstColumn,
          4 * static_cast<std::size_t>(lastColumn - firstColumn + 1));
    } else {
      const auto* in =
          reinterpret_cast<const std::uint32_t*>(from.constScanLine(static_cast<int>(sourceRow)));
      for (int column = firstColumn; column <= lastColumn; ++column) {
        const int sourceColumn = columnSource[static_cast<std::size_t>(column)];
        if (sourceColumn >= 0) out[column] = in[sourceColumn];
      }
    }
    // Remembers only rows actually written, since clipped ones were skipped above and hold nothing
    // to copy from.
    previousRow = row;
    previousSource = sourceRow;
  }
  return TRUE;
}

COLORREF GetNearestColor(HDC, COLORREF colour) {
  // Drops the top byte and keeps the three colour bytes: 0x02112233 becomes 0x00112233.
  return colour & 0x00FFFFFFu;
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
  // The 0 returned for a null context is also the value of black, so it cannot be told from a
  // previous black.
  if (dc == nullptr) return 0;
  return std::exchange(dc->backgroundColour, colour);
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
  if (dc == nullptr) return 0;
  return std::exchange(dc->textColour, colour);
}

POINT SetViewportOrg(HDC dc, int x, int y) {
  if (dc == nullptr) return {};
  // The origin replaces the old one rather than adding to it, and affects later copies into this
  // context.
  return std::exchange(dc->viewportOrigin, POINT{x, y});
}

// The handle must not be null, and the reference lasts only until the bitmap is deleted.
const QImage& BitmapImage(HBITMAP bitmap) {
  return bitmap->image;
}

std::size_t LiveGdiObjects() {
  return gLiveObjects;
}

}  // namespace win
