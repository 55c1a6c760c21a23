// The panel's geometry: containers of every page docked and floating, the orders/positions
// share, the floating place, hit-test map and cursors, the state texts, the check-list
// texts and the login result texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/Message.h"
#include "platform/Window.h"
#include "tradepanel/TTradePanel.h"
#include "tradepanel/TradePanelLayout.h"

using namespace tradepanel;

namespace {

// Checks the panel's geometry and text functions by value; no test here creates a window. The page
// tests build a PanelMetrics with this helper, pass it to ComputePanelPlaces and compare the
// returned places, so their expected numbers are sums over the fixed sizes set below (tree 96,
// fold 9, button 18, tabs 22). Changing one of those sizes shifts the literals in the page tests.
// The later tests call the share, floating, hit-test and text functions directly. The tests share
// no state and can run in any order.
PanelMetrics Metrics(int page, int w, int h, bool docked, bool simple = false, bool folded = false) {
  PanelMetrics m;
  m.width = w;
  m.height = h;
  m.docked = docked;
  m.treeWidth = 96;
  m.foldWidth = 9;
  m.buttonWidth = 18;
  m.tabHeight = 22;
  m.buttonsWidth = 18;
  m.buttonsHeight = 58;
  m.simple = simple;
  m.folded = folded;
  m.page = page;
  return m;
}

// Sets the shown flag as well, so comparing a place with P(...) also proves that the control is
// shown. The last two numbers are a width and a height, not a right and bottom edge.
Place P(int l, int t, int w, int h) { return Place{true, l, t, w, h}; }

}  // namespace

TEST(PanelLayout, WholePanelPagesDockedAndFloating) {
  struct Case {
    int page;
    bool docked;
    // A member pointer lets a table row name the container its page should fill; the loop reads it
    // back with p.*c.shown.
    Place PanelPlaces::*shown;
    Place expected;
  };
  // Docked, the container takes the full 1000 x 214. Floating, 3 pixels go at the left, right and
  // bottom and 24 at the top: 800 - 6 = 794 and 265 - 24 - 3 = 238.
  const Case cases[] = {
      {0, true, &PanelPlaces::Panel11, P(0, 0, 1000, 214)},  {3, false, &PanelPlaces::Panel11, P(3, 24, 794, 238)},
      {5, true, &PanelPlaces::Panel11, P(0, 0, 1000, 214)},  {1, true, &PanelPlaces::Panel13, P(0, 0, 1000, 214)},
      {8, false, &PanelPlaces::Panel13, P(3, 24, 794, 238)}, {9, true, &PanelPlaces::Panel21, P(0, 0, 1000, 214)},
      {9, false, &PanelPlaces::Panel21, P(3, 24, 794, 238)},
  };
  for (const Case &c : cases) {
    const int w = c.docked ? 1000 : 800, h = c.docked ? 214 : 265;
    const PanelPlaces p = ComputePanelPlaces(Metrics(c.page, w, h, c.docked));
    SCOPED_TRACE(c.page);
    EXPECT_TRUE(p.laidOut);
    EXPECT_EQ(p.*c.shown, c.expected);
    // Nothing else: no navigation, no buttons, no entry panel.
    EXPECT_FALSE(p.XPTreeView1.shown);
    EXPECT_FALSE(p.XPTabControl1.shown);
    EXPECT_FALSE(p.Panel20.shown);
    EXPECT_FALSE(p.XPButton48.shown);
    EXPECT_FALSE(p.Panel4.shown);
    // -1 means that no navigation entry is selected, since 0 is a real entry (page 12).
    EXPECT_EQ(p.navigationEntry, -1);
  }
}

