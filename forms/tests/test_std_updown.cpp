// "msctls_updown32": the range and its messages, stepping with UDN_DELTAPOS asked first,
// wrapping, the buddy's number (with and without thousands separators, read back when the
// user typed one), the buddy's arrow keys, aligning beside the buddy and the repeat.
#include "forms/tests/StdTestSupport.h"

namespace {

using stdtest::ChangeDelta;
using stdtest::Codes;
using stdtest::Notices;
using stdtest::NoticesOf;
using stdtest::RefuseDelta;
using stdtest::StdWindowTest;

class UpDownTest : public StdWindowTest {
 protected:
  HWND MakeUpDown(DWORD style, int lower, int upper, int pos) {
    HWND ud = Make(UPDOWN_CLASS, "", style, 200, 10, 16, 24, 200);
    SendMessage(ud, UDM_SETRANGE32, static_cast<WPARAM>(lower), upper);
    SendMessage(ud, UDM_SETPOS32, 0, pos);
    Notices().clear();
    return ud;
  }
  static void Up(HWND ud) { Click(ud, 8, 3); }
  static void Down(HWND ud) { Click(ud, 8, 20); }
  static int Pos(HWND ud) { return static_cast<int>(SendMessage(ud, UDM_GETPOS32, 0, 0)); }
};

TEST_F(UpDownTest, RangeMessagesAndTheDefaultRange) {
  HWND ud = Make(UPDOWN_CLASS, "", 0, 200, 10, 16, 24);
  int lo = 0, hi = 0;
  SendMessage(ud, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  EXPECT_EQ(lo, 100);  // a new up-down counts from 100 down to 0
  EXPECT_EQ(hi, 0);
  SendMessage(ud, UDM_SETRANGE, 0, MAKELPARAM(50, static_cast<WORD>(-5)));  // upper 50, lower -5
  EXPECT_EQ(SendMessage(ud, UDM_GETRANGE, 0, 0), static_cast<LRESULT>(MAKELONG(50, static_cast<WORD>(-5))));
  SendMessage(ud, UDM_SETPOS32, 0, 70);
  EXPECT_EQ(SendMessage(ud, UDM_GETPOS32, 0, 0), 50);  // kept in the range
  EXPECT_EQ(SendMessage(ud, UDM_SETPOS, 0, MAKELPARAM(static_cast<WORD>(-3), 0)), 50);
  EXPECT_EQ(LOWORD(SendMessage(ud, UDM_GETPOS, 0, 0)), static_cast<WORD>(-3));
  // A reversed range: the up arrow goes towards the upper end, here downwards.
  SendMessage(ud, UDM_SETRANGE32, 10, 0);
  SendMessage(ud, UDM_SETPOS32, 0, 5);
  Up(ud);
  EXPECT_EQ(Pos(ud), 4);
}

TEST_F(UpDownTest, StepsAskTheParentFirstAndWrapWhenAsked) {
  struct Case {
    DWORD style;
    int pos;
    bool up;
    int want;
  } cases[] = {
      {0, 5, true, 6},        {0, 10, true, 10},      {0, 0, false, 0},
      {UDS_WRAP, 10, true, 0}, {UDS_WRAP, 0, false, 10}, {UDS_WRAP, 5, false, 4},
  };
  for (const Case &c : cases) {
    HWND ud = MakeUpDown(c.style, 0, 10, c.pos);
    c.up ? Up(ud) : Down(ud);
    EXPECT_EQ(Pos(ud), c.want) << c.style << " " << c.pos << " " << c.up;
    const auto asked = NoticesOf(WM_NOTIFY, ud);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].code, static_cast<int>(UDN_DELTAPOS));
    EXPECT_EQ(asked[0].value, c.up ? 1 : -1);
    // Told with its new position when it moved; SB_ENDSCROLL when let go.
    const std::vector<int> want = c.want != c.pos ? std::vector<int>{SB_THUMBPOSITION, SB_ENDSCROLL}
                                                  : std::vector<int>{SB_ENDSCROLL};
    EXPECT_EQ(Codes(WM_VSCROLL, ud), want);
    DestroyWindow(ud);
  }
  // The parent refuses, or changes the step.
  HWND ud = MakeUpDown(0, 0, 100, 50);
  RefuseDelta() = 1;
  Up(ud);
  EXPECT_EQ(Pos(ud), 50);
  RefuseDelta() = 0;
  ChangeDelta() = 7;
  Up(ud);
  EXPECT_EQ(Pos(ud), 57);
}

