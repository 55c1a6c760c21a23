// Device contexts on surfaces: pens, brushes, fills, frames, clipped lines, raster
// operations, blits, clipping state, DIB sections and BMP files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/Gdi.h"
#include "sim/BmpFixture.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// A surface with a device context on it, deleted at the end of the test.
struct Canvas {
  platform::Surface s;
  HDC dc;
  Canvas(int w, int h, uint32_t fill = kWhite) {
    s.Resize(w, h, fill);
    dc = platform::CreateSurfaceDC(&s);
  }
  ~Canvas() { platform::DeleteSurfaceDC(dc); }
  uint32_t At(int x, int y) const { return s.Pixel(x, y); }
  int Count(uint32_t rgb) const {
    int n = 0;
    for (uint32_t p : s.pixels) n += (p == rgb);
    return n;
  }
};

struct Selected {  // selects an object for a scope and deletes it after
  HDC dc;
  HGDIOBJ obj, old;
  Selected(HDC d, HGDIOBJ o) : dc(d), obj(o), old(SelectObject(d, o)) {}
  ~Selected() {
    SelectObject(dc, old);
    DeleteObject(obj);
  }
};

}  // namespace

TEST(Gdi, SolidLineLeavesOutItsLastPixelAndFollowsTheCurrentPosition) {
  Canvas c(20, 20);
  Selected pen(c.dc, CreatePen(PS_SOLID, 1, RGB(255, 0, 0)));
  POINT prev{};
  MoveToEx(c.dc, 2, 5, nullptr);
  LineTo(c.dc, 10, 5);
  for (int x = 2; x < 10; ++x) EXPECT_EQ(c.At(x, 5), 0xFF0000u) << x;
  EXPECT_EQ(c.At(10, 5), kWhite);
  MoveToEx(c.dc, 3, 3, &prev);
  EXPECT_EQ(prev.x, 10);
  EXPECT_EQ(prev.y, 5);
  LineTo(c.dc, 3, 12);  // vertical
  EXPECT_EQ(c.At(3, 11), 0xFF0000u);
  EXPECT_EQ(c.At(3, 12), kWhite);
  LineTo(c.dc, 12, 3);  // diagonal
  EXPECT_EQ(c.At(7, 8), 0xFF0000u);
  EXPECT_EQ(c.At(11, 4), 0xFF0000u);
}

TEST(Gdi, PenStylesAndWidths) {
  Canvas c(60, 20);
  {
    Selected pen(c.dc, CreatePen(PS_DOT, 1, RGB(0, 0, 0)));
    SetBkMode(c.dc, TRANSPARENT);
    MoveToEx(c.dc, 0, 1, nullptr);
    LineTo(c.dc, 12, 1);
    // 3 on, 3 off
    const uint32_t expect[12] = {0, 0, 0, kWhite, kWhite, kWhite, 0, 0, 0, kWhite, kWhite, kWhite};
    for (int x = 0; x < 12; ++x) EXPECT_EQ(c.At(x, 1), expect[x]) << x;
    // Opaque background fills the gaps with the background colour.
    SetBkMode(c.dc, OPAQUE);
    SetBkColor(c.dc, RGB(0, 0, 255));
    MoveToEx(c.dc, 0, 2, nullptr);
    LineTo(c.dc, 12, 2);
    EXPECT_EQ(c.At(4, 2), 0x0000FFu);
    EXPECT_EQ(c.At(7, 2), 0u);
  }
  {
    Selected pen(c.dc, CreatePen(PS_DASH, 1, RGB(0, 0, 0)));
    SetBkMode(c.dc, TRANSPARENT);
    MoveToEx(c.dc, 0, 4, nullptr);
    LineTo(c.dc, 40, 4);
    EXPECT_EQ(c.At(17, 4), 0u);  // 18 on
    EXPECT_EQ(c.At(18, 4), kWhite);
    EXPECT_EQ(c.At(23, 4), kWhite);  // 6 off
    EXPECT_EQ(c.At(24, 4), 0u);
  }
  {
    Selected pen(c.dc, CreatePen(PS_NULL, 1, RGB(0, 0, 0)));
    const int before = c.Count(0);
    MoveToEx(c.dc, 0, 8, nullptr);
    LineTo(c.dc, 40, 8);
    EXPECT_EQ(c.Count(0), before);
  }
  {
    Selected pen(c.dc, CreatePen(PS_SOLID, 5, RGB(0, 128, 0)));
    MoveToEx(c.dc, 10, 14, nullptr);
    LineTo(c.dc, 40, 14);
    for (int y = 12; y <= 16; ++y) EXPECT_EQ(c.At(25, y), 0x008000u) << y;
    EXPECT_EQ(c.At(25, 11), kWhite);
    EXPECT_EQ(c.At(25, 17), kWhite);
  }
}

