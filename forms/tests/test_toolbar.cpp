// Tool bars: buttons laid out in order and wrapped; check buttons and groups (Down,
// Grouped, AllowAllUp, OnClick after the change); the custom drawing stages of the bar and
// of each button with their states (selected, checked, hot) and DefaultDraw; hints.
#include <string>
#include <vector>

#include "forms/tests/FormsTestSupport.h"

namespace {

using ToolBars = FormsTest;

struct Bar {
  TForm *form = nullptr;
  TToolBar *bar = nullptr;
  TImageList *images = nullptr;
  std::vector<TToolButton *> buttons;
};

// Four pictures of 16 x 16 in plain colours with a white (transparent) border.
TImageList *Pictures(TComponent *owner) {
  auto *list = new TImageList(owner);
  TBitmap strip;
  strip.SetSize(64, 16);
  const TColor colours[] = {clRed, clGreen, clBlue, clOlive};
  TCanvas *c = strip.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(RECT{0, 0, 64, 16});
  for (int i = 0; i < 4; ++i) {
    c->Brush()->SetColor(colours[i]);
    c->FillRect(RECT{i * 16 + 2, 2, i * 16 + 14, 14});
  }
  list->AddMasked(&strip, clWhite);
  return list;
}

Bar MakeBar(std::initializer_list<TToolButtonStyle> styles, int width = 300) {
  Bar b;
  b.form = NewForm<TForm>(Application);
  b.form->SetBorderStyle(bsNone);
  b.form->SetBounds(40, 40, width, 120);
  b.bar = new TToolBar(b.form);
  b.bar->SetParent(b.form);
  b.images = Pictures(b.form);
  b.bar->SetImages(b.images);
  int i = 0;
  for (TToolButtonStyle s : styles) {
    auto *t = new TToolButton(b.form);
    t->SetParent(b.bar);
    t->SetStyle(s);
    t->SetImageIndex(i % 4);
    t->SetTag(i);
    b.buttons.push_back(t);
    ++i;
  }
  return b;
}

POINT Mid(TControl *c) { return POINT{c->Width() / 2, c->Height() / 2}; }

TEST_F(ToolBars, ButtonsAreLaidOutInOrderAndWrap) {
  Bar b = MakeBar({tbsButton, tbsButton, tbsSeparator, tbsCheck, tbsDivider, tbsDropDown}, 110);
  b.form->Show();
  driver_.Pump();
  EXPECT_EQ(b.bar->Align(), alTop);
  EXPECT_EQ(b.bar->Width(), 110);
  const std::vector<int> lefts = [&] {
    std::vector<int> v;
    for (TToolButton *t : b.buttons) v.push_back(t->Left());
    return v;
  }();
  // 23-pixel buttons, 8-pixel gaps; the drop-down button (35) does not fit on the first row.
  EXPECT_EQ(lefts, (std::vector<int>{0, 23, 46, 54, 77, 0}));
  EXPECT_EQ(b.buttons[5]->Top(), b.buttons[0]->Top() + 22);
  EXPECT_EQ(b.buttons[5]->Width(), 35);
  EXPECT_EQ(b.bar->RowCount(), 2);
  EXPECT_EQ(b.buttons[3]->Index(), 3);
  b.buttons[1]->SetVisible(false);
  EXPECT_EQ(b.buttons[2]->Left(), 23);
  delete b.form;
}

TEST_F(ToolBars, CheckButtonsAndGroups) {
  Bar b = MakeBar({tbsCheck, tbsCheck, tbsCheck, tbsCheck, tbsButton});
  for (int i = 0; i < 3; ++i) b.buttons[static_cast<size_t>(i)]->SetGrouped(true);
  std::vector<std::string> clicks;
  for (TToolButton *t : b.buttons)
    t->OnClick = [&clicks, t](TObject *) {
      clicks.push_back(std::to_string(t->Tag()) + (t->Down() ? " down" : " up"));
    };
  b.form->Show();
  driver_.Pump();
  driver_.Click(b.buttons[0], Mid(b.buttons[0]));
  EXPECT_TRUE(b.buttons[0]->Down());
  driver_.Click(b.buttons[1], Mid(b.buttons[1]));
  EXPECT_TRUE(b.buttons[1]->Down());
  EXPECT_FALSE(b.buttons[0]->Down());  // its group came up
  // The one that is down stays down without AllowAllUp, and comes up with it.
  driver_.Click(b.buttons[1], Mid(b.buttons[1]));
  EXPECT_TRUE(b.buttons[1]->Down());
  b.buttons[1]->SetAllowAllUp(true);
  driver_.Click(b.buttons[1], Mid(b.buttons[1]));
  EXPECT_FALSE(b.buttons[1]->Down());
  // A check button alone toggles; a plain button never stays down.
  driver_.Click(b.buttons[3], Mid(b.buttons[3]));
  driver_.Click(b.buttons[4], Mid(b.buttons[4]));
  EXPECT_TRUE(b.buttons[3]->Down());
  EXPECT_FALSE(b.buttons[4]->Down());
  driver_.Click(b.buttons[3], Mid(b.buttons[3]));
  EXPECT_FALSE(b.buttons[3]->Down());
  EXPECT_EQ(clicks, (std::vector<std::string>{"0 down", "1 down", "1 down", "1 up", "3 down", "4 up", "3 up"}));
  // Down set by the program keeps the group too, and raises no click.
  clicks.clear();
  b.buttons[2]->SetDown(true);
  b.buttons[0]->SetDown(true);
  EXPECT_FALSE(b.buttons[2]->Down());
  EXPECT_TRUE(b.buttons[0]->Down());
  EXPECT_TRUE(clicks.empty());
  // Released outside: no click, no change.
  driver_.MouseDown(b.buttons[3], Mid(b.buttons[3]));
  driver_.MouseMove(b.buttons[3], POINT{-20, 5});
  driver_.MouseUp(b.buttons[3], POINT{-20, 5});
  EXPECT_FALSE(b.buttons[3]->Down());
  EXPECT_TRUE(clicks.empty());
  // A disabled button does nothing.
  b.buttons[4]->SetEnabled(false);
  driver_.Click(b.buttons[4], Mid(b.buttons[4]));
  EXPECT_TRUE(clicks.empty());
  delete b.form;
}

TEST_F(ToolBars, CustomDrawStagesAndStates) {
  Bar b = MakeBar({tbsButton, tbsCheck, tbsButton, tbsButton});
  b.buttons[1]->SetDown(true);
  std::vector<std::string> calls;
  TColor barColour = RGB(0xFF, 0xFF, 0xFF);
  b.bar->OnAdvancedCustomDraw = [&](TToolBar *bar, const RECT &r, TCustomDrawStage stage, bool &) {
    calls.push_back("bar " + std::to_string(stage));
    if (stage == cdPrePaint) {
      // The bar's own fill, starting a pixel above its top.
      bar->Canvas()->Brush()->SetColor(barColour);
      bar->Canvas()->FillRect(RECT{r.left, r.top - 1, r.right, r.bottom});
    }
  };
  bool drawOwn = true;
  b.bar->OnAdvancedCustomDrawButton = [&](TToolBar *bar, TToolButton *button, TCustomDrawState state,
                                          TCustomDrawStage stage, TTBCustomDrawFlags &, bool &defaultDraw) {
    calls.push_back("button " + std::to_string(button->Tag()) + " " + std::to_string(stage) + " " +
                    std::to_string(state));
    if (stage != cdPrePaint || !drawOwn) return;
    defaultDraw = false;
    if (state & (cdsSelected | cdsChecked | cdsHot)) {
      TCanvas *c = bar->Canvas();
      c->Brush()->SetColor(RGB(0xC6, 0xFD, 0xD7));
      c->Pen()->SetColor(clBlack);
      const RECT r = button->BoundsRect();
      c->RoundRect(r.left, r.top, r.right, r.bottom, 5, 5);
    }
  };
  b.form->Show();
  driver_.Pump();
  // One full paint: the bar's erase and paint stages around each button's two stages.
  const std::vector<std::string> want{
      "bar 2", "bar 3", "bar 0",
      "button 0 0 0", "button 0 1 0", "button 1 0 8", "button 1 1 8",
      "button 2 0 0", "button 2 1 0", "button 3 0 0", "button 3 1 0",
      "bar 1"};
  ASSERT_FALSE(calls.empty());
  const std::vector<std::string> last(calls.end() - static_cast<long>(want.size()), calls.end());
  EXPECT_EQ(last, want);
  // The checked button got the handler's face, the others the bar's colour.
  TToolButton *checked = b.buttons[1];
  EXPECT_EQ(driver_.PixelAt(checked, POINT{6, 11}), static_cast<TColor>(RGB(0xC6, 0xFD, 0xD7)));
  EXPECT_EQ(driver_.PixelAt(b.buttons[2], POINT{1, 1}), static_cast<TColor>(barColour));
  // Hot, then pressed: the states the handler is given.
  calls.clear();
  driver_.MouseMove(b.buttons[2], Mid(b.buttons[2]));
  EXPECT_NE(std::find(calls.begin(), calls.end(), "button 2 0 64"), calls.end());
  calls.clear();
  driver_.MouseDown(b.buttons[2], Mid(b.buttons[2]));
  EXPECT_NE(std::find(calls.begin(), calls.end(), "button 2 0 65"), calls.end());
  driver_.MouseUp(b.buttons[2], Mid(b.buttons[2]));
  // A disabled button is grayed.
  calls.clear();
  b.buttons[3]->SetEnabled(false);
  driver_.Pump();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "button 3 0 6"), calls.end());
  // Without the handler's drawing the default drawing shows the picture.
  drawOwn = false;
  b.bar->Invalidate();
  driver_.Pump();
  EXPECT_EQ(driver_.PixelAt(b.buttons[0], Mid(b.buttons[0])), ColorToRGB(clRed));
  EXPECT_EQ(driver_.PixelAt(b.buttons[1], Mid(b.buttons[1])), ColorToRGB(clGreen));
  delete b.form;
}