TEST(PanelLayout, EntryPagesClassicAndSimple) {
  // Docked 1000 x 300: L = M = 99, Y = 0, C = 300, E = min(287, 1000 - 18 - 9 - 99) = 287, F = 214.
  PanelPlaces p = ComputePanelPlaces(Metrics(12, 1000, 300, true));
  EXPECT_EQ(p.XPTreeView1, P(1, 0, 96, 300));
  EXPECT_FALSE(p.XPTabControl1.shown);
  // The width is 585, so the lists end at 684, two pixels before the entry panel at 686. That
  // panel ends at 973, where the fold button starts, and the button strip follows at 982.
  EXPECT_EQ(p.Panel4, P(99, 0, 1000 - 99 - 287 - 9 - 18 - 2, 300));
  EXPECT_EQ(p.Panel12, P(1000 - 287 - 9 - 18, 0, 287, 214));
  EXPECT_EQ(p.XPButton48, P(1000 - 9 - 18, -1, 9, 215));
  EXPECT_EQ(p.Panel20, P(1000 - 18, 0, 18, 58));
  EXPECT_EQ(p.navigationEntry, 0);

  // Floating 800 x 265: L = 3, M = 6, Y = 46, C = 216, E = 287, F = 214.
  p = ComputePanelPlaces(Metrics(15, 800, 265, false));
  EXPECT_FALSE(p.XPTreeView1.shown);
  EXPECT_EQ(p.XPTabControl1, P(3, 24, 794, 22));
  // The same chain inside the 3-pixel frame: 478 wide, ending at 481, with the entry panel at 483.
  // The height is 265 - 46 - 3 = 216.
  EXPECT_EQ(p.Panel4, P(3, 46, 800 - 6 - 287 - 9 - 18 - 2, 216));
  EXPECT_EQ(p.Panel12, P(800 - 287 - 9 - 18 - 3, 46, 287, 214));
  EXPECT_EQ(p.XPButton48, P(800 - 9 - 18 - 3, 45, 9, 215));
  EXPECT_EQ(p.Panel20, P(800 - 18 - 3, 46, 18, 58));
  EXPECT_EQ(p.navigationEntry, 3);

  // Simple layout, folded: no entry panel, the fold button at L, the lists after it.
  p = ComputePanelPlaces(Metrics(13, 1000, 300, true, true, true));
  EXPECT_FALSE(p.Panel1012.shown);
  EXPECT_FALSE(p.Panel12.shown);
  EXPECT_EQ(p.XPButton48, P(99, -1, 9, 215));
  // Starts at 109 and is 872 wide, so it ends at 981, one pixel before the button strip at 982.
  EXPECT_EQ(p.Panel4, P(99 + 9 + 1, 0, 1000 - 99 - 9 - 18 - 2, 300));
  EXPECT_EQ(p.navigationEntry, 1);

  // Page 14 puts the trades in place of the orders and positions.
  p = ComputePanelPlaces(Metrics(14, 1000, 300, true, true));
  EXPECT_FALSE(p.Panel4.shown);
  EXPECT_EQ(p.Panel1012, P(99, 0, 287, 214));
  EXPECT_EQ(p.Panel14, P(99 + 287 + 9 + 1, 0, 1000 - 99 - 287 - 9 - 18 - 2, 300));
}

TEST(PanelLayout, NarrowPanelGivesTheEntryPanelNothing) {
  // W - S - B - M < 0: E = 0, the lists get what remains.
  const PanelPlaces p = ComputePanelPlaces(Metrics(12, 110, 214, true));
  // E would be 110 - 18 - 9 - 99 = -16 and is held at 0, which leaves the panel at x = 83 with no
  // width.
  EXPECT_EQ(p.Panel12, P(110 - 0 - 9 - 18, 0, 0, 214));
  EXPECT_EQ(p.Panel4, P(99, 0, 110 - 99 - 0 - 9 - 18 - 2, 214));
  // A floating panel lower than its caption and tabs: F is 0.
  const PanelPlaces low = ComputePanelPlaces(Metrics(12, 600, 40, false));
  EXPECT_EQ(low.Panel12.height, 0);
}