TEST(Gdi, HugeCoordinatesAreClippedBeforeRasterising) {
  Canvas c(50, 40);
  Selected pen(c.dc, CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
  const int big = 1 << 30;
  // Thousands of lines across 2^31 pixels each: only the visible part is walked.
  for (int i = 0; i < 2000; ++i) {
    MoveToEx(c.dc, -big, 7, nullptr);
    LineTo(c.dc, big, 7);
  }
  for (int x = 0; x < 50; ++x) EXPECT_EQ(c.At(x, 7), 0u);
  EXPECT_EQ(c.Count(0), 50);
  // A diagonal through the surface lands on the same pixels as the short line would.
  MoveToEx(c.dc, -big, -big, nullptr);
  LineTo(c.dc, big, big);
  EXPECT_EQ(c.At(20, 20), 0u);
  EXPECT_EQ(c.At(20, 21), kWhite);
  // Entirely outside: nothing at all.
  const int before = c.Count(0);
  MoveToEx(c.dc, -big, -big, nullptr);
  LineTo(c.dc, big, -big + 10);
  EXPECT_EQ(c.Count(0), before);
  // Wide pen, polygon and ellipse far out as well.
  {
    Selected wide(c.dc, CreatePen(PS_SOLID, 3, RGB(255, 0, 0)));
    MoveToEx(c.dc, 30, -big, nullptr);
    LineTo(c.dc, 30, big);
    EXPECT_EQ(c.At(29, 0), 0xFF0000u);
    EXPECT_EQ(c.At(31, 39), 0xFF0000u);
    POINT tri[3] = {{-big, -big}, {big, -big}, {0, big}};
    Polygon(c.dc, tri, 3);
    Ellipse(c.dc, -big, -big, big, big);
  }
}

TEST(Gdi, BrushesFillsAndFrames) {
  Canvas c(30, 30);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT r{2, 3, 8, 6};
  EXPECT_EQ(FillRect(c.dc, &r, red), 1);
  EXPECT_EQ(c.At(2, 3), 0xFF0000u);
  EXPECT_EQ(c.At(7, 5), 0xFF0000u);
  EXPECT_EQ(c.At(8, 5), kWhite);
  EXPECT_EQ(c.At(7, 6), kWhite);
  EXPECT_EQ(c.Count(0xFF0000u), 6 * 3);

  RECT f{10, 10, 15, 14};
  FrameRect(c.dc, &f, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(c.At(10, 10), 0u);
  EXPECT_EQ(c.At(14, 13), 0u);
  EXPECT_EQ(c.At(12, 11), kWhite);  // inside stays
  EXPECT_EQ(c.At(15, 13), kWhite);

  // Rectangle: pen outline, brush inside.
  {
    Selected brush(c.dc, CreateSolidBrush(RGB(0, 0, 255)));
    Rectangle(c.dc, 18, 18, 24, 24);
    EXPECT_EQ(c.At(18, 18), 0u);
    EXPECT_EQ(c.At(23, 23), 0u);
    EXPECT_EQ(c.At(20, 20), 0x0000FFu);
    EXPECT_EQ(c.At(24, 24), kWhite);
    // Without a pen the figure is one pixel smaller.
    HGDIOBJ oldPen = SelectObject(c.dc, GetStockObject(NULL_PEN));
    Rectangle(c.dc, 0, 20, 5, 25);
    EXPECT_EQ(c.At(0, 20), 0x0000FFu);
    EXPECT_EQ(c.At(3, 23), 0x0000FFu);
    EXPECT_EQ(c.At(4, 24), kWhite);
    SelectObject(c.dc, oldPen);
  }
  // The hollow brush leaves the inside alone; an ellipse does not reach its corners.
  HGDIOBJ oldBrush = SelectObject(c.dc, GetStockObject(HOLLOW_BRUSH));
  Ellipse(c.dc, 0, 0, 11, 11);
  EXPECT_EQ(c.At(5, 0), 0u);
  EXPECT_EQ(c.At(0, 5), 0u);
  EXPECT_EQ(c.At(0, 0), kWhite);
  EXPECT_EQ(c.At(5, 5), 0xFF0000u);  // the earlier fill shows through
  SelectObject(c.dc, oldBrush);
  // A system colour index + 1 stands for a brush.
  RECT s{25, 0, 27, 2};
  FillRect(c.dc, &s, reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1)));
  EXPECT_EQ(platform::ColorFromPixel(c.At(25, 0)), GetSysColor(COLOR_BTNFACE));
  DeleteObject(red);
}

