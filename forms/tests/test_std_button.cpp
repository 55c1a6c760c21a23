// "BUTTON": clicks and the space bar give BN_CLICKED, automatic kinds change their state,
// the kind is read from the current style (owner-drawn set in WM_CREATE, kept through
// BM_SETSTYLE), BM_GETSTATE reports BST_PUSHED and BST_FOCUS, radio groups are exclusive.
#include "forms/tests/StdTestSupport.h"

namespace {

using stdtest::Codes;
using stdtest::Notices;
using stdtest::NoticesOf;
using stdtest::StdWindowTest;

// A button class of our own on "BUTTON" that turns itself owner-drawn in WM_CREATE, as a
// control of the pack does.
WNDPROC g_buttonProc = nullptr;
LRESULT CALLBACK OwnerDrawnInCreate(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  const LRESULT r = CallWindowProc(g_buttonProc, h, m, wp, lp);
  if (m == WM_CREATE) {
    const DWORD style = static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE));
    SetWindowLongPtr(h, GWL_STYLE, static_cast<LONG_PTR>((style & ~BS_TYPEMASK) | BS_OWNERDRAW));
  }
  return r;
}

void RegisterOwnerDrawnButton() {
  static bool done = false;
  if (done) return;
  WNDCLASS wc{};
  ASSERT_TRUE(GetClassInfo(nullptr, WC_BUTTON, &wc));
  g_buttonProc = wc.lpfnWndProc;
  wc.lpfnWndProc = OwnerDrawnInCreate;
  wc.lpszClassName = "OwnerDrawnCheck";
  ASSERT_NE(RegisterClass(&wc), 0);
  done = true;
}

TEST_F(StdWindowTest, PushButtonClicksByMouseSpaceAndBmClick) {
  HWND b = Make(WC_BUTTON, "确定", BS_PUSHBUTTON | WS_TABSTOP, 10, 10, 80, 24);
  // Pressed, it reports BST_PUSHED and the focus; released outside, no click.
  Mouse(WM_LBUTTONDOWN, b, 10, 10);
  EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0), static_cast<LRESULT>(BST_PUSHED | BST_FOCUS));
  EXPECT_EQ(GetFocus(), b);
  Mouse(WM_MOUSEMOVE, b, 200, 10);
  EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0), static_cast<LRESULT>(BST_FOCUS));
  Mouse(WM_LBUTTONUP, b, 200, 10);
  EXPECT_TRUE(Codes(WM_COMMAND, b).empty());

  Click(b, 40, 12);
  Key(VK_SPACE);
  SendMessage(b, BM_CLICK, 0, 0);
  EXPECT_EQ(Codes(WM_COMMAND, b), (std::vector<int>{BN_CLICKED, BN_CLICKED, BN_CLICKED}));
  EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);

  // A disabled button ignores BM_CLICK.
  EnableWindow(b, FALSE);
  SendMessage(b, BM_CLICK, 0, 0);
  EXPECT_EQ(Codes(WM_COMMAND, b).size(), 3u);
}

