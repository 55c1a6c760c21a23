// TXPCheckBox and TXPRadioButton: the mark's place (an arithmetic shift for short boxes),
// the tick, the disabled frame and tick, the hot face, the caption only when there is room
// for it, the radio disc leaving its square's corners, the antialiased outline's blending,
// and the check box's focus events.
#include "controls/CheckMarks.h"
#include "controls/TXPCheckBox.h"
#include "controls/TXPRadioButton.h"
#include "controls/tests/ControlsTestSupport.h"

namespace {

using ctltest::ControlsTest;
using XPCheckBox = ControlsTest;

// The tick's pixels as listed: (x, row below a = (H - 13) >> 1).
const POINT kTick[] = {{10, 3}, {9, 4}, {10, 4}, {4, 5}, {8, 5}, {9, 5}, {10, 5}, {4, 6}, {5, 6}, {7, 6}, {8, 6},
                       {9, 6},  {4, 7}, {5, 7},  {6, 7}, {7, 7}, {8, 7}, {5, 8},  {6, 8}, {7, 8}, {6, 9}};

TEST_F(XPCheckBox, TheMarkStartsAtAnArithmeticHalfOfTheSpareHeight) {
  auto *tall = Put<TXPCheckBox>(10, 10, 100, 13);
  auto *low = Put<TXPCheckBox>(10, 40, 100, 11);
  tall->SetCaption("止损");
  low->SetCaption("止盈");
  Show();
  // H = 13: the ring from row 0; the first inner pixel is the gradient's first colour.
  EXPECT_EQ(Client(tall, 1, 0), flatlook::kMarkBorder);
  EXPECT_EQ(Client(tall, 13, 12), flatlook::kMarkBorder);
  EXPECT_EQ(Client(tall, 2, 1), 0xD7DCDCu);
  EXPECT_EQ(Client(tall, 12, 11), 0xFFFFFFu);  // d = 20
  EXPECT_EQ(Client(tall, 0, 0), 0xFFFFFFu);    // left of the mark: the panel
  EXPECT_EQ(Client(tall, 7, 7), 0xF1F3F3u);    // image (6, 7): d = 11
  // H = 11: (11 - 13) >> 1 is -1, so the ring's top row is cut off.
  EXPECT_EQ(Client(low, 1, 0), flatlook::kMarkBorder);  // image row 1, column 0
  EXPECT_EQ(Client(low, 2, 0), 0xD7DCDCu);              // image (1, 1)
  EXPECT_EQ(Client(low, 1, 10), flatlook::kMarkBorder);  // image (0, 11); row 12 is cut off
  EXPECT_EQ(Client(low, 2, 10), 0xEFF1F1u);              // image (1, 11): d = 10
}

TEST_F(XPCheckBox, TheTickAndTheDisabledLook) {
  auto *on = Put<TXPCheckBox>(10, 10, 100, 17);
  auto *off = Put<TXPCheckBox>(10, 40, 100, 17);
  on->SetChecked(true);
  off->SetChecked(true);
  off->SetEnabled(false);
  Show();
  const int a = (17 - 13) >> 1;
  for (const POINT &p : kTick) {
    EXPECT_EQ(Client(on, p.x, a + p.y), 0x21A121u) << p.x << "," << p.y;
    EXPECT_EQ(Client(off, p.x, a + p.y), flatlook::kDisabledMark) << p.x << "," << p.y;
  }
  // Exactly those pixels inside the mark.
  int ticks = 0;
  for (int y = 0; y < 13; ++y)
    for (int x = 1; x < 14; ++x) ticks += Client(on, x, a + y) == 0x21A121u;
  EXPECT_EQ(ticks, static_cast<int>(std::size(kTick)));
  // Disabled: a grey frame, the inside left as the background.
  EXPECT_EQ(Client(off, 1, a), flatlook::kDisabledMark);
  EXPECT_EQ(Client(off, 13, a + 12), flatlook::kDisabledMark);
  EXPECT_EQ(Client(off, 3, a + 3), 0xFFFFFFu);
  // Unchecked again: no tick.
  on->SetChecked(false);
  driver_.Pump();
  EXPECT_EQ(Client(on, 10, a + 3), 0xEFF1F1u);  // image (9, 3): d = 10
}

TEST_F(XPCheckBox, HotAndPressedFacesAndTheCaption) {
  auto *box = Put<TXPCheckBox>(10, 10, 100, 17);
  box->SetCaption("全部平仓");
  int clicks = 0;
  box->OnClick = [&](TObject *) { ++clicks; };
  Show();
  const int a = 2;
  MoveTo(box, 50, 8);
  EXPECT_EQ(Client(box, 1 + 6, a + 6), 0xE3E7E7u);  // the hot centre
  EXPECT_EQ(Client(box, 1 + 1, a + 1), 0xCFF0FFu);
  driver_.MouseDown(box, POINT{50, 8});
  EXPECT_EQ(Client(box, 1 + 1, a + 1), 0xA7B0B0u);
  driver_.MouseUp(box, POINT{50, 8});
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(clicks, 1);
  MoveAway();
  EXPECT_EQ(Client(box, 1 + 1, a + 1), 0xD7DCDCu);
  const auto text = driver_.FindText(box, "全部平仓");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->rect.left, 19);
}

