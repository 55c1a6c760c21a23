// TProgressBar: the range and the position kept within it, StepIt starting over past the
// end, the control's messages, and the classic painting: a sunken frame and highlight
// blocks up to the position's share of the bar.
#include "forms/TProgressBar.h"
#include "forms/tests/FormsTestSupport.h"

namespace {

using ProgressBarTest = FormsTest;

TEST_F(ProgressBarTest, RangePositionAndSteps) {
  TProgressBar bar(nullptr);
  EXPECT_EQ(bar.Min(), 0);
  EXPECT_EQ(bar.Max(), 100);
  EXPECT_EQ(bar.Step(), 10);
  bar.SetPosition(150);
  EXPECT_EQ(bar.Position(), 100);
  bar.SetPosition(-5);
  EXPECT_EQ(bar.Position(), 0);
  bar.SetRange(10, 40);
  EXPECT_EQ(bar.Position(), 10);
  struct Case {
    int from, step, to;
  };
  // Past either end the bar starts over from the other, as the common control does.
  const Case cases[] = {{10, 10, 20}, {35, 10, 15}, {40, 10, 20}, {12, -5, 37}, {20, 30, 20}, {20, 0, 20}};
  for (const auto &c : cases) {
    bar.SetPosition(c.from);
    bar.SetStep(c.step);
    bar.StepIt();
    EXPECT_EQ(bar.Position(), c.to) << c.from << " + " << c.step;
  }
  // A range of nothing.
  bar.SetRange(0, 0);
  bar.SetStep(10);
  bar.StepIt();
  EXPECT_EQ(bar.Position(), 0);
  EXPECT_EQ(bar.FilledWidth(), 0);
}

TEST_F(ProgressBarTest, TheControlsMessages) {
  TForm *form = NewForm<TForm>(Application);
  auto *bar = new TProgressBar(form);
  bar->SetParent(form);
  form->Show();
  driver_.Pump();
  HWND h = bar->Handle();
  EXPECT_EQ(SendMessage(h, PBM_SETRANGE32, 0, 1000), MAKELONG(0, 100));
  EXPECT_EQ(SendMessage(h, PBM_GETRANGE, TRUE, 0), 0);
  EXPECT_EQ(SendMessage(h, PBM_GETRANGE, FALSE, 0), 1000);
  EXPECT_EQ(SendMessage(h, PBM_SETPOS, 300, 0), 0);
  EXPECT_EQ(SendMessage(h, PBM_DELTAPOS, 50, 0), 300);
  EXPECT_EQ(SendMessage(h, PBM_SETSTEP, 100, 0), 10);
  EXPECT_EQ(SendMessage(h, PBM_STEPIT, 0, 0), 350);
  EXPECT_EQ(SendMessage(h, PBM_GETPOS, 0, 0), 450);
  EXPECT_EQ(bar->Position(), 450);
  SendMessage(h, PBM_SETRANGE, 0, MAKELONG(0, 20));
  EXPECT_EQ(bar->Max(), 20);
  EXPECT_EQ(bar->Position(), 20);
  delete form;
}

TEST_F(ProgressBarTest, PaintsBlocksUpToThePositionsShare) {
  TForm *form = NewForm<TForm>(Application);
  form->SetBounds(10, 10, 360, 120);
  auto *bar = new TProgressBar(form);
  bar->SetParent(form);
  bar->SetBounds(10, 20, 313, 16);
  bar->SetRange(0, 200);
  form->Show();
  bar->SetPosition(100);
  driver_.Pump();
  // The frame: shadow above and left, highlight below and right.
  EXPECT_EQ(driver_.PixelAt(bar, POINT{5, 0}), ColorToRGB(clBtnShadow));
  EXPECT_EQ(driver_.PixelAt(bar, POINT{0, 5}), ColorToRGB(clBtnShadow));
  EXPECT_EQ(driver_.PixelAt(bar, POINT{5, 15}), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(driver_.PixelAt(bar, POINT{312, 5}), ColorToRGB(clBtnHighlight));
  // Half the range: blocks of two thirds of the inner height, two pixels apart, up to the
  // middle; the rest is the face.
  const int filled = bar->FilledWidth();
  EXPECT_EQ(filled, (313 - 4) / 2);
  // Inside the frame and a pixel of space: blocks of 8 pixels (12 * 2 / 3), gaps of 2.
  for (int x : {2, 9, 12, 19, 22}) EXPECT_EQ(driver_.PixelAt(bar, POINT{x, 8}), ColorToRGB(clHighlight)) << x;
  for (int x : {1, 10, 11, 20, 21}) EXPECT_EQ(driver_.PixelAt(bar, POINT{x, 8}), ColorToRGB(clBtnFace)) << x;
  for (int y : {1, 14}) EXPECT_EQ(driver_.PixelAt(bar, POINT{5, y}), ColorToRGB(clBtnFace)) << y;
  EXPECT_EQ(driver_.PixelAt(bar, POINT{2 + filled + 10, 8}), ColorToRGB(clBtnFace));
  EXPECT_EQ(driver_.PixelAt(bar, POINT{250, 8}), ColorToRGB(clBtnFace));
  EXPECT_TRUE(driver_.SavePng(form, "progressbar_half.png"));
  delete form;
}

}  // namespace
