// The chart's 24-bit back buffer and the pixel work done straight in its memory: single
// pixels, dotted grid lines and the software antialiased line.
//
// The buffer is a bottom-up 24-bit DIB section: pixel (x, y) is 3 bytes (blue, green, red)
// at byte (height - 1 - y) * bytesPerRow + 3x. Every direct read or write checks
// 0 <= x < width and 0 <= y < height first, so no coordinate reaches outside the block.
#pragma once

#include <cstdint>

#include "platform/Gdi.h"
#include "platform/WinTypes.h"

struct EDibBitmap {
  HBITMAP bitmap = nullptr;  // none: no buffer (painting and copying skip it)
  BYTE *bits = nullptr;      // the pixel block of the DIB section
  HDC dc = nullptr;          // memory device context holding the bitmap while it is selected
  int32_t width = 0;
  int32_t height = 0;
  int32_t bytesPerRow = 0;  // width x 3, padded up to a multiple of 4
  uint32_t size = 0;        // height x bytesPerRow
  RECT clip{0, 0, 0, 0};    // when not empty, the direct pixel work stays inside it

  EDibBitmap() = default;
  // Deletes the bitmap; a device context still set (the buffer's own memory DC) is deleted
  // first, which releases the bitmap.
  ~EDibBitmap();
  EDibBitmap(const EDibBitmap &) = delete;
  EDibBitmap &operator=(const EDibBitmap &) = delete;
};

// (Re)creates the buffer's DIB section when its size differs: sizes below 1 become 1; the
// same size does nothing. On failure the buffer keeps no bitmap and its old size. When the
// buffer's memory DC is set, the new bitmap is selected into it in place of the old one.
void ResizeBackBuffer(EDibBitmap &buffer, HDC dc, int width, int height);
// Deletes the buffer's memory DC (which lets the bitmap go) and the bitmap: no buffer.
void ReleaseBackBuffer(EDibBitmap &buffer);

// Sets one pixel (COLORREF 0x00BBGGRR); nothing outside the buffer or without a bitmap.
void DibSetPixel(EDibBitmap &dib, int x, int y, COLORREF colour);
// Red, green and blue of one pixel; 0, 0, 0 outside the buffer or without a bitmap.
void DibGetPixel(const EDibBitmap &dib, int x, int y, BYTE *red, BYTE *green, BYTE *blue);
// The pixel as a COLORREF (0 outside), for tests and blending.
COLORREF DibPixel(const EDibBitmap &dib, int x, int y);

// Grid line: every odd x with x0 <= x < x1 on row y; nothing without a bitmap.
void DibDottedLine(EDibBitmap &dib, int x0, int x1, int y, COLORREF colour);

// Xiaolin Wu's antialiased line with a 16-bit error accumulator and 256 intensity levels:
// both end points in the full colour, the pixel pairs between blended by the weight and
// the order of the colour's and the pixel's luminance.
void DibDrawLineAA(EDibBitmap &dib, int x1, int y1, int x2, int y2, COLORREF colour);
