// TOwnerDrawPanel and TNorvScrollBar: painting through OnDraw (a plain fill of Color without
// it, whatever the bevel and caption), the cursor, hit-test and size-limit events, the left
// button handed to the form with the release left to the stock panel when it has no handler,
// and the scroll bar painted by its handler or as usual.
#include "controls/TNorvScrollBar.h"
#include "controls/TOwnerDrawPanel.h"
#include "controls/tests/ControlsTestSupport.h"

namespace {

using ctltest::At;
using ctltest::ControlsTest;
using OwnerDrawPanel = ControlsTest;

TEST_F(OwnerDrawPanel, WithoutOnDrawAPlainFillOfItsColour) {
  auto *p = Put<TOwnerDrawPanel>(10, 10, 120, 40);
  p->SetColor(clYellow);
  p->SetBevelOuter(bvRaised);
  p->SetBevelInner(bvLowered);
  p->SetCaption("连接");
  Show();
  for (POINT q : {POINT{0, 0}, POINT{119, 39}, POINT{1, 1}, POINT{60, 20}, POINT{118, 1}})
    EXPECT_EQ(Client(p, q.x, q.y), ColorToRGB(clYellow)) << q.x << "," << q.y;
  EXPECT_FALSE(driver_.FindText(p, "连接").has_value());
  EXPECT_EQ(SendMessage(p->Handle(), WM_ERASEBKGND, 0, 0), 1);
}

TEST_F(OwnerDrawPanel, OnDrawPaintsTheWholeClientRectangle) {
  auto *p = Put<TOwnerDrawPanel>(10, 10, 120, 40);
  RECT got{};
  p->OnDraw = [&](TObject *, HDC dc, RECT *r) {
    got = *r;
    flatlook::FillSolid(dc, *r, RGB(0, 0, 128));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 0));
    TextOut(dc, 4, 4, "已连接", 6);
  };
  Show();
  EXPECT_EQ(got.right, 120);
  EXPECT_EQ(got.bottom, 40);
  EXPECT_EQ(Client(p, 100, 30), RGB(0, 0, 128));
  EXPECT_TRUE(driver_.FindText(p, "已连接").has_value());
}

TEST_F(OwnerDrawPanel, APressHandlerWithoutAReleaseHandlerLeavesTheReleaseToThePanel) {
  auto *p = Put<TOwnerDrawPanel>(10, 10, 120, 40);
  std::vector<POINT> presses;
  int stockDowns = 0, stockUps = 0, clicks = 0;
  p->OnLButtonDown = [&](TObject *, int x, int y) { presses.push_back(POINT{x, y}); };
  p->OnMouseDown = [&](TObject *, TMouseButton, TShiftState, int, int) { ++stockDowns; };
  p->OnMouseUp = [&](TObject *, TMouseButton, TShiftState, int, int) { ++stockUps; };
  p->OnClick = [&](TObject *) { ++clicks; };
  Show();
  driver_.Click(p, POINT{30, 12});
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_EQ(presses[0].x, 30);
  EXPECT_EQ(presses[0].y, 12);
  EXPECT_EQ(stockDowns, 0);
  EXPECT_EQ(stockUps, 1);
  EXPECT_EQ(clicks, 0);  // the stock panel never saw the press
  // With a release handler too, neither reaches the stock panel.
  std::vector<POINT> releases;
  p->OnLButtonUp = [&](TObject *, int x, int y) { releases.push_back(POINT{x, y}); };
  driver_.Click(p, POINT{40, 20});
  EXPECT_EQ(releases.size(), 1u);
  EXPECT_EQ(stockUps, 1);
}

TEST_F(OwnerDrawPanel, CursorHitTestAndSizeLimitsGoToTheForm) {
  auto *p = Put<TOwnerDrawPanel>(10, 10, 120, 40);
  p->SetCursor(crHandPoint);
  bool take = true;
  int hitTests = 0;
  p->OnSetCursor = [&](TObject *, int hit, bool *handled) {
    EXPECT_EQ(hit, HTCLIENT);
    ++hitTests;
    if (take) {
      ::SetCursor(Screen->Cursors(crCross));
      *handled = true;
    }
  };
  Show();
  MoveTo(p, 20, 20);
  EXPECT_GT(hitTests, 0);
  EXPECT_EQ(GetCursor(), Screen->Cursors(crCross));
  take = false;
  MoveTo(p, 25, 20);
  EXPECT_EQ(GetCursor(), Screen->Cursors(crHandPoint));  // the library's choice

  int seenX = 0, seenY = 0;
  p->OnNcHittest = [&](TObject *, int x, int y, int *result) {
    seenX = x;
    seenY = y;
    *result = HTCAPTION;
  };
  // A point left of the first screen arrives unsigned.
  EXPECT_EQ(SendMessage(p->Handle(), WM_NCHITTEST, 0, MAKELPARAM(-10, 300)), HTCAPTION);
  EXPECT_EQ(seenX, 65526);
  EXPECT_EQ(seenY, 300);

  p->OnGetMinMaxInfo = [&](TObject *, MINMAXINFO *mmi) { mmi->ptMinTrackSize = POINT{200, 100}; };
  MINMAXINFO mmi{};
  EXPECT_EQ(SendMessage(p->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi)), 0);
  EXPECT_EQ(mmi.ptMinTrackSize.x, 200);
}

using NorvScrollBar = ControlsTest;

TEST_F(NorvScrollBar, PaintedByOnDrawOrAsUsual) {
  auto *plain = Put<TNorvScrollBar>(10, 10, 150, 17);
  auto *drawn = Put<TNorvScrollBar>(10, 40, 150, 17);
  RECT got{};
  drawn->OnDraw = [&](TObject *, HDC dc, RECT *r) {
    got = *r;
    flatlook::FillSolid(dc, *r, RGB(10, 200, 30));
  };
  Show();
  EXPECT_EQ(got.right, 150);
  EXPECT_EQ(got.bottom, 17);
  EXPECT_EQ(Client(drawn, 75, 8), RGB(10, 200, 30));
  // Without a handler: the stock arrows and trough, nothing of the handler's colour.
  int green = 0;
  for (int x = 0; x < 150; ++x) green += Client(plain, x, 8) == RGB(10, 200, 30);
  EXPECT_EQ(green, 0);
  EXPECT_NE(Client(plain, 8, 8), Client(plain, 75, 8));  // an arrow button and the trough
  EXPECT_EQ(SendMessage(plain->Handle(), WM_ERASEBKGND, 0, 0), 1);
  // Still a scroll bar: a click in the trough pages.
  plain->SetParams(0, 0, 100);
  plain->SetLargeChange(10);
  driver_.Click(plain, POINT{120, 8});
  EXPECT_GT(plain->Position(), 0);
}

}  // namespace