// A plain-coloured rectangle fills exactly its rows and columns inside the clip, in three-
// and four-byte pixels, stored top down or bottom up, with the origin moved; a hatched
// brush still fills row by row with its pattern.
TEST(Gdi, FilledRectanglesReachTheirPixelsAndNoFurther) {
  constexpr int kW = 23, kH = 17;
  struct Case {
    int bits;
    bool topDown;
    RECT fill, clip;
    POINT origin;
  };
  const Case cases[] = {{24, false, {2, 3, 9, 14}, {0, 0, kW, kH}, {0, 0}},
                        {24, true, {1, 1, 2, 16}, {0, 0, kW, kH}, {0, 0}},
                        {32, false, {-5, -5, 40, 40}, {4, 6, 19, 11}, {0, 0}},
                        {32, true, {0, 0, 5, 5}, {0, 0, kW, kH}, {3, 7}},
                        {24, true, {3, 2, 20, 9}, {5, 0, 8, kH}, {-1, 2}},
                        {24, false, {6, 6, 6, 12}, {0, 0, kW, kH}, {0, 0}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << (c.topDown ? " top down " : " bottom up ") << c.fill.left << ","
                                    << c.fill.top << "," << c.fill.right << "," << c.fill.bottom);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = kW;
    bi.bmiHeader.biHeight = c.topDown ? -kH : kH;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = static_cast<WORD>(c.bits);
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    const int bpp = c.bits / 8, stride = (kW * bpp + 3) & ~3;
    std::memset(bits, 0xAB, static_cast<size_t>(stride) * kH);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, dib);
    IntersectClipRect(mem, c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
    SetViewportOrgEx(mem, c.origin.x, c.origin.y, nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
    FillRect(mem, &c.fill, brush);
    DeleteObject(brush);
    const auto *p = static_cast<const uint8_t *>(bits);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const int fx = x - c.origin.x, fy = y - c.origin.y;  // the logical point of the pixel
        const bool inside = fx >= c.fill.left && fx < c.fill.right && fy >= c.fill.top && fy < c.fill.bottom &&
                            x >= c.clip.left && x < c.clip.right && y >= c.clip.top && y < c.clip.bottom;
        const uint8_t *px = p + (c.topDown ? y : kH - 1 - y) * stride + x * bpp;
        const uint8_t want[3] = {static_cast<uint8_t>(inside ? 0x56 : 0xAB), static_cast<uint8_t>(inside ? 0x34 : 0xAB),
                                 static_cast<uint8_t>(inside ? 0x12 : 0xAB)};
        ASSERT_TRUE(px[0] == want[0] && px[1] == want[1] && px[2] == want[2]) << x << "," << y;
      }
    // Padding at the ends of the rows is never written.
    for (int y = 0; y < kH; ++y)
      for (int i = kW * bpp; i < stride; ++i) ASSERT_EQ(p[y * stride + i], 0xAB) << y;
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(dib);
  }
  // A hatched brush: its lines at their places on every row of the rectangle.
  platform::Surface s;
  s.Resize(16, 16, 0xFFFFFF);
  HDC dc = platform::CreateSurfaceDC(&s);
  HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, RGB(0, 0, 0));
  const RECT r{0, 0, 16, 16};
  FillRect(dc, &r, hatch);
  DeleteObject(hatch);
  int blackRows = 0;
  for (int y = 0; y < 16; ++y) {
    const bool black = s.Pixel(0, y) == 0;
    for (int x = 1; x < 16; ++x) ASSERT_EQ(s.Pixel(x, y) == 0, black) << x << "," << y;
    blackRows += black;
  }
  EXPECT_GT(blackRows, 0);
  EXPECT_LT(blackRows, 16);
  platform::DeleteSurfaceDC(dc);
}

