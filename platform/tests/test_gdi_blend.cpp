// Constant-alpha blending and colour-keyed copies between device contexts.
#include <gtest/gtest.h>

#include "platform/Gdi.h"

namespace {

// A memory DC on a 32-bit bitmap filled with one colour.
struct MemCanvas {
  // Declared first because members are initialised in declaration order, and the initialiser of
  // old selects the bitmap into this DC.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap;
  HGDIOBJ old;
  MemCanvas(int w, int h, COLORREF fill) : bitmap(CreateCompatibleBitmap(nullptr, w, h)), old(SelectObject(dc, bitmap)) {
    HBRUSH b = CreateSolidBrush(fill);
    RECT r{0, 0, w, h};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  ~MemCanvas() {
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

// The zero in the last field means the source's own alpha bytes play no part, only the constant.
constexpr BLENDFUNCTION Blend(BYTE alpha) { return BLENDFUNCTION{AC_SRC_OVER, 0, alpha, 0}; }

TEST(GdiBlend, ConstantAlphaMixesEachChannel) {
  struct Case {
    BYTE alpha;
    // For alpha 72, green is 100 * 72 / 255 = 28.2, giving 28, and blue is 200 * 183 / 255 =
    // 143.5, giving 144: results round to nearest, where cutting off would give 143.
    COLORREF expect;
  } cases[] = {{0, RGB(0, 0, 200)}, {255, RGB(255, 100, 0)}, {72, RGB(72, 28, 144)}, {128, RGB(128, 50, 100)}};
  for (const Case &c : cases) {
    MemCanvas dst(6, 6, RGB(0, 0, 200)), src(3, 3, RGB(255, 100, 0));
    // The copy covers columns 1 to 3 and rows 2 to 4; the checks read two opposite corners and the
    // columns just beside it.
    EXPECT_TRUE(AlphaBlend(dst.dc, 1, 2, 3, 3, src.dc, 0, 0, 3, 3, Blend(c.alpha)));
    EXPECT_EQ(GetPixel(dst.dc, 1, 2), c.expect) << int(c.alpha);
    EXPECT_EQ(GetPixel(dst.dc, 3, 4), c.expect) << int(c.alpha);
    EXPECT_EQ(GetPixel(dst.dc, 0, 2), RGB(0, 0, 200));
    EXPECT_EQ(GetPixel(dst.dc, 4, 2), RGB(0, 0, 200));
  }
}

TEST(GdiBlend, AlphaBlendStretchesClipsAndRefusesWhatItDoesNotOffer) {
  MemCanvas dst(10, 4, RGB(0, 0, 0)), src(2, 1, RGB(255, 255, 255));
  SetPixel(src.dc, 1, 0, RGB(0, 255, 0));
  // Two source pixels over eight columns give four each: white on 6 to 9, green on 10 to 13.
  // Column 9 would turn green if the scale came from the clipped width.
  EXPECT_TRUE(AlphaBlend(dst.dc, 6, 0, 8, 2, src.dc, 0, 0, 2, 1, Blend(255)));  // partly beyond the right edge
  EXPECT_EQ(GetPixel(dst.dc, 6, 1), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dst.dc, 9, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dst.dc, 5, 0), RGB(0, 0, 0));
  EXPECT_TRUE(AlphaBlend(dst.dc, 0, 3, 4, 1, src.dc, 0, 0, 2, 1, Blend(255)));
  EXPECT_EQ(GetPixel(dst.dc, 1, 3), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dst.dc, 2, 3), RGB(0, 255, 0));
  EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 2, 2, src.dc, 1, 0, 2, 1, Blend(255)));  // source beyond its bitmap
  EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, -2, 2, src.dc, 0, 0, 2, 1, Blend(255)));
  EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 2, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}));
  EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 2, 2, nullptr, 0, 0, 2, 1, Blend(255)));
}

TEST(GdiBlend, TransparentBltLeavesTheKeyColour) {
  MemCanvas dst(6, 6, RGB(10, 20, 30)), src(3, 3, RGB(255, 0, 255));
  SetPixel(src.dc, 1, 1, RGB(0, 128, 0));
  SetPixel(src.dc, 2, 0, RGB(255, 0, 254));  // near the key is not the key
  EXPECT_TRUE(TransparentBlt(dst.dc, 2, 2, 3, 3, src.dc, 0, 0, 3, 3, RGB(255, 0, 255)));
  EXPECT_EQ(GetPixel(dst.dc, 2, 2), RGB(10, 20, 30));
  EXPECT_EQ(GetPixel(dst.dc, 3, 3), RGB(0, 128, 0));
  EXPECT_EQ(GetPixel(dst.dc, 4, 2), RGB(255, 0, 254));
  // Doubled in size, each source pixel covers two by two.
  EXPECT_TRUE(TransparentBlt(dst.dc, 0, 0, 6, 6, src.dc, 0, 0, 3, 3, 0xFF00FF));
  EXPECT_EQ(GetPixel(dst.dc, 2, 2), RGB(0, 128, 0));
  EXPECT_EQ(GetPixel(dst.dc, 3, 3), RGB(0, 128, 0));
  EXPECT_EQ(GetPixel(dst.dc, 0, 0), RGB(10, 20, 30));
  EXPECT_FALSE(TransparentBlt(dst.dc, 0, 0, 0, 3, src.dc, 0, 0, 3, 3, 0xFF00FF));
  EXPECT_FALSE(TransparentBlt(dst.dc, 0, 0, 3, 3, src.dc, -1, 0, 3, 3, 0xFF00FF));
}

TEST(GdiBlend, SameBitmapAsSourceAndDestination) {
  MemCanvas c(4, 1, RGB(0, 0, 0));
  SetPixel(c.dc, 0, 0, RGB(200, 0, 0));
  SetPixel(c.dc, 1, 0, RGB(0, 200, 0));
  // The key occurs nowhere in the source, so both pixels are copied. Done in place from left to
  // right, red would overwrite column 1 before it was read and reach column 2 as well.
  EXPECT_TRUE(TransparentBlt(c.dc, 1, 0, 2, 1, c.dc, 0, 0, 2, 1, RGB(1, 2, 3)));
  EXPECT_EQ(GetPixel(c.dc, 1, 0), RGB(200, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 2, 0), RGB(0, 200, 0));  // read before the first write
}

}  // namespace
