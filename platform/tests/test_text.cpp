// Text: GBK measured and drawn by character, metrics of the Chinese faces, TextOut
// alignment, DrawText layout, prefixes and ellipsis, and text that survives a PNG.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Gdi.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

struct Canvas {
  platform::Surface s;
  HDC dc;
  HFONT font = nullptr;
  HGDIOBJ oldFont = nullptr;
  Canvas(int w, int h, const char *face = "宋体", int height = -12, int weight = FW_NORMAL) {
    s.Resize(w, h, kWhite);
    dc = platform::CreateSurfaceDC(&s);
    font = CreateFont(height, 0, 0, 0, weight, 0, 0, 0, GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, face);
    oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
  }
  ~Canvas() {
    SelectObject(dc, oldFont);
    DeleteObject(font);
    platform::DeleteSurfaceDC(dc);
  }
  // Bounding box of every pixel that is not the background; empty when none.
  RECT Ink(uint32_t background = kWhite) const {
    RECT r{s.width, s.height, 0, 0};
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x)
        if (s.Pixel(x, y) != background) {
          r.left = std::min<LONG>(r.left, x);
          r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1);
          r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    return r;
  }
  SIZE Extent(const char *text) const {
    SIZE sz{};
    GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &sz);
    return sz;
  }
};

}  // namespace

TEST(Text, ChineseFacesMeasureByCharacter) {
  Canvas c(10, 10);
  // Single bytes are half an em, a double-byte character one em, never split.
  struct Case {
    const char *text;
    int width;
  } cases[] = {{"文件", 24}, {"ab", 12}, {"A股", 18}, {"", 0}, {"系统设置", 48}};
  for (const Case &k : cases) {
    const SIZE sz = c.Extent(k.text);
    EXPECT_EQ(sz.cx, k.width) << k.text;
    EXPECT_EQ(sz.cy, 12) << k.text;
  }
  TEXTMETRIC tm{};
  ASSERT_TRUE(GetTextMetrics(c.dc, &tm));
  EXPECT_EQ(tm.tmHeight, 12);
  EXPECT_EQ(tm.tmAscent + tm.tmDescent, 12);
  EXPECT_EQ(tm.tmAveCharWidth, 6);
  // A positive height is the cell height; for these faces the same as the em.
  Canvas cell(10, 10, "黑体", 16);
  EXPECT_EQ(cell.Extent("行情").cx, 32);
  // A lone lead byte at the end counts as one single-byte character.
  const char cut[] = {'\xD0', '\xD0', '\xC7'};
  SIZE sz{};
  GetTextExtentPoint32(c.dc, cut, 3, &sz);
  EXPECT_EQ(sz.cx, 18);
  // How much fits never ends inside a character.
  int fit = 0;
  GetTextExtentExPoint(c.dc, "行情ab", 6, 20, &fit, nullptr, nullptr);
  EXPECT_EQ(fit, 2);
}

TEST(Text, ChineseFacesKeepTwoSingleBytesWithinOneCharacterAtEverySize) {
  // A single byte is half the em in whole pixels, a double-byte character the em: a field
  // measured in half characters of "字" holds as many single bytes as it counts.
  for (const char *face : {"宋体", "System", "黑体"}) {
    for (int em : {9, 10, 11, 12, 13, 14, 15, 16, 19}) {
      SCOPED_TRACE(std::string(face) + " " + std::to_string(em));
      Canvas c(10, 10, face, em);
      const int whole = c.Extent("字").cx;
      EXPECT_EQ(whole, em);
      EXPECT_EQ(c.Extent("0").cx, em / 2);
      EXPECT_EQ(c.Extent("W").cx, em / 2);
      EXPECT_LE(c.Extent("沪铜2405").cx, 4 * whole);
      TEXTMETRIC tm{};
      ASSERT_TRUE(GetTextMetrics(c.dc, &tm));
      EXPECT_EQ(tm.tmAveCharWidth, em / 2);
      // Wide letters keep to their cell and leave their neighbours' alone.
      for (const char *wide : {"m", "W", "M", "@"}) {
        Canvas one(3 * em, 2 * em, face, em);
        TextOut(one.dc, em, 0, wide, 1);
        const RECT ink = one.Ink();
        EXPECT_LT(ink.left, ink.right) << wide;
        EXPECT_GE(ink.left, em) << wide;
        EXPECT_LE(ink.right, em + em / 2) << wide;
      }
    }
  }
}

