// The chart's back buffer: its layout, resizing, direct pixel reads and writes that never
// leave the buffer, dotted grid lines and the software antialiased line.
#include <gtest/gtest.h>

#include "chartdraw/DibBitmap.h"

namespace {

// A buffer of the given size filled with one colour.
void Fill(EDibBitmap &dib, COLORREF c) {
  for (int y = 0; y < dib.height; ++y)
    for (int x = 0; x < dib.width; ++x) DibSetPixel(dib, x, y, c);
}

TEST(EDibBitmap, RowsArePaddedToFourBytesAndSizesBelowOneBecomeOne) {
  struct Case {
    int w, h;
    int32_t width, height, row;
  } cases[] = {{1, 1, 1, 1, 4}, {10, 3, 10, 3, 32}, {0, -4, 1, 1, 4}, {4, 2, 4, 2, 12}};
  for (const Case &c : cases) {
    EDibBitmap dib;
    ResizeBackBuffer(dib, nullptr, c.w, c.h);
    ASSERT_NE(dib.bitmap, nullptr);
    EXPECT_NE(dib.bits, nullptr);
    EXPECT_EQ(dib.width, c.width);
    EXPECT_EQ(dib.height, c.height);
    EXPECT_EQ(dib.bytesPerRow, c.row);
    EXPECT_EQ(dib.size, static_cast<uint32_t>(c.row * c.height));
    BITMAP bm{};
    ASSERT_NE(GetObject(dib.bitmap, sizeof(bm), &bm), 0);
    EXPECT_EQ(bm.bmBitsPixel, 24);
  }
}

TEST(EDibBitmap, SameSizeKeepsTheBitmapAndANewSizeReplacesIt) {
  EDibBitmap dib;
  ResizeBackBuffer(dib, nullptr, 10, 10);
  HBITMAP first = dib.bitmap;
  ResizeBackBuffer(dib, nullptr, 10, 10);
  EXPECT_EQ(dib.bitmap, first);
  // With the buffer's memory DC set, the new bitmap is selected there and the old deleted.
  dib.dc = CreateCompatibleDC(nullptr);
  SelectObject(dib.dc, dib.bitmap);
  ResizeBackBuffer(dib, nullptr, 20, 5);
  EXPECT_NE(dib.bitmap, first);
  EXPECT_EQ(GetCurrentObject(dib.dc, OBJ_BITMAP), dib.bitmap);
  EXPECT_EQ(GetObjectType(first), 0u);
  EXPECT_EQ(dib.width, 20);
  // GDI drawing through the DC and direct pixel access see the same memory, bottom-up.
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT r{3, 1, 4, 2};
  FillRect(dib.dc, &r, red);
  DeleteObject(red);
  EXPECT_EQ(DibPixel(dib, 3, 1), RGB(255, 0, 0));
  EXPECT_EQ(dib.bits[(5 - 1 - 1) * dib.bytesPerRow + 9 + 2], 255);
}

TEST(EDibBitmap, DirectPixelsOutsideTheBufferAreNeitherWrittenNorRead) {
  EDibBitmap dib;
  ResizeBackBuffer(dib, nullptr, 5, 4);
  Fill(dib, RGB(0, 0, 0));
  // x beyond the row used to land in the next row; now nothing is written.
  const POINT outside[] = {{5, 0}, {-1, 1}, {7, 3}, {0, 4}, {0, -1}, {1000000, 2}, {-1000000, -1000000}};
  for (POINT p : outside) {
    DibSetPixel(dib, p.x, p.y, RGB(255, 255, 255));
    BYTE r = 1, g = 1, b = 1;
    DibGetPixel(dib, p.x, p.y, &r, &g, &b);
    EXPECT_EQ(r + g + b, 0) << p.x << "," << p.y;
  }
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(DibPixel(dib, x, y), 0u) << x << "," << y;
  // Padding bytes stay untouched as well.
  for (int y = 0; y < 4; ++y)
    for (int i = 15; i < dib.bytesPerRow; ++i) EXPECT_EQ(dib.bits[y * dib.bytesPerRow + i], 0) << y;
  EDibBitmap none;  // no bitmap: nothing at all
  DibSetPixel(none, 0, 0, 0xFFFFFF);
  DibDottedLine(none, 0, 10, 0, 0xFFFFFF);
  DibDrawLineAA(none, 0, 0, 5, 5, 0xFFFFFF);
  EXPECT_EQ(DibPixel(none, 0, 0), 0u);
}

TEST(EDibBitmap, DottedLineSetsTheOddColumnsOfItsRange) {
  EDibBitmap dib;
  ResizeBackBuffer(dib, nullptr, 12, 3);
  Fill(dib, RGB(0, 0, 0));
  DibDottedLine(dib, 2, 9, 1, RGB(0, 255, 0));
  for (int x = 0; x < 12; ++x) {
    const bool on = x >= 2 && x < 9 && (x & 1);
    EXPECT_EQ(DibPixel(dib, x, 1), on ? RGB(0, 255, 0) : 0u) << x;
  }
  DibDottedLine(dib, -1000000, 1000000, 2, RGB(0, 0, 255));  // clipped to the row
  EXPECT_EQ(DibPixel(dib, 11, 2), RGB(0, 0, 255));
  EXPECT_EQ(DibPixel(dib, 0, 2), 0u);
}

TEST(DibDrawLineAA, DiagonalLinesAreFullPixels) {
  EDibBitmap dib;
  ResizeBackBuffer(dib, nullptr, 20, 20);
  Fill(dib, RGB(0, 0, 0));
  DibDrawLineAA(dib, 13, 13, 10, 10, RGB(255, 255, 255));  // drawn downward either way
  for (int i = 10; i <= 13; ++i) EXPECT_EQ(DibPixel(dib, i, i), RGB(255, 255, 255)) << i;
  EXPECT_EQ(DibPixel(dib, 11, 10), 0u);
  EXPECT_EQ(DibPixel(dib, 14, 14), 0u);
}

TEST(DibDrawLineAA, WuBlendsVerticalPairsOfAShallowLine) {
  EDibBitmap dib;
  ResizeBackBuffer(dib, nullptr, 16, 8);
  Fill(dib, RGB(0, 0, 0));
  DibDrawLineAA(dib, 0, 0, 10, 3, RGB(255, 255, 255));
  auto grey = [&dib](int x, int y) { return static_cast<int>(GetRValue(DibPixel(dib, x, y))); };
  EXPECT_EQ(grey(0, 0), 255);
  EXPECT_EQ(grey(10, 3), 255);
  EXPECT_EQ(grey(1, 0), 179);
  EXPECT_EQ(grey(1, 1), 76);
  EXPECT_EQ(grey(4, 1), 204);  // the accumulator wrapped: one row down
  EXPECT_EQ(grey(4, 2), 51);
  EXPECT_EQ(grey(1, 2), 0);
  // Dark on light: the weights swap with the luminance order.
  Fill(dib, RGB(255, 255, 255));
  DibDrawLineAA(dib, 0, 0, 10, 3, RGB(0, 0, 0));
  EXPECT_EQ(grey(1, 0), 76);
  EXPECT_EQ(grey(1, 1), 179);
}

TEST(DibDrawLineAA, SteepLinesBlendHorizontalPairsAndFarEndsAreClipped) {
  EDibBitmap dib;
  ResizeBackBuffer(dib, nullptr, 8, 16);
  Fill(dib, RGB(0, 0, 0));
  DibDrawLineAA(dib, 0, 0, 3, 10, RGB(255, 255, 255));
  EXPECT_EQ(GetRValue(DibPixel(dib, 0, 1)), 179);
  EXPECT_EQ(GetRValue(DibPixel(dib, 1, 1)), 76);
  // A line to a point a million pixels away costs no more than one across the buffer and
  // still crosses it where the line runs.
  Fill(dib, RGB(0, 0, 0));
  DibDrawLineAA(dib, 4, -1000000, 4, 1000000, RGB(255, 255, 255));
  for (int y = 0; y < 16; ++y) EXPECT_EQ(DibPixel(dib, 4, y), RGB(255, 255, 255)) << y;
  DibDrawLineAA(dib, -1000000, -1000000, 1000000, 1000000, RGB(0, 0, 255));
  EXPECT_EQ(DibPixel(dib, 5, 5), RGB(0, 0, 255));
  DibDrawLineAA(dib, -1000000, 50, 1000000, 50, RGB(0, 0, 255));  // wholly outside
}

}  // namespace
