// A 32-bit in-memory bitmap: what every window paints into and what device contexts
// draw on. Pixels are 0x00RRGGBB, rows top to bottom, as a 32-bit top-down DIB.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/WinTypes.h"

namespace platform {

struct Surface {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  void Resize(int w, int h, uint32_t fill = 0x00FFFFFF) {
    width = w > 0 ? w : 0;
    height = h > 0 ? h : 0;
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
  }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  uint32_t Pixel(int x, int y) const { return Contains(x, y) ? pixels[static_cast<size_t>(y) * width + x] : 0; }
  void SetPixel(int x, int y, uint32_t rgb) {
    if (Contains(x, y)) pixels[static_cast<size_t>(y) * width + x] = rgb;
  }
};

// 0x00RRGGBB pixel from a COLORREF (0x00BBGGRR) and back.
constexpr uint32_t PixelFromColor(COLORREF c) {
  return (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}
constexpr COLORREF ColorFromPixel(uint32_t p) {
  return RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p));
}

// A device context drawing on a surface (implemented by the drawing layer). The window
// layer uses these for GetDC/BeginPaint on a window's own back bitmap.
HDC CreateSurfaceDC(Surface *surface);
void DeleteSurfaceDC(HDC dc);
// The part of the surface that drawing through dc has touched so far (empty: nothing);
// false when some drawing did not tell its part, so all of the surface may have changed.
bool SurfaceDCTouched(HDC dc, RECT *touched);

}  // namespace platform