TEST(Gdi, RoundRectAndPolygon) {
  Canvas c(40, 40);
  Selected brush(c.dc, CreateSolidBrush(RGB(0, 255, 0)));
  RoundRect(c.dc, 0, 0, 20, 20, 10, 10);
  EXPECT_EQ(c.At(0, 0), kWhite);       // the corner is cut
  EXPECT_EQ(c.At(10, 0), 0u);          // the straight edge is there
  EXPECT_EQ(c.At(10, 10), 0x00FF00u);  // inside
  POINT tri[3] = {{20, 20}, {39, 20}, {20, 39}};
  Polygon(c.dc, tri, 3);
  EXPECT_EQ(c.At(24, 24), 0x00FF00u);
  EXPECT_EQ(c.At(36, 36), kWhite);
  EXPECT_EQ(c.At(30, 20), 0u);  // outline
}

TEST(Gdi, XorDrawingUndoesItself) {
  Canvas c(30, 30);
  HBRUSH b = CreateSolidBrush(RGB(10, 200, 30));
  RECT r{0, 0, 30, 15};
  FillRect(c.dc, &r, b);
  const std::vector<uint32_t> before = c.s.pixels;
  // Cross-hair with R2_XORPEN and R2_NOT, twice.
  for (int rop : {R2_XORPEN, R2_NOT}) {
    Selected pen(c.dc, CreatePen(PS_SOLID, 1, RGB(255, 255, 255)));
    SetROP2(c.dc, rop);
    for (int k = 0; k < 2; ++k) {
      MoveToEx(c.dc, 0, 10, nullptr);
      LineTo(c.dc, 30, 10);
      MoveToEx(c.dc, 12, 0, nullptr);
      LineTo(c.dc, 12, 30);
      if (k == 0) {
        EXPECT_NE(c.s.pixels, before);
      }
    }
    EXPECT_EQ(c.s.pixels, before);
    SetROP2(c.dc, R2_COPYPEN);
  }
  // A bitmap blitted with SRCINVERT twice, and a focus rectangle twice.
  HDC mem = CreateCompatibleDC(c.dc);
  HBITMAP bmp = CreateCompatibleBitmap(c.dc, 8, 8);
  HGDIOBJ old = SelectObject(mem, bmp);
  RECT all{0, 0, 8, 8};
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  for (int k = 0; k < 2; ++k) BitBlt(c.dc, 5, 5, 8, 8, mem, 0, 0, SRCINVERT);
  RECT fr{3, 3, 20, 20};
  DrawFocusRect(c.dc, &fr);
  EXPECT_NE(c.s.pixels, before);
  DrawFocusRect(c.dc, &fr);
  InvertRect(c.dc, &fr);
  InvertRect(c.dc, &fr);
  PatBlt(c.dc, 0, 0, 30, 30, DSTINVERT);
  PatBlt(c.dc, 0, 0, 30, 30, DSTINVERT);
  EXPECT_EQ(c.s.pixels, before);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  DeleteObject(b);
}