TEST(Text, ChineseFacesSpaceTheLettersOfACodeEvenly) {
  const std::string mono = platform::FontFileForFace("Courier New", false, false);
  if (mono.empty() || mono == platform::FontFileForFace("宋体", false, false)) GTEST_SKIP() << "no fonts installed";
  // Their single bytes are a monospaced design, each letter made for its cell: a code such
  // as "al2704" shows no hole round the narrow "l" and no crowding among the digits.
  const std::string code = "al2704";
  struct Case {
    const char *face;
    int weight;
  };
  for (const Case &k : {Case{"宋体", FW_NORMAL}, Case{"System", FW_BOLD}, Case{"黑体", FW_NORMAL}}) {
    for (int em : {12, 14, 16}) {
      SCOPED_TRACE(std::string(k.face) + " " + std::to_string(em));
      const int half = em / 2;
      // The dark columns of each letter drawn alone in its cell.
      std::vector<std::pair<int, int>> inks;
      for (size_t i = 0; i < code.size(); ++i) {
        Canvas c(8 * em, 2 * em, k.face, em, k.weight);
        TextOut(c.dc, em + static_cast<int>(i) * half, 0, &code[i], 1);
        int left = c.s.width, right = 0;
        for (int y = 0; y < c.s.height; ++y)
          for (int x = 0; x < c.s.width; ++x)
            if (255 - static_cast<int>(c.s.Pixel(x, y) & 0xFF) >= 96) {
              left = std::min(left, x);
              right = std::max(right, x + 1);
            }
        ASSERT_LT(left, right) << code[i];
        inks.emplace_back(left, right);
      }
      // No blank between two letters is wider than a sixth of the em, and none overlap.
      std::string shown;
      for (const auto &ink : inks) shown += " [" + std::to_string(ink.first - em) + "," + std::to_string(ink.second - em) + ")";
      for (size_t i = 0; i + 1 < inks.size(); ++i) {
        const int gap = inks[i + 1].first - inks[i].second;
        EXPECT_GE(gap, 0) << code.substr(i, 2) << shown;
        EXPECT_LE(gap, (em + 5) / 6) << code.substr(i, 2) << shown;
      }
    }
  }
}

TEST(Text, LatinFacesAreProportionalAndStillDrawChinese) {
  if (platform::FontFileForFace("Tahoma", false, false).empty()) GTEST_SKIP() << "no fonts installed";
  Canvas c(120, 30, "Tahoma", -13);
  EXPECT_GT(c.Extent("WWW").cx, c.Extent("iii").cx);
  EXPECT_EQ(c.Extent("行").cx, 13);
  TextOut(c.dc, 2, 2, "A行", 3);
  const RECT ink = c.Ink();
  EXPECT_LT(ink.left, 12);
  EXPECT_GT(ink.right, 14);  // the Chinese glyph drew after the Latin one
  // Bold is wider than regular for a Latin face.
  Canvas bold(10, 10, "Arial", -13, FW_BOLD);
  EXPECT_GE(bold.Extent("Hello").cx, c.Extent("Hello").cx);
}