TEST(PanelLayout, TabPagesProgressAndPagesWithoutLayout) {
  struct Case {
    int page;
    Place PanelPlaces::*tab;
    int entry;
  };
  // The entry does not follow the page number: page 22 selects 4 while page 21 selects 6.
  const Case cases[] = {{16, &PanelPlaces::XPTabControl2, 5},
                        {17, &PanelPlaces::XPTabControl3, 9},
                        {21, &PanelPlaces::XPTabControl5, 6},
                        {22, &PanelPlaces::XPTabControl4, 4}};
  for (const Case &c : cases) {
    const PanelPlaces docked = ComputePanelPlaces(Metrics(c.page, 1000, 300, true));
    // With no entry panel or fold button, just the tree's 99 and the strip's 18 come off: 883
    // wide, ending at 982 where the strip begins.
    EXPECT_EQ(docked.*c.tab, P(99, 0, 1000 - 99 - 18, 300)) << c.page;
    EXPECT_EQ(docked.navigationEntry, c.entry);
    EXPECT_FALSE(docked.XPButton48.shown);
    const PanelPlaces floating = ComputePanelPlaces(Metrics(c.page, 800, 265, false));
    EXPECT_EQ(floating.*c.tab, P(3, 46, 800 - 6 - 18, 216)) << c.page;
  }
  PanelPlaces p = ComputePanelPlaces(Metrics(20, 1000, 300, true));
  EXPECT_EQ(p.Panel13, P(1, 0, 1000 - 2 - 18, 300));
  EXPECT_EQ(p.Panel20, P(982, 0, 18, 58));
  EXPECT_FALSE(p.XPTreeView1.shown);
  p = ComputePanelPlaces(Metrics(20, 800, 265, false));
  // Page 20 has no tab strip, so its content starts at 24 rather than 46.
  EXPECT_EQ(p.Panel13, P(3, 24, 800 - 6 - 18, 238));
  EXPECT_EQ(p.Panel20, P(800 - 18 - 3, 24, 18, 58));
  // For a page without a layout, laidOut is the sign to check; an out-of-range page such as -1 is
  // answered the same way.
  for (int page : {6, 10, 11, 18, 19, 23, -1}) EXPECT_FALSE(ComputePanelPlaces(Metrics(page, 1000, 300, true)).laidOut);
}

TEST(PanelLayout, PositionShare) {
  struct Case {
    const char *text;
    int share;
  };
  // The limits 293023 and 706977 add up to 1000000, the whole height. Text that is not a number
  // lands on the lower limit, and a value too big for 32 bits still lands on the upper one.
  for (const Case &c : {Case{"100000", 293023}, Case{"900000", 706977}, Case{"abc", 293023}, Case{"500000", 500000},
                        Case{"-5", 293023}, Case{"99999999999999", 706977}}) {
    EXPECT_EQ(ClampPositionShare(c.text), c.share) << c.text;
  }
  // 64-bit: a 3000-pixel panel does not overflow; a zero height keeps the share.
  EXPECT_EQ(ShareFromHeights(2500, 3000, 1), 833333);
  // The third argument is the share to keep when there is no height to divide by. The 833333 above
  // is over the upper limit, so limiting is left to ClampPositionShare.
  EXPECT_EQ(ShareFromHeights(100, 0, 412345), 412345);
  EXPECT_EQ(OrdersHeight(500000, 3000), 3000 - 1500 - 3);
  // 200 * 293023 / 1000000 is 58.6, cut to 58; the orders get the rest less 3 pixels, 139.
  EXPECT_EQ(OrdersHeight(293023, 200), 200 - 58 - 3);
}

TEST(PanelLayout, FloatingPlaceFallsBackToTheCentre) {
  struct Case {
    const char *pos;
    RECT expected;
  };
  // The default is 800 x 265 in the middle of a 1000 x 700 frame: top 217, bottom 482. A rejected
  // text loses its size as well as its position.
  const RECT centred{100, (700 - 265) / 2, 900, (700 - 265) / 2 + 265};
  // The text holds x, y, width and height, while the result holds edges: "50,60,400,300" gives
  // right 450 and bottom 360.
  const Case cases[] = {
      {"0,0,0,0", centred},           {"", centred},
      {"10,10,150,400", centred},     {"-500,10,400,400", centred},  // x + w < 30
      {"990,10,400,400", centred},    // x + 30 >= frame width
      {"10,660,400,400", centred},    // y + 30 >= frame height - 20
      {"50,60,400,300", RECT{50, 60, 450, 360}},
  };
  for (const Case &c : cases) {
    const RECT r = FloatPlace(c.pos, 1000, 700);
    EXPECT_EQ(r.left, c.expected.left) << c.pos;
    EXPECT_EQ(r.top, c.expected.top) << c.pos;
    EXPECT_EQ(r.right, c.expected.right) << c.pos;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.pos;
  }
}