TEST(Gdi, RasterOperationsOfBlits) {
  const uint32_t S = 0x3C5AA5, D = 0x0F33CC, P = 0x55AA00;
  struct Case {
    DWORD rop;
    uint32_t expect;
  } cases[] = {
      {SRCCOPY, S},           {SRCPAINT, S | D},         {SRCAND, S & D},
      {SRCINVERT, S ^ D},     {NOTSRCCOPY, ~S & 0xFFFFFF}, {DSTINVERT, ~D & 0xFFFFFF},
      {PATCOPY, P},           {PATINVERT, P ^ D},        {BLACKNESS, 0},
      {WHITENESS, 0xFFFFFF},  {MERGECOPY, S & P},        {SRCERASE, S & ~D & 0xFFFFFF},
  };
  for (const Case &k : cases) {
    Canvas dst(4, 4, D), src(4, 4, S);
    Selected brush(dst.dc, CreateSolidBrush(platform::ColorFromPixel(P)));
    EXPECT_TRUE(BitBlt(dst.dc, 1, 1, 2, 2, src.dc, 0, 0, k.rop));
    EXPECT_EQ(dst.At(1, 1), k.expect) << std::hex << k.rop;
    EXPECT_EQ(dst.At(0, 0), D) << std::hex << k.rop;
    EXPECT_EQ(dst.At(3, 3), D) << std::hex << k.rop;
  }
}

TEST(Gdi, StretchBltScalesAndMirrors) {
  Canvas src(2, 2);
  SetPixel(src.dc, 0, 0, RGB(255, 0, 0));
  SetPixel(src.dc, 1, 0, RGB(0, 255, 0));
  SetPixel(src.dc, 0, 1, RGB(0, 0, 255));
  SetPixel(src.dc, 1, 1, RGB(0, 0, 0));
  Canvas dst(8, 8);
  StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY);
  EXPECT_EQ(dst.At(1, 1), 0xFF0000u);
  EXPECT_EQ(dst.At(3, 0), 0x00FF00u);
  EXPECT_EQ(dst.At(0, 3), 0x0000FFu);
  EXPECT_EQ(dst.At(3, 3), 0u);
  EXPECT_EQ(dst.At(4, 4), kWhite);
  StretchBlt(dst.dc, 4, 4, 4, 4, src.dc, 1, 0, -2, 2, SRCCOPY);  // mirrored left-right
  EXPECT_EQ(dst.At(4, 4), 0x00FF00u);
  EXPECT_EQ(dst.At(7, 4), 0xFF0000u);
}

TEST(Gdi, ClippingOriginsAndSavedStates) {
  Canvas c(20, 20);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  RECT all{0, 0, 20, 20};
  const int saved = SaveDC(c.dc);
  EXPECT_EQ(IntersectClipRect(c.dc, 5, 5, 10, 10), SIMPLEREGION);
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  SelectObject(c.dc, red);
  FillRect(c.dc, &all, black);
  EXPECT_EQ(c.Count(0), 25);
  EXPECT_EQ(c.At(4, 4), kWhite);
  RECT box;
  GetClipBox(c.dc, &box);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.right, 10);
  EXPECT_EQ(GetPixel(c.dc, 0, 0), CLR_INVALID);  // outside the clip
  // A selected pen cannot be deleted; after the restore it can.
  EXPECT_FALSE(DeleteObject(red));
  EXPECT_TRUE(RestoreDC(c.dc, saved));
  EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(255, 255, 255));

  // A region selected as the clip, then removed.
  HRGN rgn = CreateRectRgn(15, 15, 17, 17);
  SelectClipRgn(c.dc, rgn);
  DeleteObject(rgn);  // the DC keeps its own copy of the clip
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(c.dc, &all, blue);
  EXPECT_EQ(c.Count(0x0000FF), 4);
  SelectClipRgn(c.dc, nullptr);

  // The viewport origin moves logical coordinates.
  SetViewportOrgEx(c.dc, 3, 4, nullptr);
  SetPixel(c.dc, 0, 0, RGB(0, 255, 0));
  EXPECT_EQ(c.At(3, 4), 0x00FF00u);
  EXPECT_EQ(GetPixel(c.dc, 0, 0), RGB(0, 255, 0));
  OffsetViewportOrgEx(c.dc, 1, 1, nullptr);
  SetPixel(c.dc, 0, 0, RGB(0, 255, 0));
  EXPECT_EQ(c.At(4, 5), 0x00FF00u);
  DeleteObject(blue);
}

