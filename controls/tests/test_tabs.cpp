// TXPTabControl and TXPPageControl: white; the tabs painted flat on the parent's colour
// (the shadow and corner colours on a white panel, the tab under the mouse, the active tab
// standing out); TabClicking recorded before the stock handling.
#include "controls/TXPPageControl.h"
#include "controls/TXPTabControl.h"
#include "controls/tests/ControlsTestSupport.h"

namespace {

using ctltest::ControlsTest;
using XPTabs = ControlsTest;

// Hex colours here are COLORREF values, with blue in the high byte and red in the low one:
// 0x2C8BE6 is RGB(230, 139, 44), the orange of the active tab's top edge.
TEST_F(XPTabs, ShadowsAndCornersOnAWhitePanel) {
  auto *t = Put<TXPTabControl>(10, 10, 300, 120);
  for (const char *s : {"委托", "成交", "持仓"}) t->Tabs()->Add(s);
  t->SetTabIndex(0);
  Show();
  EXPECT_EQ(t->Color(), clWhite);
  const int w = t->Width(), h = t->Height();
  // Samples at b0 + 30 lie below the tab row, so they hit the page and its edges whatever height
  // the tabs have.
  const int b0 = t->TabRect(0).bottom;
  // The shadow is two pixels deep at the right and bottom: the lighter shade on the outermost
  // line, the darker one just inside it.
  EXPECT_EQ(Client(t, w - 1, b0 + 30), RGB(238, 240, 240));
  EXPECT_EQ(Client(t, 100, h - 1), RGB(238, 240, 240));
  EXPECT_EQ(Client(t, w - 2, b0 + 30), RGB(218, 221, 222));
  EXPECT_EQ(Client(t, 100, h - 2), RGB(218, 221, 222));
  EXPECT_EQ(Client(t, 0, b0 + 30), 0x9C9B91u);
  EXPECT_EQ(Client(t, 100, b0 + 30), 0xFFFFFFu);
  // An inactive tab away from the active one (the mouse elsewhere).
  const RECT r = t->TabRect(2);
  EXPECT_EQ(Client(t, r.left + 1, r.top + 1), RGB(218, 225, 230));  // c4
  EXPECT_EQ(Client(t, r.left + 2, r.top + 1), RGB(181, 196, 205));  // c2
  EXPECT_EQ(Client(t, r.left, r.top + 1), 0xFFFFFFu);                // P
  EXPECT_EQ(Client(t, r.left + 2, r.top + 2), 0xECE9E3u);
  EXPECT_EQ(Client(t, r.left + 10, r.top + 1), 0xB4A791u);
  // The active tab: the orange top one pixel higher.
  const RECT a = t->TabRect(0);
  // This row lies above TabRect(0), so the active tab is painted outside its own rectangle.
  EXPECT_EQ(Client(t, a.left + 10, a.top - 1), 0x2C8BE6u);
  EXPECT_EQ(Client(t, a.left + 10, a.top), 0x3CC7FFu);
  const auto caption = driver_.FindText(t, "持仓");
  ASSERT_TRUE(caption.has_value());
  EXPECT_EQ(caption->rect.left, r.left + 5);
  EXPECT_EQ(caption->rect.top, r.top + 4);
  // The tab under the mouse, found when the control paints.
  MoveTo(t, r.left + 10, r.top + 6);
  // The repaint makes the control look up the mouse position again. The pixel at r.top + 1 was
  // 0xB4A791 before and now turns orange, one row inside the tab, where the active tab has its
  // orange one row outside.
  t->Invalidate();
  driver_.Pump();
  EXPECT_EQ(Client(t, r.left + 10, r.top + 1), 0x2C8BE6u);
  EXPECT_EQ(Client(t, r.left + 10, r.top + 3), 0x3CC7FFu);
}

TEST_F(XPTabs, WithoutTabsOnlyTheParentsColour) {
  // A colour other than the control's own white, so that a match can only come from the parent.
  panel_->SetColor(clBtnFace);
  auto *t = Put<TXPTabControl>(10, 10, 200, 80);
  Show();
  for (POINT p : {POINT{0, 0}, POINT{100, 40}, POINT{199, 79}})
    EXPECT_EQ(Client(t, p.x, p.y), ColorToRGB(clBtnFace)) << p.x << "," << p.y;
}

// Disabling the control greys every caption, the active one too; enabling it gives the
// font's colour back.
TEST_F(XPTabs, ADisabledControlDrawsItsCaptionsGrey) {
  auto *t = Put<TXPTabControl>(10, 10, 300, 120);
  for (const char *s : {"委托", "成交"}) t->Tabs()->Add(s);
  t->SetTabIndex(0);
  // Navy sets this caption colour apart from the page control's, which keeps its font; each
  // control is compared with its own.
  t->Font()->SetColor(clNavy);
  auto *pc = Put<TXPPageControl>(10, 140, 300, 120);
  for (const char *s : {"条件单", "事件日志"}) {
    auto *sheet = new TTabSheet(form_);
    sheet->SetPageControl(pc);
    sheet->SetCaption(s);
  }
  Show();
  struct Case {
    TWinControl *control;
    const char *captions[2];
  };
  for (const Case &c : {Case{t, {"委托", "成交"}}, Case{pc, {"条件单", "事件日志"}}}) {
    // Resolved to a real RGB value because FindText reports the painted colour; kept to compare
    // again after re-enabling.
    const COLORREF enabled = ColorToRGB(c.control->Font()->Color());
    for (const char *s : c.captions) {
      const auto caption = driver_.FindText(c.control, s);
      ASSERT_TRUE(caption.has_value()) << s;
      EXPECT_EQ(caption->color, enabled) << s;
    }
    c.control->SetEnabled(false);
    driver_.Pump();
    for (const char *s : c.captions) {
      const auto caption = driver_.FindText(c.control, s);
      ASSERT_TRUE(caption.has_value()) << s;
      EXPECT_EQ(caption->color, flatlook::kDisabledText) << s;
    }
    c.control->SetEnabled(true);
    driver_.Pump();
    const auto back = driver_.FindText(c.control, c.captions[1]);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->color, enabled);
  }
}

