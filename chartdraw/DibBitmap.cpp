#include "chartdraw/DibBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// Byte offset of pixel (x, y), or -1 when the pixel lies outside the buffer.
int64_t PixelOffset(const EDibBitmap &dib, int x, int y) {
  if (!dib.bitmap || !dib.bits || x < 0 || y < 0 || x >= dib.width || y >= dib.height) return -1;
  const RECT &c = dib.clip;
  if (c.right > c.left && (x < c.left || x >= c.right || y < c.top || y >= c.bottom)) return -1;
  const int64_t offset = static_cast<int64_t>(dib.height - 1 - y) * dib.bytesPerRow + static_cast<int64_t>(x) * 3;
  return offset + 3 <= static_cast<int64_t>(dib.size) ? offset : -1;
}

int Luminance(int r, int g, int b) { return r * 299 + g * 587 + b * 114; }

// Blends the colour into pixel (x, y): the new channel lies between the colour's and the
// pixel's, at weight / 255 of the way from the smaller to the larger.
void BlendPixel(EDibBitmap &dib, int x, int y, COLORREF colour, int lumColour, int w) {
  const int64_t at = PixelOffset(dib, x, y);
  if (at < 0) return;
  BYTE *p = dib.bits + at;
  const int pr = p[2], pg = p[1], pb = p[0];
  const bool darker = lumColour < Luminance(pr, pg, pb);
  const int weight = darker ? w : 255 - w;
  auto mix = [weight](int c, int q) {
    const int lo = std::min(c, q), hi = std::max(c, q);
    return static_cast<BYTE>(lo + weight * (hi - lo) / 255);
  };
  p[2] = mix(GetRValue(colour), pr);
  p[1] = mix(GetGValue(colour), pg);
  p[0] = mix(GetBValue(colour), pb);
}

// The pair's other pixel gets the complementary weight.
void BlendPair(EDibBitmap &dib, int x, int y, int x2, int y2, COLORREF colour, int lumColour, int w) {
  BlendPixel(dib, x, y, colour, lumColour, w);
  BlendPixel(dib, x2, y2, colour, lumColour, 255 - w);
}

// Clips the segment to the rectangle [lo, hiX] x [lo, hiY] (Liang-Barsky); false when
// nothing of it lies inside. Only used for segments that leave the buffer, so that a line
// to a far-away point costs no more than one across the buffer.
bool ClipSegment(double &x1, double &y1, double &x2, double &y2, double lo, double hiX, double hiY) {
  double t0 = 0.0, t1 = 1.0;
  const double dx = x2 - x1, dy = y2 - y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - lo, hiX - x1, y1 - lo, hiY - y1};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0.0) {
      if (r > t1) return false;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return false;
      t1 = std::min(t1, r);
    }
  }
  const double ax = x1 + t0 * dx, ay = y1 + t0 * dy;
  x2 = x1 + t1 * dx;
  y2 = y1 + t1 * dy;
  x1 = ax;
  y1 = ay;
  return true;
}

}  // namespace

EDibBitmap::~EDibBitmap() { ReleaseBackBuffer(*this); }

void ReleaseBackBuffer(EDibBitmap &buffer) {
  if (buffer.dc) DeleteDC(buffer.dc);
  if (buffer.bitmap) DeleteObject(buffer.bitmap);
  buffer.dc = nullptr;
  buffer.bitmap = nullptr;
  buffer.bits = nullptr;
  buffer.width = buffer.height = buffer.bytesPerRow = 0;
  buffer.size = 0;
}

void ResizeBackBuffer(EDibBitmap &buffer, HDC dc, int width, int height) {
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  if (buffer.bitmap && width == buffer.width && height == buffer.height) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void *bits = nullptr;
  HBITMAP fresh = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HBITMAP old = buffer.bitmap;
  if (fresh && buffer.dc) SelectObject(buffer.dc, fresh);
  if (old) DeleteObject(old);
  buffer.bitmap = nullptr;
  buffer.bits = nullptr;
  if (!fresh || !bits) {
    if (fresh) DeleteObject(fresh);
    return;
  }
  buffer.bitmap = fresh;
  buffer.bits = static_cast<BYTE *>(bits);
  buffer.width = width;
  buffer.height = height;
  buffer.bytesPerRow = ((width * 24 + 31) / 32) * 4;
  buffer.size = static_cast<uint32_t>(height) * static_cast<uint32_t>(buffer.bytesPerRow);
}

