// EToolTip: sizes of one- and multi-line tips, the 1,023-byte cut, showing and hiding,
// painting, and a tip that never keeps the focus.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "elib/EToolTip.h"
#include "platform/Gdi.h"
#include "platform/Message.h"
#include "platform/Window.h"

namespace {

class ToolTipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "TipTestParent";
    RegisterClass(&wc);
    parent = CreateWindowEx(0, "TipTestParent", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                            nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    tip = new EToolTip(parent);
    ASSERT_NE(tip->m_hWnd, nullptr);
    // Line metrics of the tip's font, measured independently.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, tip->m_hFont);
    GetTextExtentPoint32(dc, "BB", 2, &bb);
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  void TearDown() override {
    delete tip;
    DestroyWindow(parent);
  }
  SIZE ClientSize() const {
    RECT r{};
    GetClientRect(tip->m_hWnd, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
  }
  HWND parent = nullptr;
  EToolTip *tip = nullptr;
  SIZE bb{};
};

}  // namespace

TEST_F(ToolTipTest, StartsHiddenAndSizesOneLine) {
  EXPECT_FALSE(IsWindowVisible(tip->m_hWnd));
  EXPECT_EQ(GetParent(tip->m_hWnd), parent);
  EXPECT_EQ(tip->Show(POINT{30, 40}, "BB", nullptr), 1);
  EXPECT_TRUE(IsWindowVisible(tip->m_hWnd));
  EXPECT_EQ(tip->m_bMultiLine, 0);
  EXPECT_EQ(tip->m_nLineHeight, bb.cy);
  const SIZE s = ClientSize();
  EXPECT_EQ(s.cx, bb.cx + 5);
  EXPECT_EQ(s.cy, bb.cy + 5);
  POINT origin{0, 0};
  MapWindowPoints(tip->m_hWnd, parent, &origin, 1);
  EXPECT_EQ(origin.x, 30);
  EXPECT_EQ(origin.y, 40);
  // An empty text hides a visible tip.
  EXPECT_EQ(tip->Show(POINT{0, 0}, "", nullptr), 1);
  EXPECT_FALSE(IsWindowVisible(tip->m_hWnd));
  tip->Show(POINT{0, 0}, "BB", nullptr);
  EXPECT_EQ(tip->Show(POINT{0, 0}, nullptr, nullptr), 1);
  EXPECT_FALSE(IsWindowVisible(tip->m_hWnd));
}

TEST_F(ToolTipTest, MultiLineSizes) {
  struct Case {
    const char *text;
    int lines;
  } cases[] = {
      {"A\r\nBB", 2},          // width of the widest line, two line heights
      {"BB\r\nA\r\n", 2},      // nothing after the last break: no third line
      {"A\r\n\r\nBB", 3},      // an empty line still takes its height
  };
  for (const Case &k : cases) {
    const SIZE s = tip->MeasureText(k.text);
    EXPECT_EQ(tip->m_bMultiLine, 1) << k.text;
    EXPECT_EQ(s.cx, bb.cx + 5) << k.text;
    EXPECT_EQ(s.cy, k.lines * bb.cy + 5) << k.text;
    EXPECT_EQ(tip->m_nLineHeight, bb.cy) << k.text;
  }
  EXPECT_EQ(tip->MeasureText("").cx, 0);
}

TEST_F(ToolTipTest, LongTextIsCutAt1023Bytes) {
  const std::string text(2000, 'x');
  const SIZE s = tip->MeasureText(text.c_str());
  EXPECT_EQ(std::strlen(tip->m_szText), 1023u);
  SIZE one{};
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, tip->m_hFont);
  GetTextExtentPoint32(dc, text.c_str(), 1023, &one);
  DeleteDC(dc);
  EXPECT_EQ(s.cx, one.cx + 5);
  // A double-byte character is never cut in half at the limit.
  std::string gbk(1022, 'x');
  gbk += "中文";
  tip->MeasureText(gbk.c_str());
  EXPECT_EQ(std::strlen(tip->m_szText), 1022u);
}