TEST(Text, TextOutAlignmentAndBackground) {
  struct Case {
    UINT align;
    int x, y;
    int left, top;  // where the text cell lands
  } cases[] = {
      {TA_LEFT | TA_TOP, 20, 10, 20, 10},
      {TA_RIGHT | TA_TOP, 44, 10, 20, 10},
      {TA_CENTER | TA_TOP, 32, 10, 20, 10},
      {TA_LEFT | TA_BOTTOM, 20, 22, 20, 10},
      {TA_LEFT | TA_BASELINE, 20, 20, 20, 10},  // ascent 10 of a 12-pixel cell
  };
  for (const Case &k : cases) {
    Canvas c(80, 40);
    SetBkMode(c.dc, OPAQUE);
    SetBkColor(c.dc, RGB(0, 0, 255));
    SetTextAlign(c.dc, k.align);
    TextOut(c.dc, k.x, k.y, "行情", 4);
    // The opaque cell is exactly the text extent.
    const RECT ink = c.Ink();
    EXPECT_EQ(ink.left, k.left) << k.align;
    EXPECT_EQ(ink.top, k.top) << k.align;
    EXPECT_EQ(ink.right, k.left + 24) << k.align;
    EXPECT_EQ(ink.bottom, k.top + 12) << k.align;
    EXPECT_GT(c.s.width * c.s.height - static_cast<int>(std::count(c.s.pixels.begin(), c.s.pixels.end(), kWhite)),
              24 * 12 - 1);
  }
  // Transparent: only glyph pixels change, in the text colour.
  Canvas t(60, 30);
  SetTextColor(t.dc, RGB(255, 0, 0));
  TextOut(t.dc, 5, 5, "中", 2);
  const RECT ink = t.Ink();
  EXPECT_GE(ink.left, 5);
  EXPECT_LE(ink.right, 17);
  EXPECT_GE(ink.top, 5);
  EXPECT_LE(ink.bottom, 17);
  // Strokes are (nearly) solid in the text colour; nothing else is touched.
  EXPECT_GT(std::count_if(t.s.pixels.begin(), t.s.pixels.end(),
                          [](uint32_t p) { return (p >> 16) == 0xFF && (p & 0xFF) < 64; }),
            5);
  EXPECT_EQ(std::count_if(t.s.pixels.begin(), t.s.pixels.end(), [](uint32_t p) { return (p >> 16) != 0xFF; }), 0);
  // ExtTextOut clips to its rectangle and can fill it.
  Canvas e(60, 30);
  SetBkColor(e.dc, RGB(0, 255, 0));
  RECT r{10, 5, 16, 20};
  ExtTextOut(e.dc, 4, 5, ETO_OPAQUE | ETO_CLIPPED, &r, "行情行情", 8, nullptr);
  const RECT eink = e.Ink();
  EXPECT_EQ(eink.left, 10);
  EXPECT_EQ(eink.right, 16);
  EXPECT_EQ(e.s.Pixel(10, 19), 0x00FF00u);
}

TEST(Text, DrawTextAlignsInItsRectangle) {
  struct Case {
    UINT format;
    int left, top;  // expected text cell origin in rect {10, 10, 110, 50}, text 24 x 12
  } cases[] = {
      {DT_LEFT | DT_TOP | DT_SINGLELINE, 10, 10},
      {DT_CENTER | DT_SINGLELINE, 48, 10},
      {DT_RIGHT | DT_SINGLELINE, 86, 10},
      {DT_CENTER | DT_VCENTER | DT_SINGLELINE, 48, 24},
      {DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, 86, 38},
      {DT_CENTER | DT_VCENTER, 48, 10},  // vertical placement needs a single line
  };
  for (const Case &k : cases) {
    Canvas c(120, 60);
    SetBkMode(c.dc, OPAQUE);
    SetBkColor(c.dc, RGB(0, 0, 0));
    RECT r{10, 10, 110, 50};
    const int h = DrawText(c.dc, "行情", -1, &r, k.format);
    const RECT ink = c.Ink();
    EXPECT_EQ(ink.left, k.left) << k.format;
    EXPECT_EQ(ink.top, k.top) << k.format;
    EXPECT_EQ(ink.right - ink.left, 24) << k.format;
    if (k.format & (DT_VCENTER | DT_BOTTOM) && (k.format & DT_SINGLELINE)) {
      EXPECT_EQ(h, k.top - 10 + 12) << k.format;
    } else {
      EXPECT_EQ(h, 12) << k.format;
    }
  }
}