void DibSetPixel(EDibBitmap &dib, int x, int y, COLORREF colour) {
  const int64_t at = PixelOffset(dib, x, y);
  if (at < 0) return;
  BYTE *p = dib.bits + at;
  p[0] = GetBValue(colour);
  p[1] = GetGValue(colour);
  p[2] = GetRValue(colour);
}

void DibGetPixel(const EDibBitmap &dib, int x, int y, BYTE *red, BYTE *green, BYTE *blue) {
  const int64_t at = PixelOffset(dib, x, y);
  const BYTE *p = at < 0 ? nullptr : dib.bits + at;
  if (red) *red = p ? p[2] : 0;
  if (green) *green = p ? p[1] : 0;
  if (blue) *blue = p ? p[0] : 0;
}

COLORREF DibPixel(const EDibBitmap &dib, int x, int y) {
  BYTE r, g, b;
  DibGetPixel(dib, x, y, &r, &g, &b);
  return RGB(r, g, b);
}

void DibDottedLine(EDibBitmap &dib, int x0, int x1, int y, COLORREF colour) {
  if (!dib.bitmap || y < 0 || y >= dib.height) return;
  const int from = std::max(x0, 0), to = std::min(x1, dib.width);
  for (int x = from | 1; x < to; x += 2) DibSetPixel(dib, x, y, colour);
}

void DibDrawLineAA(EDibBitmap &dib, int x1, int y1, int x2, int y2, COLORREF colour) {
  if (!dib.bitmap || !dib.bits) return;
  // Every pixel of the line lies within a pixel or two of its end points' box: a line whose
  // box misses the clip has nothing to set.
  const RECT &c = dib.clip;
  if (c.right > c.left && (std::max(x1, x2) + 2 < c.left || std::min(x1, x2) - 2 >= c.right ||
                           std::max(y1, y2) + 2 < c.top || std::min(y1, y2) - 2 >= c.bottom)) {
    return;
  }
  auto outside = [&dib](int x, int y) { return x < -1 || y < -1 || x > dib.width || y > dib.height; };
  if (outside(x1, y1) || outside(x2, y2)) {
    // The end points a clipped line gets lie just outside the buffer, so the full-colour
    // ends are not seen and the blended pixels keep the line's course.
    double ax = x1, ay = y1, bx = x2, by = y2;
    if (!ClipSegment(ax, ay, bx, by, -2.0, dib.width + 1.0, dib.height + 1.0)) return;
    x1 = static_cast<int>(std::lround(ax));
    y1 = static_cast<int>(std::lround(ay));
    x2 = static_cast<int>(std::lround(bx));
    y2 = static_cast<int>(std::lround(by));
  }
  if (y2 < y1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  DibSetPixel(dib, x1, y1, colour);
  int x = x1, y = y1;
  int dx = x2 - x1;
  const int xdir = dx >= 0 ? 1 : -1;
  dx = std::abs(dx);
  const int dy = y2 - y1;
  if (dy == 0 || dx == 0 || dx == dy) {
    const int n = dy == 0 ? dx : dy;
    for (int i = 0; i < n; ++i) {
      if (dy != 0) ++y;
      if (dx != 0) x += xdir;
      DibSetPixel(dib, x, y, colour);
    }
    return;
  }
  const int lum = Luminance(GetRValue(colour), GetGValue(colour), GetBValue(colour));
  uint16_t acc = 0;
  if (dy > dx) {
    const uint16_t adj = static_cast<uint16_t>((static_cast<uint32_t>(dx) << 16) / static_cast<uint32_t>(dy));
    for (int i = 0; i < dy - 1; ++i) {
      const uint16_t before = acc;
      acc = static_cast<uint16_t>(acc + adj);
      if (acc <= before) x += xdir;  // the accumulator wrapped past 65535
      ++y;
      BlendPair(dib, x, y, x + xdir, y, colour, lum, acc >> 8);
    }
  } else {
    const uint16_t adj = static_cast<uint16_t>((static_cast<uint32_t>(dy) << 16) / static_cast<uint32_t>(dx));
    for (int i = 0; i < dx - 1; ++i) {
      const uint16_t before = acc;
      acc = static_cast<uint16_t>(acc + adj);
      if (acc <= before) ++y;
      x += xdir;
      BlendPair(dib, x, y, x, y + 1, colour, lum, acc >> 8);
    }
  }
  DibSetPixel(dib, x2, y2, colour);
}
