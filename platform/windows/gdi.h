// GDI: bitmaps and device contexts (over QImage and QPainter, qt/objects.h). The display is
// a true-colour device, so a display-compatible bitmap is 32-bit RGB and no colour is lost.
#pragma once

#include <cstddef>

#include "platform/windows/win_types.h"

namespace win {

// Only the display: driver "DISPLAY" in any letter case.
HDC CreateDC(const char* driver, const char* device, const char* output, const void* initData);
// A memory context with a 1 x 1 stock bitmap selected.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);

// A display bitmap of black pixels; 0 for a size below 1 or above the memory limit.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// From a 24-bit BI_RGB DIB whose rows are padded to multiples of four bytes, bottom-up
// when biHeight is positive. Other DIBs give 0.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
// Selects a bitmap into a memory context; returns the one it held, 0 on failure.
HBITMAP SelectObject(HDC dc, HBITMAP bitmap);
// Fails while the bitmap is selected into a context.
BOOL DeleteObject(HBITMAP bitmap);

// SRCCOPY only. Memory to memory, or memory to a paint context.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSource, int ySource,
            DWORD rop);
// SRCCOPY between memory contexts. A negative width or height mirrors that axis, the
// rectangle then reaching from x (y) back to x + width + 1 (y + height + 1), so that
// StretchBlt(d, 0, h - 1, w, -h, ...) turns a picture upside down in place. Each destination
// pixel takes the source pixel under it: whole factors enlarge into equal squares.
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSource, int ySource,
                int widthSource, int heightSource, DWORD rop);

COLORREF GetNearestColor(HDC dc, COLORREF colour);
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF SetTextColor(HDC dc, COLORREF colour);
POINT SetViewportOrg(HDC dc, int x, int y);  // returns the previous origin

// Bitmaps and device contexts not deleted yet (the stock bitmap not counted).
std::size_t LiveGdiObjects();

}  // namespace win