TEST(PanelLayout, HitTestMapAndCursors) {
  struct Case {
    int x, y, hit;
    LPCSTR cursor;
  };
  const int w = 400, h = 300;
  // The sizing border is 3 pixels thick: x = 397 is the right edge and 396 already client. Corners
  // win over edges, and rows 3 to 23 between the side borders drag the window as a caption.
  const Case cases[] = {
      {0, 0, HTTOPLEFT, IDC_SIZENWSE},      {200, 2, HTTOP, IDC_SIZENS},         {399, 1, HTTOPRIGHT, IDC_SIZENESW},
      {1, 150, HTLEFT, IDC_SIZEWE},         {397, 150, HTRIGHT, IDC_SIZEWE},     {2, 297, HTBOTTOMLEFT, IDC_SIZENESW},
      {200, 299, HTBOTTOM, IDC_SIZENS},     {398, 298, HTBOTTOMRIGHT, IDC_SIZENWSE},
      {200, 3, HTCAPTION, IDC_SIZEALL},     {200, 23, HTCAPTION, IDC_SIZEALL},   {200, 24, HTCLIENT, nullptr},
      {3, 150, HTCLIENT, nullptr},          {396, 296, HTCLIENT, nullptr},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(FloatHitTest(c.x, c.y, w, h), c.hit) << c.x << "," << c.y;
    // Takes the expected hit code, not the computed one, so a hit-test failure does not also upset
    // the cursor check.
    EXPECT_EQ(FloatCursor(c.hit), c.cursor) << c.x << "," << c.y;
  }
}

TEST(PanelLayout, StateAndResultTexts) {
  EXPECT_STREQ(ConnectionStateText(0), "");
  EXPECT_STREQ(ConnectionStateText(-1), "交易服务器已断开。正在自动重连，请等待...");
  EXPECT_STREQ(ConnectionStateText(-2), "您已被交易服务器断开。");
  EXPECT_STREQ(ConnectionStateText(-3), "重新登录时出现错误。");
  struct Case {
    int result;
    const char *text;
  };
  // Codes outside the known ones, negative or 0x7FFFFFFF, share the unknown-error text.
  for (const Case &c : {Case{0, "正在连接服务器..."}, Case{0x7FFFFFFA, "登录失败，文件 KSInterB2C.dll 丢失或不正确。"},
                        Case{0x7FFFFFFB, "登录失败，交易初始化失败。"}, Case{0x7FFFFFFC, "登录失败。"},
                        Case{0x7FFFFFFD, "登录失败，内部错误。"}, Case{0x7FFFFFFE, "登录失败。内存不足，交易无法初始化。"},
                        Case{-1, "登录失败，未知错误。"}, Case{0x7FFFFFFF, "登录失败，未知错误。"}}) {
    EXPECT_STREQ(LoginResultText(c.result), c.text) << c.result;
  }
}

TEST(PanelLayout, StopConditionTextPadsByBytes) {
  // Only a take-profit of 3500: "止损: ---" to 16 bytes, "浮动止损: ---" to 20, then the price.
  const std::string text = StopConditionText(0, 0, 3500);
  // A zero price prints as "---". The widths count two bytes per Chinese character: "止损: ---" is 9
  // bytes and gets 7 spaces.
  EXPECT_EQ(text, std::string("止损: ---       ") + "浮动止损: ---       " + "止盈: 3500.00   ");
  EXPECT_EQ(text.size(), 16u + 20u + 16u);
  // A field longer than its width stays whole.
  EXPECT_EQ(PadRight("浮动止损: 123456789.00", 20), "浮动止损: 123456789.00");
}

TEST(PanelLayout, KeypadOrderIsAPermutation) {
  std::set<std::vector<int>> seen;
  for (int round = 0; round < 20; ++round) {
    int order[10];
    ShuffledDigits(order);
    std::vector<int> v(order, order + 10);
    std::vector<int> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    // Comparing the sorted copy with 0 to 9 catches a repeated digit as well as a missing one.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(sorted[static_cast<size_t>(i)], i);
    seen.insert(v);
  }
  // Twenty rounds must give at least two different orders, which catches a shuffle that returns a
  // fixed one; how evenly the orders are spread is not checked.
  EXPECT_GT(seen.size(), 1u);
}