TEST(Text, DrawTextCalcRectWrapsAndPrefixes) {
  Canvas c(10, 10);
  struct Case {
    const char *text;
    UINT format;
    int width;  // rectangle width given
    int right, bottom;
  } cases[] = {
      {"abcd", DT_SINGLELINE, 100, 24, 12},
      {"&File", DT_SINGLELINE, 100, 24, 12},          // the prefix takes no room
      {"&&File", DT_SINGLELINE | DT_NOPREFIX, 100, 36, 12},
      {"a&&b", DT_SINGLELINE, 100, 18, 12},           // "&&" is one '&'
      {"one\r\ntwo three", 0, 100, 54, 24},           // lines without wrapping
      {"aaaa bbbb", DT_WORDBREAK, 30, 24, 24},         // wraps at the blank
      {"行情行情行情", DT_WORDBREAK, 40, 36, 24},       // wraps between Chinese characters
      {"", DT_SINGLELINE, 100, 0, 12},
  };
  for (const Case &k : cases) {
    RECT r{0, 0, k.width, 0};
    const int h = DrawText(c.dc, k.text, -1, &r, k.format | DT_CALCRECT);
    EXPECT_EQ(r.right, k.right) << k.text;
    EXPECT_EQ(r.bottom, k.bottom) << k.text;
    EXPECT_EQ(h, k.bottom) << k.text;
  }
  EXPECT_EQ(std::count(c.s.pixels.begin(), c.s.pixels.end(), kWhite), 100);  // nothing drawn
  // The prefixed character is underlined.
  Canvas u(60, 20);
  RECT r{0, 0, 60, 20};
  DrawText(u.dc, "&AB", -1, &r, DT_SINGLELINE);
  RECT plainR{0, 0, 60, 20};
  Canvas p(60, 20);
  DrawText(p.dc, "AB", -1, &plainR, DT_SINGLELINE);
  EXPECT_GT(u.Ink().bottom, p.Ink().bottom);
}

