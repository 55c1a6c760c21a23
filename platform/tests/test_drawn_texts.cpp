// The record of drawn texts: texts found with their places, face, height and colour; a
// caption drawn into a memory bitmap and blitted (or stretched) to a window found in place;
// a text painted over dropped; children's texts in the parent's coordinates; nothing kept
// while recording is off.
#include <gtest/gtest.h>

#include <string>

#include "platform/DrawnTexts.h"
#include "platform/Gdi.h"
#include "platform/Message.h"
#include "platform/Window.h"

namespace {

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(h, m, wp, lp); }

class DrawnTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc{};
      wc.lpfnWndProc = PlainProc;
      wc.lpszClassName = "DrawnTextsTestWindow";
      ASSERT_NE(RegisterClass(&wc), 0);
      registered = true;
    }
    platform::RecordDrawnTexts(true);
    hwnd_ = CreateWindowEx(0, "DrawnTextsTestWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                           nullptr, nullptr);
    platform::PumpUntilIdle();
    font_ = CreateFont(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "黑体");
  }
  void TearDown() override {
    DestroyWindow(hwnd_);
    DeleteObject(font_);
    platform::PumpUntilIdle();
    platform::RecordDrawnTexts(false);
  }
  HWND hwnd_ = nullptr;
  HFONT font_ = nullptr;
};

TEST_F(DrawnTextsTest, DoubleBufferedCaptionIsFoundInPlace) {
  HDC wdc = GetDC(hwnd_);
  HDC mem = CreateCompatibleDC(wdc);
  HBITMAP bmp = CreateCompatibleBitmap(wdc, 200, 40);
  HGDIOBJ oldBmp = SelectObject(mem, bmp);
  RECT all{0, 0, 200, 40};
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HGDIOBJ oldFont = SelectObject(mem, font_);
  SetTextColor(mem, RGB(200, 0, 0));
  SetBkMode(mem, TRANSPARENT);
  TextOut(mem, 10, 5, "沪深300", 7);
  // In the bitmap's own coordinates first.
  auto inBitmap = platform::DrawnTexts(bmp);
  ASSERT_EQ(inBitmap.size(), 1u);
  EXPECT_EQ(inBitmap[0].rect.left, 10);
  EXPECT_EQ(inBitmap[0].rect.top, 5);
  // Copied to the window at (50, 100): it moves with the pixels.
  BitBlt(wdc, 50, 100, 200, 40, mem, 0, 0, SRCCOPY);
  const auto texts = platform::DrawnTexts(hwnd_);
  ASSERT_EQ(texts.size(), 1u);
  const platform::DrawnText &t = texts[0];
  EXPECT_EQ(t.text, "沪深300");
  EXPECT_EQ(t.rect.left, 60);
  EXPECT_EQ(t.rect.top, 105);
  EXPECT_EQ(t.rect.right - t.rect.left, inBitmap[0].rect.right - inBitmap[0].rect.left);
  EXPECT_EQ(t.face, "黑体");
  EXPECT_EQ(t.height, -16);
  EXPECT_EQ(t.weight, FW_BOLD);
  EXPECT_EQ(t.color, RGB(200, 0, 0));
  EXPECT_EQ(t.window, hwnd_);
  // Pixels of the text really are there.
  bool red = false;
  const platform::Surface *s = platform::WindowSurface(hwnd_);
  for (int y = t.rect.top; y < t.rect.bottom; ++y)
    for (int x = t.rect.left; x < t.rect.right; ++x) red = red || s->Pixel(x, y) == 0xC80000u;
  EXPECT_TRUE(red);

  // Only the copied part comes along; stretched, the box scales.
  BitBlt(wdc, 0, 0, 300, 200, nullptr, 0, 0, WHITENESS);
  EXPECT_TRUE(platform::DrawnTexts(hwnd_).empty());
  BitBlt(wdc, 0, 0, 8, 40, mem, 0, 0, SRCCOPY);  // left of the text
  EXPECT_TRUE(platform::DrawnTexts(hwnd_).empty());
  StretchBlt(wdc, 0, 0, 400, 80, mem, 0, 0, 200, 40, SRCCOPY);
  const auto stretched = platform::DrawnTexts(hwnd_);
  ASSERT_EQ(stretched.size(), 1u);
  EXPECT_EQ(stretched[0].rect.left, 20);
  EXPECT_EQ(stretched[0].rect.top, 10);

  SelectObject(mem, oldFont);
  SelectObject(mem, oldBmp);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(hwnd_, wdc);
}

