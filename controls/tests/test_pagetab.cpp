// TNRPageTab: its start values and geometry (buttons as wide as the font is high, the first
// tab after the slope, a tab of the title's width plus 4 slopes plus 8), the gradient of
// Slope 0, the sliver before the first whole tab, scrolling by the spin buttons and the
// arrow keys, the active tab through the mouse and SetActiveTabItem, and the 128 titles.
#include "controls/TNRPageTab.h"
#include "controls/tests/ControlsTestSupport.h"

namespace {

using ctltest::ControlsTest;

class PageTab : public ControlsTest {
 protected:
  TNRPageTab *MakeStrip(int titles, int width = 300) {
    auto *t = Put<TNRPageTab>(10, 10, width, 24);
    for (int i = 0; i < titles; ++i) t->AddTitle(("栏目" + std::to_string(i)).c_str());
    t->OnTitleChange = [this](TObject *, int index) { changes_.push_back(index); };
    return t;
  }
  static int TitleWidth(TNRPageTab *t, const std::string &title) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, t->Font()->Handle());
    SIZE s{};
    GetTextExtentPoint32(dc, title.c_str(), static_cast<int>(title.size()), &s);
    SelectObject(dc, old);
    DeleteDC(dc);
    return s.cx;
  }
  std::vector<int> changes_;
};