TEST_F(XPCheckBox, NoCaptionOrFocusMarkWhenSeventeenPixelsWideOrLess) {
  auto *narrow = Put<TXPCheckBox>(10, 10, 17, 17);
  narrow->SetCaption("窄");
  int enters = 0;
  narrow->OnEnter = [&](TObject *) { ++enters; };
  Show();
  narrow->SetFocus();
  driver_.Pump();
  EXPECT_FALSE(driver_.FindText(narrow, "窄").has_value());
  EXPECT_EQ(enters, 1);  // the library's only: no focus mark, no second OnEnter
  EXPECT_EQ(Client(narrow, 1, 2), flatlook::kMarkBorder);  // the mark is drawn
  EXPECT_EQ(Client(narrow, 16, 8), 0xFFFFFFu);
}

TEST_F(XPCheckBox, TheFocusRectangleRaisesOnEnterAndOnExit) {
  auto *other = Put<TXPCheckBox>(10, 40, 100, 17);  // first in tab order: focused at first
  auto *box = Put<TXPCheckBox>(10, 10, 100, 17);
  box->SetCaption("确认下单");
  int enters = 0, exits = 0;
  box->OnEnter = [&](TObject *) { ++enters; };
  box->OnExit = [&](TObject *) { ++exits; };
  Show();
  other->SetFocus();
  driver_.Pump();
  box->SetFocus();
  driver_.Pump();
  EXPECT_EQ(enters, 2);
  other->SetFocus();
  driver_.Pump();
  EXPECT_EQ(exits, 2);
}

using XPRadioButton = ControlsTest;