TEST_F(ToolTipTest, PaintsFaceFrameAndLines) {
  tip->Show(POINT{10, 10}, "BB\r\nBB", parent);
  UpdateWindow(tip->m_hWnd);
  const platform::Surface *s = platform::WindowSurface(tip->m_hWnd);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->width, bb.cx + 5);
  EXPECT_EQ(s->Pixel(0, 0), 0x000000u);                      // frame
  EXPECT_EQ(s->Pixel(s->width - 1, s->height - 1), 0x000000u);
  EXPECT_EQ(s->Pixel(1, 1), 0xFFFFE7u);                      // light yellow face
  EXPECT_EQ(s->Pixel(1, s->height - 2), 0xFFFFE7u);
  // Ink in both line bands, starting at 3, 3.
  auto inkIn = [&](int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 3; x < 3 + bb.cx; ++x) n += s->Pixel(x, y) != 0xFFFFE7u;
    return n;
  };
  EXPECT_GT(inkIn(3, 3 + bb.cy), 4);
  EXPECT_GT(inkIn(3 + bb.cy, 3 + 2 * bb.cy), 4);
  EXPECT_EQ(s->Pixel(2, 2), 0xFFFFE7u);
}

TEST_F(ToolTipTest, MouseOverHidesAndFocusGoesBack) {
  tip->Show(POINT{10, 10}, "BB", nullptr);
  SendMessage(tip->m_hWnd, WM_MOUSEMOVE, 0, MAKELONG(2, 2));
  EXPECT_FALSE(IsWindowVisible(tip->m_hWnd));

  tip->Show(POINT{10, 10}, "BB", nullptr);
  SetFocus(parent);
  ASSERT_EQ(GetFocus(), parent);
  SetFocus(tip->m_hWnd);  // e.g. a click into the tip
  EXPECT_EQ(GetFocus(), parent);
  // Moving into another parent.
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "TipTestParent2";
  RegisterClass(&wc);
  HWND other = CreateWindowEx(0, "TipTestParent2", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200, nullptr,
                              nullptr, nullptr, nullptr);
  tip->Show(POINT{5, 5}, "BB", other);
  EXPECT_EQ(GetParent(tip->m_hWnd), other);
  tip->Show(POINT{5, 5}, "BB", parent);
  DestroyWindow(other);
}

// A tip shown for another window moves into it and sits at the point given in that window's
// client coordinates, drawn there; shown again without a window it stays where it is.
TEST_F(ToolTipTest, ShowForAnotherWindowMovesTheTipIntoIt) {
  HWND other = CreateWindowEx(0, "TipTestParent", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 120, 300, 200, nullptr,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(tip->Show(POINT{25, 35}, "BB", other), 1);
  EXPECT_EQ(GetParent(tip->m_hWnd), other);
  EXPECT_TRUE(IsWindowVisible(tip->m_hWnd));
  POINT origin{0, 0};
  MapWindowPoints(tip->m_hWnd, other, &origin, 1);
  EXPECT_EQ(origin.x, 25);
  EXPECT_EQ(origin.y, 35);
  // The composed picture of the other window holds the tip's face at that place.
  UpdateWindow(tip->m_hWnd);
  platform::Surface picture;
  ASSERT_TRUE(platform::ComposeWindow(other, &picture));
  POINT inside{25 + 2, 35 + 2};
  RECT frame{};
  GetWindowRect(other, &frame);
  POINT client{0, 0};
  ClientToScreen(other, &client);
  inside.x += client.x - frame.left;
  inside.y += client.y - frame.top;
  EXPECT_EQ(picture.Pixel(inside.x, inside.y), 0xFFFFE7u);
  tip->Show(POINT{5, 6}, "BB", nullptr);
  EXPECT_EQ(GetParent(tip->m_hWnd), other);
  tip->Show(POINT{5, 6}, "BB", parent);
  EXPECT_EQ(GetParent(tip->m_hWnd), parent);
  DestroyWindow(other);
}