TEST_F(XPTabs, TabClickingRecordsThePressedTabBeforeTheStockHandling) {
  auto *t = Put<TXPTabControl>(10, 10, 300, 120);
  for (const char *s : {"委托", "成交", "持仓"}) t->Tabs()->Add(s);
  t->SetTabIndex(0);
  // Filled from inside OnChanging, which proves the order: had the tab been recorded after the
  // stock handling, the first entry would be -1 instead of 2.
  std::vector<int> seenInChanging;
  bool refuse = false;
  t->OnChanging = [&](TObject *, bool &allow) {
    seenInChanging.push_back(t->TabClicking());
    allow = !refuse;
  };
  Show();
  EXPECT_EQ(t->TabClicking(), -1);
  auto centre = [&](int i) {
    const RECT r = t->TabRect(i);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  };
  driver_.Click(t, centre(2));
  EXPECT_EQ(t->TabClicking(), 2);
  EXPECT_EQ(t->TabIndex(), 2);
  EXPECT_EQ(seenInChanging, std::vector<int>{2});
  driver_.Click(t, centre(2));  // the active tab
  EXPECT_EQ(t->TabClicking(), 2);
  // A refused change still records the press, so TabClicking is 1 while TabIndex stays 2. Code
  // must not take one for the other.
  refuse = true;
  driver_.Click(t, centre(1));
  EXPECT_EQ(t->TabClicking(), 1);
  EXPECT_EQ(t->TabIndex(), 2);
  // A press that hits no tab keeps the last recorded value rather than going back to -1.
  driver_.Click(t, POINT{150, 80});  // the page, no tab
  EXPECT_EQ(t->TabClicking(), 1);
}

TEST_F(XPTabs, APageControlPaintsItsPagesTabs) {
  auto *pc = Put<TXPPageControl>(10, 10, 300, 150);
  for (const char *s : {"条件单", "事件日志"}) {
    auto *sheet = new TTabSheet(form_);
    sheet->SetPageControl(pc);
    sheet->SetCaption(s);
  }
  Show();
  EXPECT_EQ(pc->Color(), clWhite);
  const RECT a = pc->TabRect(0);
  EXPECT_EQ(Client(pc, a.left + 10, a.top - 1), 0x2C8BE6u);
  EXPECT_TRUE(driver_.FindText(pc, "事件日志").has_value());
  const RECT r = pc->TabRect(1);
  driver_.Click(pc, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  EXPECT_EQ(pc->ActivePageIndex(), 1);
  // The mouse still rests on this tab after the click, but a merely hovered tab has its orange at
  // r.top + 1. Sampling r.top - 1 therefore shows that it is painted as active.
  EXPECT_EQ(Client(pc, r.left + 10, r.top - 1), 0x2C8BE6u);
}

}  // namespace