TEST_F(UpDownTest, BuddyShowsTheNumberAndIsReadBack) {
  HWND edit = Make(WC_EDIT, "", ES_AUTOHSCROLL, 10, 10, 100, 21, 1, WS_EX_CLIENTEDGE);
  HWND ud = MakeUpDown(UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, -5000, 5000, 0);
  SendMessage(ud, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
  EXPECT_EQ(SendMessage(ud, UDM_GETBUDDY, 0, 0), reinterpret_cast<LRESULT>(edit));
  // Beside the buddy, which gave up the room.
  RECT e, u;
  GetWindowRect(edit, &e);
  GetWindowRect(ud, &u);
  EXPECT_EQ(e.right - e.left, 84);
  EXPECT_EQ(u.left, e.right);
  EXPECT_EQ(u.top, e.top);
  EXPECT_EQ(u.bottom - u.top, 21);

  SendMessage(ud, UDM_SETPOS32, 0, 1234);
  EXPECT_EQ(Text(edit), "1,234");
  SendMessage(ud, UDM_SETPOS32, 0, -1234);
  EXPECT_EQ(Text(edit), "-1,234");
  SetWindowLongPtr(ud, GWL_STYLE, static_cast<LONG_PTR>(Style(ud) | UDS_NOTHOUSANDS));
  SendMessage(ud, UDM_SETPOS32, 0, 4321);
  EXPECT_EQ(Text(edit), "4321");

  // What the user typed counts: GETPOS reads it, a step goes on from it.
  SetWindowText(edit, "2,000");
  EXPECT_EQ(SendMessage(ud, UDM_GETPOS, 0, 0), static_cast<LRESULT>(MAKELONG(2000, 0)));
  SetWindowText(edit, "abc");
  EXPECT_NE(HIWORD(SendMessage(ud, UDM_GETPOS, 0, 0)), 0);  // not a number: an error, the old position
  BOOL failed = FALSE;
  EXPECT_EQ(SendMessage(ud, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)), 2000);
  EXPECT_TRUE(failed);
  SetWindowText(edit, "99");
  Up(ud);
  EXPECT_EQ(Text(edit), "100");

  // The buddy's arrow keys step it.
  SetFocus(edit);
  Key(VK_UP);
  Key(VK_UP);
  Key(VK_DOWN);
  EXPECT_EQ(Text(edit), "101");
  EXPECT_EQ(Codes(WM_VSCROLL, ud).back(), SB_ENDSCROLL);
  // Left and right still move the edit's caret.
  Key(VK_LEFT);
  DWORD a = 0, b = 0;
  SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_LT(a, 3u);

  // Gone, the up-down gives the buddy its own procedure back.
  DestroyWindow(ud);
  Key(VK_UP);
  EXPECT_EQ(Text(edit), "101");
}

TEST_F(UpDownTest, HeldButtonRepeatsFasterAsTheAccelerationsSay) {
  HWND ud = MakeUpDown(0, 0, 1000, 0);
  UDACCEL accel[] = {{0, 1}, {1, 10}};
  EXPECT_TRUE(SendMessage(ud, UDM_SETACCEL, 2, reinterpret_cast<LPARAM>(accel)));
  Mouse(WM_LBUTTONDOWN, ud, 8, 3);
  EXPECT_EQ(Pos(ud), 1);
  Advance(500);  // the first repeat
  EXPECT_EQ(Pos(ud), 2);
  for (int i = 0; i < 4; ++i) Advance(100);
  EXPECT_EQ(Pos(ud), 6);
  Advance(100);  // a second and more: steps of ten
  EXPECT_EQ(Pos(ud), 16);
  Mouse(WM_LBUTTONUP, ud, 8, 3);
  Advance(1000);
  EXPECT_EQ(Pos(ud), 16);
}

TEST_F(UpDownTest, HorizontalStepsByItsRightAndLeftHalves) {
  HWND ud = Make(UPDOWN_CLASS, "", UDS_HORZ, 200, 10, 32, 16, 200);
  SendMessage(ud, UDM_SETRANGE32, 0, 10);
  SendMessage(ud, UDM_SETPOS32, 0, 5);
  Notices().clear();
  Click(ud, 28, 8);
  Click(ud, 28, 8);
  Click(ud, 3, 8);
  EXPECT_EQ(Pos(ud), 6);
  EXPECT_FALSE(Codes(WM_HSCROLL, ud).empty());
  EXPECT_TRUE(Codes(WM_VSCROLL, ud).empty());
}

}  // namespace
