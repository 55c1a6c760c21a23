// The flat frame of the framed controls: the window keeps a one-pixel static edge and shows
// exactly one line of 0xB99D7F on all four sides, after being made, moved, resized and
// uncovered, on a form of any colour; the edits keep their stock behaviour.
#include "controls/TXPDateTimePicker.h"
#include "controls/TXPEdit.h"
#include "controls/TXPMemo.h"
#include "controls/TXPPriceEdit.h"
#include "controls/tests/ControlsTestSupport.h"

namespace {

using ctltest::At;
using ctltest::ControlsTest;
using ctltest::ExpectFramed;
using FlatFrame = ControlsTest;

TEST_F(FlatFrame, StylesTradeTheSunkenBorderForAStaticEdge) {
  auto *edit = Put<TXPEdit>(10, 10, 120, 21);
  Show();
  const DWORD style = static_cast<DWORD>(GetWindowLong(edit->Handle(), GWL_STYLE));
  const DWORD ex = static_cast<DWORD>(GetWindowLong(edit->Handle(), GWL_EXSTYLE));
  EXPECT_EQ(style & WS_BORDER, 0u);
  EXPECT_EQ(ex & (WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME), 0u);
  EXPECT_NE(ex & WS_EX_STATICEDGE, 0u);
  RECT client;
  GetClientRect(edit->Handle(), &client);
  EXPECT_EQ(client.right, 118);  // one pixel of edge on each side
  EXPECT_EQ(client.bottom, 19);
}

TEST_F(FlatFrame, OneLineOfFrameColourAfterMoveResizeAndUncover) {
  panel_->SetColor(clBtnFace);
  auto *edit = Put<TXPEdit>(10, 10, 120, 21);
  auto *memo = Put<TXPMemo>(10, 50, 160, 60);
  auto *price = Put<TXPPriceEdit>(200, 10, 80, 21);
  auto *picker = Put<TXPDateTimePicker>(200, 50, 100, 21);
  edit->SetText("IF2406");
  memo->Lines()->Add("第一行");
  Show();
  for (TWinControl *c : std::initializer_list<TWinControl *>{edit, memo, price, picker})
    ExpectFramed(Whole(c), c->ClassName().c_str());

  edit->SetBounds(20, 120, 120, 21);  // moved
  driver_.Pump();
  ExpectFramed(Whole(edit), "moved");
  edit->SetBounds(20, 120, 150, 25);  // resized
  driver_.Pump();
  ExpectFramed(Whole(edit), "resized");
  EXPECT_EQ(At(Whole(edit), 149, 24), flatlook::kFrame);

  // Covered by a sibling panel that then goes away.
  auto *cover = Put<TPanel>(0, 100, 250, 60);
  cover->SetColor(clRed);
  driver_.Pump();
  delete cover;
  driver_.Pump();
  ExpectFramed(Whole(edit), "uncovered");

  // The stock edit still works: typing, the caret, the text.
  edit->SetFocus();
  edit->SelectAll();
  driver_.TypeText("rb2410");
  EXPECT_EQ(edit->Text(), "rb2410");
}

}  // namespace