TEST_F(DrawnTextsTest, TextPaintedOverIsDropped) {
  HDC dc = GetDC(hwnd_);
  RECT line{0, 0, 300, 20};
  DrawText(dc, "旧价格 1234", -1, &line, DT_SINGLELINE);
  TextOut(dc, 10, 50, "保留", 4);
  ASSERT_EQ(platform::DrawnTexts(hwnd_).size(), 2u);
  // A fill that covers only part of it leaves it; one that covers it drops it.
  RECT part{0, 0, 20, 20};
  FillRect(dc, &part, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(platform::DrawnTexts(hwnd_).size(), 2u);
  FillRect(dc, &line, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  auto texts = platform::DrawnTexts(hwnd_);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "保留");
  // A new text over the old one replaces it; an inverted rectangle changes nothing.
  TextOut(dc, 10, 50, "替换", 4);
  RECT inv{0, 40, 100, 80};
  InvertRect(dc, &inv);
  DrawFocusRect(dc, &inv);
  texts = platform::DrawnTexts(hwnd_);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "替换");
  // An opaque ExtTextOut rectangle covers it too; a null brush does not.
  Rectangle(dc, 0, 40, 100, 80);
  EXPECT_TRUE(platform::DrawnTexts(hwnd_).empty());
  TextOut(dc, 10, 50, "再来", 4);
  HGDIOBJ old = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, 0, 40, 100, 80);
  SelectObject(dc, old);
  EXPECT_EQ(platform::DrawnTexts(hwnd_).size(), 1u);
  RECT opaque{0, 40, 100, 80};
  ExtTextOut(dc, 0, 0, ETO_OPAQUE, &opaque, "", 0, nullptr);
  EXPECT_TRUE(platform::DrawnTexts(hwnd_).empty());
  ReleaseDC(hwnd_, dc);
}

TEST_F(DrawnTextsTest, DrawTextLinesPrefixesClipAndChildren) {
  HDC dc = GetDC(hwnd_);
  RECT r{10, 10, 290, 100};
  DrawText(dc, "第一行&A\r\n第二行", -1, &r, DT_LEFT);
  auto texts = platform::DrawnTexts(hwnd_);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "第一行A");  // as shown: the prefix is an underline
  EXPECT_EQ(texts[1].text, "第二行");
  EXPECT_EQ(texts[1].rect.top, texts[0].rect.bottom);
  // Clipped away entirely: nothing is recorded; partly: the visible part is told.
  IntersectClipRect(dc, 0, 0, 300, 150);
  TextOut(dc, 10, 160, "看不见", 6);
  TextOut(dc, 10, 140, "半截", 4);
  texts = platform::DrawnTexts(hwnd_);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[2].text, "半截");
  EXPECT_EQ(texts[2].visible.bottom, 150);
  EXPECT_GT(texts[2].rect.bottom, 150);
  ReleaseDC(hwnd_, dc);

  // A child's texts come in the parent's coordinates; the parent's texts under it go.
  HWND child = CreateWindowEx(0, "DrawnTextsTestWindow", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 28, hwnd_, nullptr,
                              nullptr, nullptr);
  HDC cdc = GetDC(child);
  TextOut(cdc, 5, 40, "外", 2);  // below the child's client area: not visible
  TextOut(cdc, 5, 5, "子窗口", 6);
  ReleaseDC(child, cdc);
  texts = platform::DrawnTexts(hwnd_);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].text, "第二行");  // 第一行 lies under the child
  EXPECT_EQ(texts[2].text, "子窗口");
  EXPECT_EQ(texts[2].window, child);
  MoveWindow(child, 40, 160, 200, 30, FALSE);
  texts = platform::DrawnTexts(hwnd_);
  const platform::DrawnText *c = platform::FindDrawnText(texts, "子窗口");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->rect.left, 45);
  EXPECT_EQ(c->rect.top, 165);
  EXPECT_EQ(platform::DrawnTexts(hwnd_, false).size(), 3u);  // without children: its own
  DestroyWindow(child);
}

TEST_F(DrawnTextsTest, NothingIsKeptWhileRecordingIsOff) {
  platform::RecordDrawnTexts(false);
  HDC dc = GetDC(hwnd_);
  TextOut(dc, 0, 0, "abc", 3);
  EXPECT_TRUE(platform::DrawnTexts(hwnd_).empty());
  platform::RecordDrawnTexts(true);
  TextOut(dc, 0, 0, "abc", 3);
  EXPECT_EQ(platform::DrawnTexts(dc).size(), 1u);  // by its device context too
  platform::RecordDrawnTexts(true);                 // starting again forgets
  EXPECT_TRUE(platform::DrawnTexts(hwnd_).empty());
  ReleaseDC(hwnd_, dc);
}

}  // namespace