TEST(Gdi, ObjectsHandlesAndDibSections) {
  // Stock objects are always there and deleting them changes nothing.
  EXPECT_NE(GetStockObject(DEFAULT_GUI_FONT), nullptr);
  EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), static_cast<DWORD>(OBJ_BRUSH));
  // A deleted handle is invalid.
  HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
  EXPECT_TRUE(DeleteObject(b));
  EXPECT_FALSE(DeleteObject(b));
  EXPECT_EQ(GetObjectType(b), 0u);

  // A 24-bit bottom-up DIB section: drawing lands in the caller's memory in place.
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 5;
  bi.bmiHeader.biHeight = 3;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void *bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  BITMAP bm{};
  ASSERT_EQ(GetObject(dib, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidthBytes, 16);  // 15 bytes padded to 4
  EXPECT_EQ(bm.bmBits, bits);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, dib);
  SetPixel(mem, 1, 0, RGB(0x11, 0x22, 0x33));
  const auto *p = static_cast<const uint8_t *>(bits);
  EXPECT_EQ(p[2 * 16 + 3], 0x33);  // top row is stored last: blue, green, red
  EXPECT_EQ(p[2 * 16 + 4], 0x22);
  EXPECT_EQ(p[2 * 16 + 5], 0x11);
  // Fills of a row reach their pixels and no further; copies to a 24-bit and to a 32-bit
  // target give the same pixels.
  for (int width = 1; width <= 4; ++width) {
    std::memset(bits, 0xAB, 48);
    HBRUSH fill = CreateSolidBrush(RGB(0x44, 0x55, 0x66));
    const RECT r{1, 1, 1 + width, 2};
    FillRect(mem, &r, fill);
    DeleteObject(fill);
    for (int x = 0; x < 16; ++x) {
      const bool inside = x >= 3 && x < 3 * (1 + width);
      const uint8_t want = inside ? (x % 3 == 0 ? 0x66 : x % 3 == 1 ? 0x55 : 0x44) : 0xAB;
      EXPECT_EQ(p[16 + x], want) << "width " << width << " byte " << x;
    }
    platform::Surface s;
    s.Resize(5, 3, 0);
    HDC to32 = platform::CreateSurfaceDC(&s);
    BitBlt(to32, 0, 0, 5, 3, mem, 0, 0, SRCCOPY);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(s.Pixel(x, 1), GetPixel(mem, x, 1) == RGB(0x44, 0x55, 0x66) ? 0x445566u : 0xABABABu);
    platform::DeleteSurfaceDC(to32);
  }
  // A bitmap selected into one memory DC cannot go into a second.
  HDC mem2 = CreateCompatibleDC(nullptr);
  EXPECT_EQ(SelectObject(mem2, dib), nullptr);
  DeleteDC(mem2);
  SelectObject(mem, old);
  EXPECT_TRUE(DeleteObject(dib));
  DeleteDC(mem);
}

