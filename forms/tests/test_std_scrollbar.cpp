// "SCROLLBAR": the codes a press on the arrows, the track and the thumb gives its parent
// (with the control's handle), their repeat while held, and the keyboard's codes.
#include "forms/tests/StdTestSupport.h"

namespace {

using stdtest::Codes;
using stdtest::Notices;
using stdtest::NoticesOf;
using stdtest::StdWindowTest;

class ScrollBarControlTest : public StdWindowTest {
 protected:
  // A vertical bar 16 x 200: arrows 16 high, a thumb of 100 * 10 / 100 = 16 + ... pixels.
  HWND MakeBar(DWORD style = SBS_VERT) {
    const bool vert = style & SBS_VERT;
    HWND bar = Make(WC_SCROLLBAR, "", style | WS_TABSTOP, 10, 10, vert ? 16 : 200, vert ? 200 : 16);
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &si, TRUE), 0);
    Notices().clear();
    return bar;
  }
};

TEST_F(ScrollBarControlTest, ArrowsAndTrackGiveLineAndPageCodesRepeatedWhileHeld) {
  HWND bar = MakeBar();
  Mouse(WM_LBUTTONDOWN, bar, 8, 195);  // the down arrow
  EXPECT_EQ(Codes(WM_VSCROLL, bar), std::vector<int>{SB_LINEDOWN});
  Advance(199);
  EXPECT_EQ(Codes(WM_VSCROLL, bar).size(), 1u);  // the first repeat waits 200 ms
  Advance(1);
  Advance(50);
  Advance(50);
  EXPECT_EQ(Codes(WM_VSCROLL, bar), (std::vector<int>{SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN}));
  // Off the arrow it stops repeating, back on it goes on.
  Mouse(WM_MOUSEMOVE, bar, 8, 100);
  Advance(50);
  EXPECT_EQ(Codes(WM_VSCROLL, bar).size(), 4u);
  Mouse(WM_MOUSEMOVE, bar, 8, 195);
  Advance(50);
  EXPECT_EQ(Codes(WM_VSCROLL, bar).size(), 5u);
  Mouse(WM_LBUTTONUP, bar, 8, 195);
  EXPECT_EQ(Codes(WM_VSCROLL, bar).back(), SB_ENDSCROLL);
  Advance(500);
  EXPECT_EQ(Codes(WM_VSCROLL, bar).size(), 6u);
  for (const auto &n : NoticesOf(WM_VSCROLL)) EXPECT_EQ(n.from, bar);  // lParam: the control

  Notices().clear();
  Click(bar, 8, 5);      // the up arrow
  Click(bar, 8, 150);    // the track below the thumb
  SetScrollPos(bar, SB_CTL, 50, TRUE);
  Click(bar, 8, 30);     // the track above the thumb
  EXPECT_EQ(Codes(WM_VSCROLL, bar), (std::vector<int>{SB_LINEUP, SB_ENDSCROLL, SB_PAGEDOWN, SB_ENDSCROLL,
                                                      SB_PAGEUP, SB_ENDSCROLL}));
}

TEST_F(ScrollBarControlTest, DraggingTheThumbTracksAndEndsWithItsPosition) {
  HWND bar = MakeBar(SBS_HORZ);
  // Track 168 pixels, thumb 16 (a tenth, at least the bar's thickness), room 152 for 0..90.
  Mouse(WM_LBUTTONDOWN, bar, 20, 8);  // on the thumb at position 0
  EXPECT_TRUE(Codes(WM_HSCROLL, bar).empty());
  Mouse(WM_MOUSEMOVE, bar, 96, 8);    // 76 pixels: half way
  Mouse(WM_MOUSEMOVE, bar, 300, 8);   // beyond the end: the last position
  SCROLLINFO si{sizeof(si), SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0, 0};
  GetScrollInfo(bar, SB_CTL, &si);
  EXPECT_EQ(si.nTrackPos, 90);
  EXPECT_EQ(si.nPos, 0);  // the owner moves the position, not the bar
  Mouse(WM_LBUTTONUP, bar, 300, 8);
  using Pairs = std::vector<std::pair<int, int>>;
  EXPECT_EQ(stdtest::CodesAndValues(WM_HSCROLL, bar),
            (Pairs{{SB_THUMBTRACK, 45}, {SB_THUMBTRACK, 90}, {SB_THUMBPOSITION, 90}, {SB_ENDSCROLL, 0}}));

  // Far off the bar the thumb goes back where it started.
  Notices().clear();
  Mouse(WM_LBUTTONDOWN, bar, 20, 8);
  Mouse(WM_MOUSEMOVE, bar, 96, 8);
  Mouse(WM_MOUSEMOVE, bar, 96, 200);
  Mouse(WM_LBUTTONUP, bar, 96, 200);
  EXPECT_EQ(stdtest::CodesAndValues(WM_HSCROLL, bar),
            (Pairs{{SB_THUMBTRACK, 45}, {SB_THUMBTRACK, 0}, {SB_THUMBPOSITION, 0}, {SB_ENDSCROLL, 0}}));
}

TEST_F(ScrollBarControlTest, KeysGiveTheirCodesAndMessagesKeepTheRange) {
  HWND bar = MakeBar();
  SetFocus(bar);
  for (UINT vk : {VK_DOWN, VK_UP, VK_NEXT, VK_PRIOR, VK_HOME, VK_END, VK_LEFT}) Key(vk);
  EXPECT_EQ(Codes(WM_VSCROLL, bar),
            (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL, SB_LINEUP, SB_ENDSCROLL, SB_PAGEDOWN, SB_ENDSCROLL, SB_PAGEUP,
                              SB_ENDSCROLL, SB_TOP, SB_ENDSCROLL, SB_BOTTOM, SB_ENDSCROLL}));
  // Positions are kept inside the range less a page.
  EXPECT_EQ(SetScrollPos(bar, SB_CTL, 500, TRUE), 0);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 90);
  int lo = 0, hi = 0;
  SetScrollRange(bar, SB_CTL, 10, 20, TRUE);
  EXPECT_TRUE(GetScrollRange(bar, SB_CTL, &lo, &hi));
  EXPECT_EQ(lo, 10);
  EXPECT_EQ(hi, 20);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 11);  // a page of 10 leaves 10..11
  // Both arrows disabled: a press does nothing.
  EnableScrollBar(bar, SB_CTL, ESB_DISABLE_BOTH);
  Notices().clear();
  Click(bar, 8, 5);
  EXPECT_TRUE(Codes(WM_VSCROLL, bar).empty());
}

}  // namespace
