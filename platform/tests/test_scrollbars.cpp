// A window's own scroll bars: painted in the non-client area, presses on the arrows, the
// track and the thumb giving WM_VSCROLL/WM_HSCROLL codes (repeated while held, on the test
// clock), the window procedure not seeing the mouse while a bar is held, and the bars
// coming and going with the range.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Clock.h"
#include "platform/Gdi.h"
#include "platform/Message.h"
#include "platform/ScreenBackend.h"
#include "platform/ScrollBar.h"
#include "platform/Window.h"

namespace {

struct Got {
  UINT message;
  int code;
  int pos;
};
std::vector<Got> g_got;
int g_mouseMoves = 0;

LRESULT CALLBACK BarsProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_VSCROLL || m == WM_HSCROLL) {
    g_got.push_back({m, LOWORD(wp), static_cast<short>(HIWORD(wp))});
    EXPECT_EQ(lp, 0);  // a window's own bar
    return 0;
  }
  if (m == WM_MOUSEMOVE || m == WM_LBUTTONUP) ++g_mouseMoves;
  return DefWindowProc(h, m, wp, lp);
}

class ScrollBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc{};
      wc.lpfnWndProc = BarsProc;
      wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
      wc.lpszClassName = "ScrollBarTestWindow";
      ASSERT_NE(RegisterClass(&wc), 0);
      registered = true;
    }
    platform::UseTestClock(100000, platform::MakeSystemTime(2024, 5, 6, 9, 30));
    platform::ResetInputState();
    // A popup without frame: the client area is 184 x 184, the vertical bar 16 x 184 at
    // x 184, the horizontal one 184 x 16 at y 184.
    hwnd_ = CreateWindowEx(0, "ScrollBarTestWindow", "", WS_POPUP | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 50, 50, 200,
                           200, nullptr, nullptr, nullptr, nullptr);
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
    SetScrollInfo(hwnd_, SB_VERT, &si, TRUE);
    SetScrollInfo(hwnd_, SB_HORZ, &si, TRUE);
    platform::PumpUntilIdle();
    g_got.clear();
    g_mouseMoves = 0;
  }
  void TearDown() override {
    DestroyWindow(hwnd_);
    platform::PumpUntilIdle();
    platform::ResetInputState();
    platform::UseRealClock();
  }
  // Window coordinates to the screen.
  void Mouse(UINT message, int x, int y) {
    platform::DeliverMouseInput(message, POINT{50 + x, 50 + y});
    platform::PumpUntilIdle();
  }
  static void Advance(uint64_t ms) {
    platform::AdvanceTestClock(ms);
    platform::PumpUntilIdle();
  }
  std::vector<int> Codes(UINT message) const {
    std::vector<int> c;
    for (const Got &g : g_got)
      if (g.message == message) c.push_back(g.code);
    return c;
  }
  HWND hwnd_ = nullptr;
};

TEST_F(ScrollBarTest, BarsTakeTheirRoomAndArePaintedInTheFrame) {
  RECT client;
  GetClientRect(hwnd_, &client);
  EXPECT_EQ(client.right, 184);
  EXPECT_EQ(client.bottom, 184);
  SetScrollPos(hwnd_, SB_HORZ, 45, TRUE);
  platform::Surface s;
  ASSERT_TRUE(platform::ComposeWindow(hwnd_, &s));
  ASSERT_TRUE(platform::SaveWindowPng(hwnd_, "window_scrollbars.png"));
  // The arrow button's raised face and its black glyph; the thumb at the top of the track.
  EXPECT_EQ(s.Pixel(191, 1), platform::PixelFromColor(GetSysColor(COLOR_3DHILIGHT)));  // the inner top line
  bool glyph = false;
  for (int y = 2; y < 14; ++y)
    for (int x = 186; x < 198; ++x) glyph = glyph || s.Pixel(x, y) == 0;
  EXPECT_TRUE(glyph);
  EXPECT_EQ(SendMessage(hwnd_, WM_NCHITTEST, 0, MAKELPARAM(50 + 190, 50 + 100)), HTVSCROLL);
  EXPECT_EQ(SendMessage(hwnd_, WM_NCHITTEST, 0, MAKELPARAM(50 + 100, 50 + 190)), HTHSCROLL);
}