TEST(Gdi, LoadImageReadsBmpFiles) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("norvon_gdi_" + std::to_string(::getpid()));
  fs::create_directories(dir / "Skin");
  const uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, K = 0x000000, F = 0x808040;
  const platform::Surface pic = sim::CornerMarked(7, 5, F, R, G, B, K);
  struct Case {
    int bpp;
    bool topDown;
  } cases[] = {{8, false}, {24, false}, {24, true}, {32, false}};
  for (const Case &k : cases) {
    const std::string name = "pic" + std::to_string(k.bpp) + (k.topDown ? "t" : "b") + ".bmp";
    ASSERT_TRUE(sim::WriteBmpFile((dir / "Skin" / name).string(), pic, k.bpp, k.topDown));
    // The program spells the path its own way; case does not matter.
    const std::string winPath = (dir / "SKIN").string() + "\\" + name;
    HBITMAP h = static_cast<HBITMAP>(LoadImage(nullptr, winPath.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(h, nullptr) << name;
    BITMAP bm{};
    GetObject(h, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 7);
    EXPECT_EQ(bm.bmHeight, 5);
    platform::Surface got;
    ASSERT_TRUE(platform::BitmapToSurface(h, &got));
    EXPECT_EQ(got.Pixel(0, 0), R) << name;
    EXPECT_EQ(got.Pixel(6, 0), G) << name;
    EXPECT_EQ(got.Pixel(0, 4), B) << name;
    EXPECT_EQ(got.Pixel(6, 4), K) << name;
    EXPECT_EQ(got.Pixel(3, 2), F) << name;
    DeleteObject(h);
  }
  // Missing and broken files give null.
  EXPECT_EQ(LoadImage(nullptr, (dir / "none.bmp").string().c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
  std::vector<uint8_t> bmp = sim::MakeBmp(pic, 24);
  bmp.resize(bmp.size() - 10);  // cut short
  platform::Surface s;
  EXPECT_FALSE(platform::DecodeBmp(bmp.data(), bmp.size(), &s));
  bmp = sim::MakeBmp(pic, 24);
  bmp[18] = 0xFF;  // width far beyond the data
  bmp[19] = 0xFF;
  bmp[20] = 0xFF;
  EXPECT_FALSE(platform::DecodeBmp(bmp.data(), bmp.size(), &s));
  fs::remove_all(dir);
}

TEST(Gdi, SurfaceSavedAsPngReadsBack) {
  namespace fs = std::filesystem;
  Canvas c(16, 9);
  RECT r{4, 2, 9, 6};
  HBRUSH b = CreateSolidBrush(RGB(200, 100, 50));
  FillRect(c.dc, &r, b);
  DeleteObject(b);
  const std::string path = (fs::temp_directory_path() / ("norvon_gdi_" + std::to_string(::getpid()) + ".png")).string();
  ASSERT_TRUE(platform::SaveSurfacePng(c.s, path.c_str()));
  platform::Surface back;
  ASSERT_TRUE(platform::LoadSurfacePng(path.c_str(), &back));
  EXPECT_EQ(back.width, 16);
  EXPECT_EQ(back.height, 9);
  EXPECT_EQ(back.Pixel(4, 2), 0xC86432u);
  EXPECT_EQ(back.Pixel(8, 5), 0xC86432u);
  EXPECT_EQ(back.Pixel(9, 6), kWhite);
  std::remove(path.c_str());
  platform::Surface empty;
  EXPECT_FALSE(platform::SaveSurfacePng(empty, path.c_str()));
  EXPECT_FALSE(platform::LoadSurfacePng(path.c_str(), &back));
}

// Several writers saving one path at once (two test programs, or two threads, writing the
// same screenshot): every save succeeds and the file reads back whole, with no
// temporary file left beside it.
TEST(Gdi, OnePathSavedAsPngByManyWritersAtOnce) {
  namespace fs = std::filesystem;
  Canvas c(64, 40);
  RECT r{10, 5, 30, 25};
  HBRUSH b = CreateSolidBrush(RGB(10, 120, 230));
  FillRect(c.dc, &r, b);
  DeleteObject(b);
  const fs::path dir = fs::temp_directory_path() / ("norvon_gdi_many_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "shot.png").string();
  constexpr int kWriters = 4;
  constexpr int kSaves = 40;
  std::vector<int> failed(kWriters, 0);
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      for (int k = 0; k < kSaves; ++k)
        if (!platform::SaveSurfacePng(c.s, path.c_str())) ++failed[w];
    });
  for (auto &t : writers) t.join();
  for (int w = 0; w < kWriters; ++w) EXPECT_EQ(failed[w], 0) << "writer " << w;
  platform::Surface back;
  ASSERT_TRUE(platform::LoadSurfacePng(path.c_str(), &back));
  EXPECT_EQ(back.width, 64);
  EXPECT_EQ(back.height, 40);
  EXPECT_EQ(back.Pixel(10, 5), 0x0A78E6u);
  EXPECT_EQ(back.Pixel(30, 25), kWhite);
  int files = 0;
  for ([[maybe_unused]] const auto &entry : fs::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1);
  fs::remove_all(dir);
}