TEST_F(XPRadioButton, TheDiscLeavesItsCornersAndShowsTheDot) {
  auto *r = Put<TXPRadioButton>(10, 10, 100, 13);
  auto *dis = Put<TXPRadioButton>(10, 40, 100, 13, panel_);
  r->SetCaption("限价");
  r->SetChecked(true);
  Show();
  // The corners of the 13 x 13 square at (1, 0) keep the panel's white.
  for (POINT p : {POINT{1, 0}, POINT{13, 0}, POINT{1, 12}, POINT{13, 12}, POINT{2, 0}, POINT{1, 1}})
    EXPECT_EQ(Client(r, p.x, p.y), 0xFFFFFFu) << p.x << "," << p.y;
  // The outline's points are exact; the disc's edge pixels blend it in.
  EXPECT_EQ(Client(r, 13, 6), flatlook::kMarkBorder);  // (cx + r, cy)
  EXPECT_EQ(Client(r, 7, 0), flatlook::kMarkBorder);   // (cx, cy - r)
  EXPECT_EQ(Client(r, 1 + 5, 1), 0xC1B7A7u);           // disc edge (5, 1)
  EXPECT_EQ(Client(r, 1 + 2, 4), 0xDBE0E0u);           // disc (2, 4): the check box's colour, d = 4
  // The enabled dot, 5 x 5 at (5, (H - 5) >> 1) without its corners.
  EXPECT_EQ(Client(r, 5 + 2, 4 + 2), 0x35B938u);
  EXPECT_EQ(Client(r, 5 + 1, 4 + 0), 0xA6DCA9u);
  EXPECT_EQ(Client(r, 5, 4), 0xE2E5E5u);  // the dot's corner: the disc (4, 4) shows
  // A disabled radio button: grey outline only (no disc), then the grey dot when checked.
  dis->SetEnabled(false);
  dis->SetChecked(true);
  driver_.Pump();
  EXPECT_EQ(Client(dis, 7, 0), flatlook::kDisabledMark);  // (cx, cy - r) of the outline
  EXPECT_EQ(Client(dis, 4, 6), 0xFFFFFFu);               // inside the outline, no disc
  EXPECT_EQ(Client(dis, 5 + 2, 4 + 2), 0xB5BFC0u);
}

TEST_F(XPRadioButton, HotDiscGivenValues) {
  auto *r = Put<TXPRadioButton>(10, 10, 100, 13);
  Show();
  MoveTo(r, 60, 6);
  EXPECT_EQ(Client(r, 1 + 5, 2), 0x8CD9FDu);
  EXPECT_EQ(Client(r, 1 + 6, 1), 0x8CD4F4u);
  EXPECT_EQ(Client(r, 1 + 5, 3), 0xB3E3F7u);
  EXPECT_EQ(Client(r, 1 + 6, 3), 0xD7EDF2u);
  EXPECT_EQ(Client(r, 1 + 4, 4), 0xDAEEF2u);
  EXPECT_EQ(Client(r, 1 + 6, 6), 0xDFEFF1u);
}

// The smooth line on white, by the accumulator and luminance rule: a steep line (1, 3) steps
// the error by 65536 / 3; the line is darker than white, so the main pixel takes w / 255 of
// the background and the second one (255 - w) / 255.
TEST(SmoothLine, BlendsPixelPairsByTheHighByteOfTheAccumulator) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 8, 8);
  HGDIOBJ old = SelectObject(dc, bmp);
  const RECT all{0, 0, 8, 8};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const COLORREF c = 0x80511C;  // r 28, g 81, b 128
  checkmarks::DrawSmoothLine(dc, 1, 4, 0, 1, c);  // drawn from the upper end
  EXPECT_EQ(GetPixel(dc, 0, 1), c);
  EXPECT_EQ(GetPixel(dc, 1, 4), c);
  EXPECT_EQ(GetPixel(dc, 0, 2), RGB(103, 139, 170));  // w = 85
  EXPECT_EQ(GetPixel(dc, 1, 2), RGB(179, 197, 212));  // 255 - w
  EXPECT_EQ(GetPixel(dc, 0, 3), RGB(179, 197, 212));  // w = 170
  EXPECT_EQ(GetPixel(dc, 1, 3), RGB(103, 139, 170));
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 255, 255));
  // Straight and diagonal lines are plain pixels.
  checkmarks::DrawSmoothLine(dc, 3, 0, 6, 0, c);
  checkmarks::DrawSmoothLine(dc, 3, 3, 5, 5, c);
  for (POINT p : {POINT{3, 0}, POINT{4, 0}, POINT{6, 0}, POINT{4, 4}, POINT{5, 5}}) EXPECT_EQ(GetPixel(dc, p.x, p.y), c);
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

}  // namespace