TEST_F(ScrollBarTest, ArrowsRepeatWhileHeldAndTheWindowDoesNotSeeTheMouse) {
  Mouse(WM_LBUTTONDOWN, 192, 180);  // the down arrow of the vertical bar
  EXPECT_EQ(Codes(WM_VSCROLL), std::vector<int>{SB_LINEDOWN});
  EXPECT_EQ(GetCapture(), hwnd_);
  Advance(200);
  Advance(50);
  EXPECT_EQ(Codes(WM_VSCROLL), (std::vector<int>{SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN}));
  Mouse(WM_MOUSEMOVE, 192, 100);  // off the arrow: no more repeats
  Advance(50);
  Mouse(WM_LBUTTONUP, 192, 100);
  EXPECT_EQ(Codes(WM_VSCROLL), (std::vector<int>{SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_ENDSCROLL}));
  EXPECT_EQ(g_mouseMoves, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  Advance(500);
  EXPECT_EQ(Codes(WM_VSCROLL).size(), 4u);

  // Paging stops when the thumb reaches the pointer.
  g_got.clear();
  Mouse(WM_LBUTTONDOWN, 100, 192);  // the horizontal track right of the thumb
  size_t seen = 0;
  for (int i = 0; i < 20; ++i) {
    if (g_got.size() > seen) {  // the owner pages as it is told
      seen = g_got.size();
      SetScrollPos(hwnd_, SB_HORZ, GetScrollPos(hwnd_, SB_HORZ) + 10, TRUE);
    }
    Advance(i == 0 ? 200 : 50);
  }
  Mouse(WM_LBUTTONUP, 100, 192);
  const std::vector<int> codes = Codes(WM_HSCROLL);
  ASSERT_GE(codes.size(), 3u);
  EXPECT_LT(codes.size(), 12u);  // the thumb came under the pointer
  EXPECT_EQ(codes.front(), SB_PAGERIGHT);
  EXPECT_EQ(codes.back(), SB_ENDSCROLL);
}

TEST_F(ScrollBarTest, ThumbDragTracksThenGivesItsPosition) {
  // Vertical track 152 pixels (16..168), thumb 15 pixels (a tenth of it) at the top.
  Mouse(WM_LBUTTONDOWN, 192, 20);
  Mouse(WM_MOUSEMOVE, 192, 88);
  SCROLLINFO si{sizeof(si), SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0, 0};
  GetScrollInfo(hwnd_, SB_VERT, &si);
  EXPECT_GT(si.nTrackPos, 30);
  EXPECT_LT(si.nTrackPos, 60);
  EXPECT_EQ(si.nPos, 0);
  Mouse(WM_MOUSEMOVE, 192, 400);  // below the bar: the last position
  Mouse(WM_LBUTTONUP, 192, 400);
  ASSERT_EQ(g_got.size(), 4u);
  EXPECT_EQ(g_got[0].code, SB_THUMBTRACK);
  EXPECT_EQ(g_got[0].pos, si.nTrackPos);
  EXPECT_EQ(g_got[1].code, SB_THUMBTRACK);
  EXPECT_EQ(g_got[1].pos, 90);
  EXPECT_EQ(g_got[2].code, SB_THUMBPOSITION);
  EXPECT_EQ(g_got[2].pos, 90);
  EXPECT_EQ(g_got[3].code, SB_ENDSCROLL);
  GetScrollInfo(hwnd_, SB_VERT, &si);
  EXPECT_EQ(si.nTrackPos, 0);  // let go: the track position is the position again
}

TEST_F(ScrollBarTest, RangeShowsHidesOrDisablesTheBar) {
  SCROLLINFO none{sizeof(none), SIF_RANGE | SIF_PAGE, 0, 9, 10, 0, 0};  // a page holds it all
  SetScrollInfo(hwnd_, SB_VERT, &none, TRUE);
  EXPECT_FALSE(GetWindowLongPtr(hwnd_, GWL_STYLE) & WS_VSCROLL);
  RECT client;
  GetClientRect(hwnd_, &client);
  EXPECT_EQ(client.right, 200);
  SCROLLINFO some{sizeof(some), SIF_RANGE | SIF_PAGE, 0, 30, 10, 0, 0};
  SetScrollInfo(hwnd_, SB_VERT, &some, TRUE);
  EXPECT_TRUE(GetWindowLongPtr(hwnd_, GWL_STYLE) & WS_VSCROLL);
  GetClientRect(hwnd_, &client);
  EXPECT_EQ(client.right, 184);
  // Kept but disabled: a press gives nothing.
  none.fMask |= SIF_DISABLENOSCROLL;
  SetScrollInfo(hwnd_, SB_VERT, &none, TRUE);
  EXPECT_TRUE(GetWindowLongPtr(hwnd_, GWL_STYLE) & WS_VSCROLL);
  Mouse(WM_LBUTTONDOWN, 192, 180);
  Mouse(WM_LBUTTONUP, 192, 180);
  EXPECT_TRUE(Codes(WM_VSCROLL).empty());
  // ShowScrollBar and the range of the other bar.
  ShowScrollBar(hwnd_, SB_BOTH, FALSE);
  GetClientRect(hwnd_, &client);
  EXPECT_EQ(client.right, 200);
  EXPECT_EQ(client.bottom, 200);
  int lo = -1, hi = -1;
  EXPECT_TRUE(GetScrollRange(hwnd_, SB_HORZ, &lo, &hi));
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 99);
  EXPECT_EQ(SetScrollPos(hwnd_, SB_HORZ, 1000, FALSE), 0);
  EXPECT_EQ(GetScrollPos(hwnd_, SB_HORZ), 90);
}

}  // namespace
