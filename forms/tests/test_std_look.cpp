// The standard classes side by side in one window, with Chinese captions: every caption is
// drawn where it belongs (found by the record of drawn texts) in the classic colours, and
// the window is saved as a PNG to be looked at.
#include "forms/tests/StdTestSupport.h"
#include "platform/Gbk.h"

namespace {

using stdtest::StdWindowTest;

TEST_F(StdWindowTest, EachStandardClassDrawsItsCaptionInTheClassicLook) {
  HWND ok = Make(WC_BUTTON, "确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 10, 75, 25, 1);
  HWND cancel = Make(WC_BUTTON, "取消(&C)", BS_PUSHBUTTON | WS_TABSTOP, 95, 10, 75, 25, 2);
  HWND check = Make(WC_BUTTON, "显示网格", BS_AUTOCHECKBOX | WS_TABSTOP, 10, 45, 120, 20, 3);
  // A group box goes first: later siblings stand above it.
  HWND group = Make(WC_BUTTON, "周期", BS_GROUPBOX, 10, 75, 160, 75, 6);
  HWND radio1 = Make(WC_BUTTON, "日线", BS_AUTORADIOBUTTON | WS_GROUP, 20, 95, 80, 20, 4);
  HWND radio2 = Make(WC_BUTTON, "周线", BS_AUTORADIOBUTTON, 20, 120, 80, 20, 5);
  HWND label = Make(WC_STATIC, "合约代码:", SS_LEFT, 190, 14, 70, 16, 7);
  HWND edit = Make(WC_EDIT, "IF2406", ES_AUTOHSCROLL | WS_TABSTOP, 260, 10, 120, 21, 8, WS_EX_CLIENTEDGE);
  HWND qty = Make(WC_EDIT, "10", ES_NUMBER | WS_TABSTOP, 260, 40, 80, 21, 9, WS_EX_CLIENTEDGE);
  HWND spin = Make(UPDOWN_CLASS, "", UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS, 0, 0, 16, 21, 10);
  SendMessage(spin, UDM_SETRANGE32, 0, 1000);
  SendMessage(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(qty), 0);
  SendMessage(spin, UDM_SETPOS32, 0, 1200);  // held at the top of the range
  HWND memo = Make(WC_EDIT, "第一行\r\n第二行 second line", ES_MULTILINE | WS_VSCROLL, 190, 75, 190, 75, 11,
                   WS_EX_CLIENTEDGE);
  HWND bar = Make(WC_SCROLLBAR, "", SBS_HORZ, 10, 165, 370, 17, 12);
  SCROLLINFO si{sizeof(si), SIF_ALL, 0, 99, 10, 30, 0};
  SetScrollInfo(bar, SB_CTL, &si, TRUE);
  HWND centred = Make(WC_STATIC, "居中的说明文字", SS_CENTER | SS_SUNKEN, 10, 195, 370, 20, 13);
  HWND disabled = Make(WC_BUTTON, "不可用", BS_PUSHBUTTON | WS_DISABLED, 10, 225, 75, 25, 14);
  SendMessage(radio1, BM_SETCHECK, BST_CHECKED, 0);
  SendMessage(check, BM_SETCHECK, BST_CHECKED, 0);
  SetFocus(edit);
  SendMessage(edit, EM_SETSEL, 0, 2);
  platform::PumpUntilIdle();

  ASSERT_TRUE(platform::SaveWindowPng(parent_, "std_windows.png"));

  const auto texts = platform::DrawnTexts(parent_);
  struct Want {
    HWND control;
    const char *text;
  } wants[] = {{ok, "确定"},       {cancel, "取消(C)"},  {check, "显示网格"},       {radio1, "日线"},
               {radio2, "周线"},   {group, "周期"},      {label, "合约代码:"},      {edit, "IF2406"},
               {qty, "1,000"},     {memo, "第一行"},     {centred, "居中的说明文字"}, {disabled, "不可用"}};
  for (const Want &w : wants) {
    const platform::DrawnText *t = platform::FindDrawnText(texts, w.text);
    ASSERT_NE(t, nullptr) << platform::GbkToUtf8(w.text);
    EXPECT_EQ(t->window, w.control) << platform::GbkToUtf8(w.text);
    // In the parent's coordinates, inside the control.
    RECT r;
    GetWindowRect(w.control, &r);
    MapWindowPoints(nullptr, parent_, reinterpret_cast<POINT *>(&r), 2);
    EXPECT_GE(t->visible.left, r.left) << platform::GbkToUtf8(w.text);
    EXPECT_LE(t->visible.right, r.right) << platform::GbkToUtf8(w.text);
    EXPECT_GE(t->visible.top, r.top) << platform::GbkToUtf8(w.text);
    EXPECT_LE(t->visible.bottom, r.bottom) << platform::GbkToUtf8(w.text);
    EXPECT_STREQ(t->face.c_str(), "宋体");
    EXPECT_EQ(t->height, -12);
  }
  EXPECT_EQ(platform::FindDrawnText(texts, "不可用")->color, GetSysColor(COLOR_GRAYTEXT));
  EXPECT_EQ(platform::FindDrawnText(texts, "确定")->color, GetSysColor(COLOR_BTNTEXT));
  // The selected part of the focused edit stands out in the highlight colours.
  const platform::DrawnText *sel = platform::FindDrawnText(texts, "IF");
  ASSERT_NE(sel, nullptr);
  EXPECT_EQ(sel->color, GetSysColor(COLOR_HIGHLIGHTTEXT));
  const auto editTexts = platform::DrawnTexts(edit, false);
  const platform::DrawnText *own = platform::FindDrawnText(editTexts, "IF");
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(platform::WindowSurface(edit)->Pixel(own->rect.left, own->rect.top),
            platform::PixelFromColor(GetSysColor(COLOR_HIGHLIGHT)));
  // The push button's face and its default frame.
  const platform::Surface *b = platform::WindowSurface(ok);
  EXPECT_EQ(b->Pixel(0, 0), 0x000000u);                                     // the default frame
  EXPECT_EQ(b->Pixel(37, 3), platform::PixelFromColor(GetSysColor(COLOR_3DFACE)));  // the face
}

}  // namespace
