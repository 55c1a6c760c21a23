// Blending with a constant alpha and copies with a transparent colour key.
#include <algorithm>
#include <vector>

#include "platform/Gdi.h"
#include "platform/GdiInternal.h"

using namespace platform::gdi;

namespace {

// Copies source pixels onto the destination through `combine(src, dst)`, which returns
// false to leave the destination pixel. Source rectangle in source device coordinates;
// false when it is not wholly inside the source or a size is below 1.
template <typename Combine>
BOOL CombineBlit(HDC hdst, int x, int y, int width, int height, HDC hsrc, int srcX, int srcY, int srcWidth,
                 int srcHeight, Combine combine) {
  DC *dst = AsDC(hdst);
  DC *src = AsDC(hsrc);
  if (!dst || !src || width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) return FALSE;
  Target s;
  if (!TargetOfPart(src, &s)) return FALSE;
  const int64_t sx = DevX(src, srcX), sy = DevY(src, srcY);
  if (sx < 0 || sy < 0 || sx + srcWidth > s.width || sy + srcHeight > s.height) return FALSE;
  Target t;
  RECT box;
  if (!TargetOf(dst, &t) || !ClipBox(dst, t, &box)) return TRUE;
  const int64_t dx = DevX(dst, x), dy = DevY(dst, y);
  const int64_t x0 = std::max<int64_t>(dx, box.left), x1 = std::min<int64_t>(dx + width, box.right);
  const int64_t y0 = std::max<int64_t>(dy, box.top), y1 = std::min<int64_t>(dy + height, box.bottom);
  if (x0 >= x1 || y0 >= y1) return TRUE;
  // The source rectangle is read before anything is written (source and destination may
  // be the same memory).
  std::vector<uint32_t> pixels(static_cast<size_t>(srcWidth) * static_cast<size_t>(srcHeight));
  for (int j = 0; j < srcHeight; ++j)
    for (int i = 0; i < srcWidth; ++i)
      pixels[static_cast<size_t>(j) * srcWidth + i] = s.Get(static_cast<int>(sx + i), static_cast<int>(sy + j));
  for (int64_t yy = y0; yy < y1; ++yy) {
    const int64_t j = ((yy - dy) * 2 + 1) * srcHeight / (2 * static_cast<int64_t>(height));
    for (int64_t xx = x0; xx < x1; ++xx) {
      const int64_t i = ((xx - dx) * 2 + 1) * srcWidth / (2 * static_cast<int64_t>(width));
      uint32_t out = 0;
      const uint32_t in = pixels[static_cast<size_t>(j) * srcWidth + static_cast<size_t>(i)];
      if (combine(in, t.Get(static_cast<int>(xx), static_cast<int>(yy)), &out))
        t.Put(static_cast<int>(xx), static_cast<int>(yy), out);
    }
  }
  return TRUE;
}

}  // namespace

BOOL AlphaBlend(HDC hdst, int x, int y, int width, int height, HDC hsrc, int srcX, int srcY, int srcWidth,
                int srcHeight, BLENDFUNCTION blend) {
  GDI_LOCK;
  if (blend.BlendOp != AC_SRC_OVER || blend.BlendFlags != 0 || blend.AlphaFormat != 0) return FALSE;
  const uint32_t a = blend.SourceConstantAlpha;
  return CombineBlit(hdst, x, y, width, height, hsrc, srcX, srcY, srcWidth, srcHeight,
                     [a](uint32_t s, uint32_t d, uint32_t *out) {
                       uint32_t r = 0;
                       for (int shift = 0; shift < 24; shift += 8) {
                         const uint32_t cs = (s >> shift) & 0xFF, cd = (d >> shift) & 0xFF;
                         r |= ((cs * a + cd * (255 - a) + 127) / 255) << shift;
                       }
                       *out = r;
                       return true;
                     });
}

BOOL TransparentBlt(HDC hdst, int x, int y, int width, int height, HDC hsrc, int srcX, int srcY, int srcWidth,
                    int srcHeight, UINT transparent) {
  GDI_LOCK;
  const uint32_t key = Px(static_cast<COLORREF>(transparent));
  return CombineBlit(hdst, x, y, width, height, hsrc, srcX, srcY, srcWidth, srcHeight,
                     [key](uint32_t s, uint32_t, uint32_t *out) {
                       if (s == key) return false;
                       *out = s;
                       return true;
                     });
}