TEST(Text, EndEllipsisKeepsTheTextInsideItsRectangle) {
  const char *text = "上海期货交易所螺纹钢主力合约";
  // Without the ellipsis and without clipping the text runs past the rectangle.
  Canvas plain(200, 20);
  RECT r{0, 0, 60, 16};
  DrawText(plain.dc, text, -1, &r, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(plain.Ink().right, 60);
  // With it the line is cut before "..." so that all fits.
  Canvas cut(200, 20);
  RECT r2{0, 0, 60, 16};
  DrawText(cut.dc, text, -1, &r2, DT_SINGLELINE | DT_NOCLIP | DT_END_ELLIPSIS);
  const RECT ink = cut.Ink();
  EXPECT_LE(ink.right, 60);
  EXPECT_GT(ink.right, 48);  // four characters (48) and the dots
  // A text that fits is left alone.
  Canvas fits(200, 20);
  RECT r3{0, 0, 60, 16};
  DrawText(fits.dc, "行情", -1, &r3, DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_LE(fits.Ink().right, 24);
  // Clipped to the rectangle unless DT_NOCLIP.
  Canvas clip(200, 20);
  RECT r4{0, 0, 30, 16};
  DrawText(clip.dc, text, -1, &r4, DT_SINGLELINE);
  EXPECT_LE(clip.Ink().right, 30);
}

TEST(Text, GbkTextSurvivesAPngRoundTrip) {
  namespace fs = std::filesystem;
  Canvas c(120, 40);
  HBRUSH bg = CreateSolidBrush(RGB(0, 0, 64));
  RECT all{0, 0, 120, 40};
  FillRect(c.dc, &all, bg);
  DeleteObject(bg);
  SetTextColor(c.dc, RGB(255, 255, 0));
  TextOut(c.dc, 10, 14, "螺纹钢", 6);
  const std::string path = (fs::temp_directory_path() / ("norvon_text_" + std::to_string(::getpid()) + ".png")).string();
  ASSERT_TRUE(platform::SaveSurfacePng(c.s, path.c_str()));
  platform::Surface back;
  ASSERT_TRUE(platform::LoadSurfacePng(path.c_str(), &back));
  std::remove(path.c_str());
  ASSERT_EQ(back.width, 120);
  // Ink where each of the three characters stands, background elsewhere.
  for (int ch = 0; ch < 3; ++ch) {
    int ink = 0;
    for (int y = 14; y < 26; ++y)
      for (int x = 10 + 12 * ch; x < 22 + 12 * ch; ++x) ink += back.Pixel(x, y) != 0x000040u;
    EXPECT_GT(ink, 12) << ch;
  }
  EXPECT_EQ(back.Pixel(5, 5), 0x000040u);
  EXPECT_EQ(back.Pixel(60, 20), 0x000040u);
  EXPECT_EQ(back.Pixel(10, 35), 0x000040u);
  // Strokes come out (nearly) in the text colour.
  EXPECT_GT(std::count_if(back.pixels.begin(), back.pixels.end(),
                          [](uint32_t p) { return (p >> 16) > 0xE0 && ((p >> 8) & 0xFF) > 0xE0; }),
            20);
}

// Glyph edges blend the text colour into what is there. Four-byte pixels are blended
// several at a time, three-byte ones one by one: the same text over the same background
// gives the same colours in both, at every offset of the text and for every text colour,
// and a four-byte pixel keeps its fourth byte where no ink falls and has it cleared where
// some does.
TEST(Text, GlyphEdgesBlendAlikeIntoFourAndThreeBytePixels) {
  constexpr int kW = 203, kH = 96;  // a width that leaves a remainder after groups of four
  struct Dib {
    HBITMAP bitmap = nullptr;
    HDC dc = nullptr;
    HGDIOBJ old = nullptr;
    uint8_t *bits = nullptr;
    int stride = 0, bpp = 0;
    explicit Dib(int bitCount) : bpp(bitCount / 8) {
      BITMAPINFO bi{};
      bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      bi.bmiHeader.biWidth = kW;
      bi.bmiHeader.biHeight = -kH;
      bi.bmiHeader.biPlanes = 1;
      bi.bmiHeader.biBitCount = static_cast<WORD>(bitCount);
      void *p = nullptr;
      bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
      bits = static_cast<uint8_t *>(p);
      stride = (kW * bpp + 3) & ~3;
      dc = CreateCompatibleDC(nullptr);
      old = SelectObject(dc, bitmap);
    }
    ~Dib() {
      SelectObject(dc, old);
      DeleteDC(dc);
      DeleteObject(bitmap);
    }
    uint8_t *At(int x, int y) const { return bits + y * stride + x * bpp; }
  };
  const COLORREF colours[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(200, 30, 90), RGB(1, 254, 128)};
  for (COLORREF colour : colours) {
    SCOPED_TRACE(colour);
    Dib four(32), three(24);
    ASSERT_NE(four.bits, nullptr);
    ASSERT_NE(three.bits, nullptr);
    // Every value in each channel across the width, shifted from row to row.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const uint8_t b = static_cast<uint8_t>(x + y), g = static_cast<uint8_t>(x * 7 + y * 13),
                      r = static_cast<uint8_t>(255 - x + y * 5);
        for (Dib *d : {&four, &three}) {
          uint8_t *p = d->At(x, y);
          p[0] = b;
          p[1] = g;
          p[2] = r;
        }
        four.At(x, y)[3] = 0xA5;
      }
    HFONT font = CreateFont(-22, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                            DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "黑体");
    for (Dib *d : {&four, &three}) {
      HGDIOBJ oldFont = SelectObject(d->dc, font);
      SetBkMode(d->dc, TRANSPARENT);
      SetTextColor(d->dc, colour);
      for (int row = 0; row < 4; ++row) TextOut(d->dc, row - 3, row * 24, "买入卖出 Ag7,&", 14);
      SelectObject(d->dc, oldFont);
    }
    DeleteObject(font);
    int inked = 0, partial = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const uint8_t *a = four.At(x, y), *b = three.At(x, y);
        ASSERT_TRUE(a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) << x << "," << y;
        ASSERT_TRUE(a[3] == 0xA5 || a[3] == 0) << x << "," << y;
        const bool changed = a[0] != static_cast<uint8_t>(x + y) || a[1] != static_cast<uint8_t>(x * 7 + y * 13) ||
                             a[2] != static_cast<uint8_t>(255 - x + y * 5);
        if (changed) EXPECT_EQ(a[3], 0) << x << "," << y;
        inked += a[3] == 0;
        partial += changed && RGB(a[2], a[1], a[0]) != colour;
      }
    // Enough ink, with many edge pixels between the text colour and the background.
    EXPECT_GT(inked, 1500);
    EXPECT_GT(partial, 300);
  }
}
