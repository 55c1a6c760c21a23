// TXPComboBox: on version 5.1 the flat frame and the flat drop button drawn over the stock
// paint (normal, hot and pressed colours, the line on its left, the chevron), the combo box's
// own Color over the sunken edge of its edit part; on 5.0 the stock combo box.
#include "controls/TXPComboBox.h"
#include "controls/tests/ControlsTestSupport.h"
#include "platform/ListControls.h"
#include "platform/OsVersion.h"

namespace {

using ctltest::ControlsTest;
using ctltest::ExpectFramed;

class XPComboBox : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    TXPComboBox::ForgetWindowsVersion();
  }
  void TearDown() override {
    platform::ResetReportedOsVersion();
    TXPComboBox::ForgetWindowsVersion();
    ControlsTest::TearDown();
  }
  TXPComboBox *Make() {
    auto *c = Put<TXPComboBox>(10, 10, 140, 22);
    for (const char *s : {"IF2406", "IF2407", "IF2409"}) c->Items()->Add(s);
    c->SetItemIndex(0);
    return c;
  }
  static RECT Button(TXPComboBox *c) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    SendMessage(c->Handle(), CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return info.rcButton;
  }
};

TEST_F(XPComboBox, FlatFrameButtonAndItsOwnColourAlongTheEdit) {
  panel_->SetColor(clBtnFace);
  auto *c = Make();
  Show();
  EXPECT_EQ(TXPComboBox::WindowsVersion(), 50001u);
  ExpectFramed(Whole(c), "combo box");
  const RECT b = Button(c);
  const int l = b.left, t = b.top - 2;
  EXPECT_EQ(Client(c, l + 2, t), flatlook::kSpinNormal);  // the button reaches up to T - 2
  EXPECT_EQ(Client(c, l + 2, b.bottom - 1), flatlook::kSpinNormal);
  EXPECT_EQ(Client(c, l, t + 5), flatlook::kFrame);
  // The 9 x 6 chevron with its hollow middle.
  const int x = l + ((b.right - l - 1) >> 1), y = t + ((b.bottom - t) >> 1);
  EXPECT_EQ(Client(c, x - 3, y - 2), flatlook::kArrow);
  EXPECT_EQ(Client(c, x - 4, y - 1), flatlook::kArrow);
  EXPECT_EQ(Client(c, x, y - 1), flatlook::kSpinNormal);
  EXPECT_EQ(Client(c, x, y + 3), flatlook::kArrow);
  // The combo box's own Color (not the panel's) over the top and left two pixels.
  const COLORREF own = ColorToRGB(c->Color());
  ASSERT_NE(own, ColorToRGB(clBtnFace));
  for (POINT p : {POINT{0, 10}, POINT{1, 10}, POINT{20, 0}, POINT{20, 1}, POINT{0, 0}, POINT{l - 1, 1}})
    EXPECT_EQ(Client(c, p.x, p.y), own) << p.x << "," << p.y;
}

TEST_F(XPComboBox, PressedHotAndNormalColours) {
  auto *c = Make();
  Show();
  const RECT b = Button(c);
  const POINT on{(b.left + b.right) / 2, b.top + 2};
  MoveTo(c, on.x, on.y);
  EXPECT_EQ(c->ButtonState(), 2);
  EXPECT_EQ(Client(c, b.left + 2, b.top), flatlook::kSpinHot);
  driver_.MouseDown(c, on);  // drops the list, which repaints the box: pressed
  EXPECT_EQ(c->ButtonState(), 1);
  EXPECT_TRUE(c->DroppedDown());
  EXPECT_EQ(Client(c, b.left + 2, b.top), flatlook::kSpinPressed);
  driver_.PressKey("Esc");
  EXPECT_FALSE(c->DroppedDown());
  // The release inside: hot; one outside: normal.
  driver_.MouseUp(c, on);
  EXPECT_EQ(c->ButtonState(), 2);
  SendMessage(c->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(on.x, 200));
  EXPECT_EQ(c->ButtonState(), 0);
  MoveTo(c, on.x, on.y + 1);
  EXPECT_EQ(c->ButtonState(), 2);
  EXPECT_EQ(Client(c, b.left + 2, b.top), flatlook::kSpinHot);
  // Held with the mouse moving: pressed at once.
  SendMessage(c->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(on.x, on.y));
  EXPECT_EQ(Client(c, b.left + 2, b.top), flatlook::kSpinPressed);
  MoveTo(c, on.x, on.y);
  MoveAway();
  EXPECT_EQ(c->ButtonState(), 0);
  EXPECT_EQ(Client(c, b.left + 2, b.top), flatlook::kSpinNormal);
}

TEST_F(XPComboBox, OnVersion50ItIsTheStockComboBox) {
  platform::SetReportedOsVersion(5, 0);
  auto *c = Make();
  Show();
  EXPECT_EQ(TXPComboBox::WindowsVersion(), 50000u);
  const DWORD ex = static_cast<DWORD>(GetWindowLong(c->Handle(), GWL_EXSTYLE));
  EXPECT_EQ(ex & WS_EX_STATICEDGE, 0u);
  const RECT b = Button(c);
  MoveTo(c, (b.left + b.right) / 2, b.top + 2);
  EXPECT_EQ(c->ButtonState(), 0);
  for (int y = b.top; y < b.bottom; ++y) EXPECT_NE(Client(c, b.left + 2, y), flatlook::kSpinHot) << y;
  const platform::Surface whole = Whole(c);
  EXPECT_NE(ctltest::At(whole, 5, 0), flatlook::kFrame);
  // The stock box still drops its list and chooses.
  driver_.Click(c, POINT{(b.left + b.right) / 2, b.top + 2});
  EXPECT_TRUE(c->DroppedDown());
  driver_.PressKey("Down");
  driver_.PressKey("Enter");
  EXPECT_EQ(c->ItemIndex(), 1);
}

}  // namespace