TEST_F(StdWindowTest, AutomaticKindsChangeTheirStateOnClick) {
  struct Case {
    DWORD type;
    std::vector<LRESULT> states;  // after each of three clicks
  } cases[] = {
      {BS_AUTOCHECKBOX, {BST_CHECKED, BST_UNCHECKED, BST_CHECKED}},
      {BS_AUTO3STATE, {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}},
      {BS_CHECKBOX, {BST_UNCHECKED, BST_UNCHECKED, BST_UNCHECKED}},  // its owner decides
      {BS_AUTORADIOBUTTON, {BST_CHECKED, BST_CHECKED, BST_CHECKED}},
  };
  for (const Case &c : cases) {
    HWND b = Make(WC_BUTTON, "选项", c.type, 10, 10, 100, 20);
    for (LRESULT want : c.states) {
      Click(b, 5, 10);
      EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), want) << c.type;
    }
    EXPECT_EQ(Codes(WM_COMMAND, b).size(), 3u) << c.type;
    DestroyWindow(b);
  }
  // BM_SETCHECK with the indeterminate state is a plain check for a two-state box.
  HWND two = Make(WC_BUTTON, "两态", BS_CHECKBOX, 10, 40, 100, 20);
  SendMessage(two, BM_SETCHECK, BST_INDETERMINATE, 0);
  EXPECT_EQ(SendMessage(two, BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(StdWindowTest, OwnerDrawnSetInCreateStillTogglesAndTellsTheState) {
  RegisterOwnerDrawnButton();
  HWND b = Make("OwnerDrawnCheck", "自绘", BS_AUTOCHECKBOX | WS_TABSTOP, 10, 10, 100, 24);
  ASSERT_EQ(Style(b) & BS_TYPEMASK, BS_OWNERDRAW);
  // It was painted by its parent, not in the stock look.
  ASSERT_FALSE(NoticesOf(WM_DRAWITEM, b).empty());
  EXPECT_EQ(NoticesOf(WM_DRAWITEM, b).back().code, static_cast<int>(ODT_BUTTON));
  EXPECT_EQ(platform::WindowSurface(b)->Pixel(50, 12), platform::PixelFromColor(GetSysColor(COLOR_HIGHLIGHT)));

  Notices().clear();
  Click(b, 20, 10);
  EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(Codes(WM_COMMAND, b), std::vector<int>{BN_CLICKED});
  const auto draws = NoticesOf(WM_DRAWITEM, b);
  ASSERT_FALSE(draws.empty());
  // Held down it was drawn selected; afterwards checked, with the focus.
  bool sawSelected = false;
  for (const auto &d : draws) sawSelected = sawSelected || (d.itemState & ODS_SELECTED);
  EXPECT_TRUE(sawSelected);
  EXPECT_EQ(draws.back().itemState & (ODS_CHECKED | ODS_FOCUS | ODS_SELECTED), ODS_CHECKED | ODS_FOCUS);
  Click(b, 20, 10);
  EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(StdWindowTest, SetStyleKeepsOwnerDrawnAndMovesTheDefault) {
  HWND owner = Make(WC_BUTTON, "自绘", BS_OWNERDRAW, 10, 10, 80, 24, 1);
  HWND plain = Make(WC_BUTTON, "确定", BS_PUSHBUTTON, 100, 10, 80, 24, 2);
  for (HWND b : {owner, plain}) SendMessage(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  EXPECT_EQ(Style(owner) & BS_TYPEMASK, BS_OWNERDRAW);
  EXPECT_EQ(Style(plain) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(SendMessage(owner, WM_GETDLGCODE, 0, 0) & 0x10, 0x10);  // DLGC_DEFPUSHBUTTON
  EXPECT_EQ(SendMessage(plain, WM_GETDLGCODE, 0, 0) & 0x10, 0x10);
  Notices().clear();
  SendMessage(owner, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  EXPECT_EQ(Style(owner) & BS_TYPEMASK, BS_OWNERDRAW);
  ASSERT_FALSE(NoticesOf(WM_DRAWITEM, owner).empty());  // redrawn by its owner
  EXPECT_EQ(SendMessage(owner, WM_GETDLGCODE, 0, 0) & 0x30, 0x20);  // DLGC_UNDEFPUSHBUTTON
  // A check box made a push button through BM_SETSTYLE is one.
  HWND check = Make(WC_BUTTON, "选项", BS_AUTOCHECKBOX, 10, 40, 80, 20, 3);
  SendMessage(check, BM_SETSTYLE, BS_PUSHBUTTON, FALSE);
  EXPECT_EQ(Style(check) & BS_TYPEMASK, BS_PUSHBUTTON);
}

TEST_F(StdWindowTest, StateReportsFocusAndSetStatePushes) {
  HWND check = Make(WC_BUTTON, "选项", BS_AUTOCHECKBOX | WS_TABSTOP, 10, 10, 100, 20);
  SendMessage(check, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(SendMessage(check, BM_GETSTATE, 0, 0), static_cast<LRESULT>(BST_CHECKED));
  SetFocus(check);
  EXPECT_EQ(SendMessage(check, BM_GETSTATE, 0, 0), static_cast<LRESULT>(BST_CHECKED | BST_FOCUS));
  SendMessage(check, BM_SETSTATE, TRUE, 0);
  EXPECT_EQ(SendMessage(check, BM_GETSTATE, 0, 0), static_cast<LRESULT>(BST_CHECKED | BST_FOCUS | BST_PUSHED));
  SetFocus(parent_);
  EXPECT_EQ(SendMessage(check, BM_GETSTATE, 0, 0), static_cast<LRESULT>(BST_CHECKED));
}

TEST_F(StdWindowTest, AutoRadioButtonsAreExclusiveInTheirGroupAndTabStopsWhenChecked) {
  HWND a = Make(WC_BUTTON, "日线", BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 80, 20, 1);
  HWND b = Make(WC_BUTTON, "周线", BS_AUTORADIOBUTTON, 10, 30, 80, 20, 2);
  HWND c = Make(WC_BUTTON, "月线", BS_AUTORADIOBUTTON, 10, 50, 80, 20, 3);
  HWND other = Make(WC_BUTTON, "另一组", BS_AUTORADIOBUTTON | WS_GROUP, 10, 80, 80, 20, 4);
  Click(other, 5, 10);
  Click(a, 5, 10);
  Click(c, 5, 10);
  EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessage(other, BM_GETCHECK, 0, 0), BST_CHECKED);  // another group
  EXPECT_FALSE(Style(a) & WS_TABSTOP);
  EXPECT_TRUE(Style(c) & WS_TABSTOP);
  EXPECT_EQ(SendMessage(c, WM_GETDLGCODE, 0, 0) & 0x40, 0x40);  // DLGC_RADIOBUTTON
}

TEST_F(StdWindowTest, GroupBoxLetsTheMouseThroughAndColoursComeFromTheParent) {
  HWND g = Make(WC_BUTTON, "周期", BS_GROUPBOX, 10, 10, 150, 80);
  EXPECT_EQ(SendMessage(g, WM_NCHITTEST, 0, MAKELPARAM(At(g, 20, 20).x, At(g, 20, 20).y)), HTTRANSPARENT);
  // The check box stands on the colour of the parent's WM_CTLCOLORSTATIC brush.
  HWND check = Make(WC_BUTTON, "选项", BS_AUTOCHECKBOX, 200, 10, 100, 20);
  EXPECT_EQ(platform::WindowSurface(check)->Pixel(90, 2), platform::PixelFromColor(GetSysColor(COLOR_BTNFACE)));
  const auto texts = platform::DrawnTexts(parent_);
  const platform::DrawnText *caption = platform::FindDrawnText(texts, "选项");
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->color, GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_GE(caption->rect.left, 200 + 13);  // right of the square
}

}  // namespace
