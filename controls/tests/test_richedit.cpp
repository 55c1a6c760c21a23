// TXPRichEdit: the flat frame while its border is single, none at all without a border; the
// stock rich edit's text and formatting kept.
#include "controls/TXPRichEdit.h"
#include "controls/tests/ControlsTestSupport.h"

namespace {

using ctltest::At;
using ctltest::ControlsTest;
using ctltest::ExpectFramed;
using XPRichEdit = ControlsTest;

TEST_F(XPRichEdit, FramedWithASingleBorderAndBareWithout) {
  auto *framed = Put<TXPRichEdit>(10, 10, 200, 80);
  auto *bare = Put<TXPRichEdit>(10, 100, 200, 80);
  bare->SetBorderStyle(ebsNone);
  framed->Lines()->Add("风险提示: 期货交易有风险");
  bare->Lines()->Add("无边框");
  Show();
  ExpectFramed(Whole(framed), "single border");
  EXPECT_NE(GetWindowLong(framed->Handle(), GWL_EXSTYLE) & WS_EX_STATICEDGE, 0);
  const platform::Surface s = Whole(bare);
  EXPECT_EQ(GetWindowLong(bare->Handle(), GWL_EXSTYLE) & (WS_EX_STATICEDGE | WS_EX_CLIENTEDGE), 0);
  int frame = 0;
  for (int x = 0; x < s.width; ++x) frame += (At(s, x, 0) == flatlook::kFrame) + (At(s, x, s.height - 1) == flatlook::kFrame);
  for (int y = 0; y < s.height; ++y) frame += (At(s, 0, y) == flatlook::kFrame) + (At(s, s.width - 1, y) == flatlook::kFrame);
  EXPECT_EQ(frame, 0);
  EXPECT_TRUE(driver_.FindText(framed, "风险提示: 期货交易有风险").has_value());
  EXPECT_TRUE(driver_.FindText(bare, "无边框").has_value());
  // The border style set again remakes the window: the frame follows.
  bare->SetBorderStyle(ebsSingle);
  driver_.Pump();
  ExpectFramed(Whole(bare), "single again");
}

}  // namespace