TEST_F(ToolBars, HintsAndCaptionsPicture) {
  Bar b = MakeBar({tbsButton, tbsCheck, tbsSeparator, tbsButton, tbsDivider, tbsButton}, 360);
  const char *captions[] = {"交易", "报价排", "", "页面循环", "", "画线工具"};
  for (size_t i = 0; i < b.buttons.size(); ++i) {
    b.buttons[i]->SetCaption(captions[i]);
    b.buttons[i]->SetHint(std::string(captions[i]) + "|" + captions[i] + "按钮");
  }
  b.bar->SetShowCaptions(true);
  b.bar->SetButtonHeight(40);
  b.bar->SetHeight(46);
  b.bar->SetShowHint(true);
  b.buttons[1]->SetDown(true);
  b.form->SetColor(clWhite);
  b.form->Show();
  driver_.Pump();
  EXPECT_TRUE(driver_.FindText(b.bar, "页面循环").has_value());
  EXPECT_GE(b.buttons[3]->Width(), 56);  // wide enough for the caption
  driver_.MouseMove(b.buttons[3], Mid(b.buttons[3]));
  driver_.Advance(600);
  ASSERT_NE(Application->HintWindow(), nullptr);
  EXPECT_EQ(Application->HintWindow()->Caption(), "页面循环");
  EXPECT_EQ(Application->Hint(), "页面循环按钮");
  driver_.SavePng(b.form, "forms_tool_bar.png");
  driver_.MouseMove(b.form, POINT{200, 100});
  delete b.form;
}

}  // namespace