TEST_F(PageTab, StartValuesAndGeometry) {
  auto *t = Put<TNRPageTab>(10, 10, 188, 24);
  EXPECT_EQ(t->Width(), 188);
  EXPECT_EQ(t->Height(), 24);
  EXPECT_EQ(t->Color(), clBackground);
  EXPECT_EQ(t->Font()->Name(), "Tahoma");
  EXPECT_EQ(t->Font()->Size(), 9);
  EXPECT_EQ(t->Font()->Height(), -12);
  EXPECT_EQ(t->Font()->Style(), static_cast<TFontStyles>(fsBold));
  EXPECT_EQ(t->Font()->Color(), clWhite);
  EXPECT_EQ(t->ActiveFontColor(), clBlue);
  EXPECT_EQ(t->BorderColor(), 0x808080u);
  EXPECT_EQ(t->ArrowColor(), 0u);
  EXPECT_EQ(t->ButtonColor(), 0xC0C0C0u);
  EXPECT_EQ(t->ActiveButtonColor(), 0u);
  EXPECT_EQ(t->Slope(), 4);
  EXPECT_EQ(t->ActiveTab(), 0);
  const std::string title = "期货i";
  const int w = TitleWidth(t, title);
  ASSERT_EQ(w, 30);
  t->AddTitle(title.c_str());
  t->AddTitle("新闻");
  Show();
  // Buttons 12 wide, each drawn as a rectangle in BorderColor filled with ButtonColor.
  EXPECT_EQ(Client(t, 0, 0), 0x808080u);
  EXPECT_EQ(Client(t, 11, 12), 0x808080u);
  EXPECT_EQ(Client(t, 10, 3), 0xC0C0C0u);
  EXPECT_EQ(Client(t, 176, 0), 0x808080u);
  const RECT first = t->TabRect(0);
  EXPECT_EQ(first.left, 16);
  EXPECT_EQ(first.right - first.left, 54);
  EXPECT_EQ(t->TabRect(1).left, first.right);
  EXPECT_EQ(t->LastTab(), 2);
  // The active tab in ActiveButtonColor with its title in ActiveFontColor; the other in
  // ButtonColor with a white title.
  EXPECT_EQ(Client(t, 40, 2), 0u);
  EXPECT_EQ(Client(t, (t->TabRect(1).left + t->TabRect(1).right) / 2, 2), 0xC0C0C0u);
  const auto active = driver_.FindText(t, title);
  ASSERT_TRUE(active.has_value());
  EXPECT_EQ(active->color, 0xFF0000u);
  EXPECT_EQ(active->rect.left, 16 + (54 - 30) / 2);
  const auto other = driver_.FindText(t, "新闻");
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(other->color, 0xFFFFFFu);
  EXPECT_EQ(other->rect.left, t->TabRect(1).left + 2 * 4 + 4);
  EXPECT_EQ(SendMessage(t->Handle(), WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
}

TEST_F(PageTab, SlopeZeroDrawsTheGradientAndNoSliver) {
  auto *t = MakeStrip(12, 200);
  t->SetSlope(0);
  Show();
  t->Repaint();
  driver_.Pump();
  const RECT r = t->TabRect(0);
  const int m = (r.top + r.bottom) / 2;
  const int x = r.left + 2;
  EXPECT_EQ(Client(t, x, m), 0xC0C0C0u);
  EXPECT_EQ(Client(t, x, r.top + 1), TNRPageTab::ShadeColor(0xC0C0C0, (m - r.top - 1) * 80 / 24, true));
  EXPECT_EQ(Client(t, x, r.bottom - 1), TNRPageTab::ShadeColor(0xC0C0C0, (r.bottom - 1 - m) * 80 / 24, true));
  EXPECT_EQ(TNRPageTab::ShadeColor(RGB(100, 0, 200), 50, true), RGB(177, 127, 227));
  EXPECT_EQ(TNRPageTab::ShadeColor(RGB(100, 0, 200), 150, false), RGB(0, 0, 0));
  // Scrolled by one: the sliver before the first whole tab has no width and the first tab
  // starts right after the left button.
  driver_.Click(t, POINT{195, 12});
  t->SetActiveTabItem(2);
  ASSERT_EQ(t->FirstTab(), 1);
  EXPECT_EQ(t->TabRect(0).left, t->TabRect(0).right);
  EXPECT_EQ(t->TabRect(1).left, 12);
  EXPECT_EQ(Client(t, 12, 12), 0x808080u);  // the first tab's side, not a sliver
}

TEST_F(PageTab, SpinButtonsAndArrowKeysScrollWithoutChangingTheActiveTab) {
  auto *t = MakeStrip(12, 180);
  Show();
  ASSERT_LT(t->LastTab(), 12);
  // The held right button draws its arrow one pixel further out.
  const int c = 180 - 6;  // right - ((right - left) >> 1)
  EXPECT_EQ(Client(t, c + 3, 12), 0xC0C0C0u);
  driver_.MouseDown(t, POINT{175, 12});
  EXPECT_EQ(Client(t, c + 3, 12), 0u);
  driver_.MouseUp(t, POINT{175, 12});
  EXPECT_EQ(Client(t, c + 3, 12), 0xC0C0C0u);
  EXPECT_EQ(t->FirstTab(), 1);
  EXPECT_EQ(t->ActiveTab(), 0);
  t->SetTabStop(true);
  t->SetFocus();
  driver_.PressKey("Right");
  EXPECT_EQ(t->FirstTab(), 2);
  driver_.PressKey("Left");
  driver_.PressKey("Left");
  driver_.PressKey("Left");
  EXPECT_EQ(t->FirstTab(), 0);
  driver_.Click(t, POINT{5, 12});  // the left button at the start: nothing
  EXPECT_EQ(t->FirstTab(), 0);
  EXPECT_TRUE(changes_.empty());
}

TEST_F(PageTab, ClickingTheSliverActivatesAndScrollsItIntoView) {
  auto *t = MakeStrip(12, 180);
  Show();
  driver_.Click(t, POINT{175, 12});
  driver_.Click(t, POINT{175, 12});
  ASSERT_EQ(t->FirstTab(), 2);
  const RECT sliver = t->TabRect(1);
  EXPECT_EQ(sliver.left, 12);
  EXPECT_EQ(sliver.right, 16);
  driver_.Click(t, POINT{13, 12});
  EXPECT_EQ(t->ActiveTab(), 1);
  EXPECT_EQ(t->FirstTab(), 1);
  EXPECT_EQ(changes_, std::vector<int>{1});
  // A click on a whole inactive tab activates it; on the active one, nothing.
  const RECT r = t->TabRect(2);
  driver_.Click(t, POINT{(r.left + r.right) / 2, 12});
  EXPECT_EQ(t->ActiveTab(), 2);
  driver_.Click(t, POINT{(r.left + r.right) / 2, 12});
  EXPECT_EQ(changes_, (std::vector<int>{1, 2}));
  // The last, clipped tab: activated and scrolled so that it fits.
  const int last = t->LastTab() - 1;
  const RECT lr = t->TabRect(last);
  driver_.Click(t, POINT{lr.left + 2, 12});
  EXPECT_EQ(t->ActiveTab(), last);
  EXPECT_GT(t->FirstTab(), 1);
  EXPECT_GT(t->LastTab(), last + 1);
}

TEST_F(PageTab, SetActiveTabItemAndTheTitleLimits) {
  auto *t = MakeStrip(12, 200);
  Show();
  for (int n : {0, -1, 12, 500}) t->SetActiveTabItem(n);
  EXPECT_TRUE(changes_.empty());
  EXPECT_EQ(t->ActiveTab(), 0);
  t->SetActiveTabItem(11);
  EXPECT_EQ(changes_, std::vector<int>{11});
  EXPECT_EQ(t->ActiveTab(), 11);
  EXPECT_GE(11, t->FirstTab());
  EXPECT_LT(11, t->LastTab());
  t->SetActiveTabItem(0);
  EXPECT_EQ(t->FirstTab(), 0);

  // 128 titles at most: a 129th is ignored, as is a null text.
  t->ClearTitle();
  EXPECT_EQ(t->Titles()->Count(), 0);
  for (int i = 0; i < 129; ++i) t->AddTitle(std::to_string(i).c_str());
  t->AddTitle(nullptr);
  EXPECT_EQ(t->Titles()->Count(), 128);
  EXPECT_EQ(t->Titles()->Strings(127), "127");
  // SetTitles keeps the first 128 of a longer list and raises nothing.
  TStringList list;
  for (int i = 0; i < 130; ++i) list.Add("t" + std::to_string(i));
  changes_.clear();
  t->SetTitles(&list);
  EXPECT_EQ(t->Titles()->Count(), 128);
  EXPECT_EQ(t->Titles()->Strings(0), "t0");
  EXPECT_EQ(t->ActiveTab(), 0);
  EXPECT_TRUE(changes_.empty());
  t->SetTitles(nullptr);
  EXPECT_EQ(t->Titles()->Count(), 128);
}

}  // namespace
