// TXPDateTimePicker: the framed box with its EDIT child (id 1001 at (2, 2), Width - 12 by
// Height - 4, the picker's font), the date character filter, keys forwarded to the child and
// the whole text selected when the box takes the focus.
#include "controls/TXPDateTimePicker.h"
#include "controls/tests/ControlsTestSupport.h"

namespace {

using ctltest::ControlsTest;
using DateTimePicker = ControlsTest;

TEST_F(DateTimePicker, AnEditChildInThePickersFont) {
  auto *d = Put<TXPDateTimePicker>(10, 10, 100, 21);
  d->Font()->SetName("Tahoma");
  d->Font()->SetStyle(fsBold);
  Show();
  HWND edit = d->EditWindow();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(GetDlgCtrlID(edit), TXPDateTimePicker::kEditId);
  EXPECT_EQ(GetParent(edit), d->Handle());
  RECT r;
  GetWindowRect(edit, &r);
  POINT origin{0, 0};
  ClientToScreen(d->Handle(), &origin);
  EXPECT_EQ(r.left - origin.x, 2);
  EXPECT_EQ(r.top - origin.y, 2);
  EXPECT_EQ(r.right - r.left, 100 - 12);
  EXPECT_EQ(r.bottom - r.top, 21 - 4);
  HFONT font = reinterpret_cast<HFONT>(SendMessage(edit, WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  LOGFONT lf{};
  GetObject(font, sizeof(lf), &lf);
  EXPECT_STREQ(lf.lfFaceName, "Tahoma");
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfHeight, d->Font()->Height());
  EXPECT_NE(GetWindowLong(d->Handle(), GWL_STYLE) & WS_TABSTOP, 0);
}

TEST_F(DateTimePicker, TypedDatesKeepDigitsAndTurnSeparatorsIntoDashes) {
  auto *d = Put<TXPDateTimePicker>(10, 10, 100, 21);
  Show();
  d->SetFocus();
  driver_.Pump();
  EXPECT_EQ(GetFocus(), d->EditWindow());
  driver_.TypeText("2024/5.6");
  EXPECT_EQ(d->EditText(), "2024-5-6");
  driver_.TypeText("x\\,-7 日");  // a letter, the separators, a blank, a Chinese character
  EXPECT_EQ(d->EditText(), "2024-5-6---7");
  driver_.TypeText("\x81\x5c" "8");  // a double-byte character whose second byte is "\"
  EXPECT_EQ(d->EditText(), "2024-5-6---78");
  driver_.TypeText("\b\b");
  EXPECT_EQ(d->EditText(), "2024-5-6---");
}

TEST_F(DateTimePicker, KeysGoToTheChildAndFocusSelectsItsText) {
  auto *other = Put<TEdit>(10, 40, 100, 21);
  auto *d = Put<TXPDateTimePicker>(10, 10, 100, 21);
  Show();
  HWND edit = d->EditWindow();
  SetWindowText(edit, "20240506");
  SendMessage(edit, EM_SETSEL, 8, 8);
  SendMessage(d->Handle(), WM_KEYDOWN, VK_HOME, 0);
  DWORD start = 0, end = 0;
  SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  other->SetFocus();
  driver_.Pump();
  d->SetFocus();
  driver_.Pump();
  SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 8u);
}

}  // namespace
