// The trend view's settings dialog: what it shows from the options word and the item list,
// and what its OK writes back.
#include <gtest/gtest.h>

#include <string>

#include "techchart/TQuoteOptionDlg.h"
#include "trendchart/tests/TrendViewSupport.h"

class TrendSettingsTest : public TrendViewTest {};

TEST_F(TrendSettingsTest, OptionsAndItemsRoundTrip) {
  TRendForm *view = Open();
  ASSERT_NE(view, nullptr);
  SetMinutes(view, Wave(60));
  view->attributes.property = 0;
  const BYTE items[] = {1, 2, 3};
  std::memset(view->attributes.detail, 0, sizeof view->attributes.detail);
  std::memcpy(view->attributes.detail, items, sizeof items);

  bool shown = false;
  driver_.AnswerNextModal([&] {
    auto *d = dynamic_cast<TQuoteOptionDlg *>(driver_.ActiveForm());
    ASSERT_NE(d, nullptr);
    shown = true;
    // What the dialog shows for options 0.
    EXPECT_FALSE(d->XPListBox1->Visible());
    EXPECT_FALSE(d->GroupBox2->Visible());
    EXPECT_FALSE(d->XPCheckBox3->Checked());
    EXPECT_TRUE(d->XPCheckBox4->Checked());
    EXPECT_TRUE(d->XPCheckBox5->Checked());
    EXPECT_TRUE(d->XPCheckBox6->Checked());
    ASSERT_GE(d->XPCheckListBox1->Items()->Count(), 26);
    EXPECT_EQ(d->DetailCode(0), 1);
    EXPECT_EQ(d->DetailCode(2), 3);
    EXPECT_TRUE(d->XPCheckListBox1->Checked(2));
    EXPECT_FALSE(d->XPCheckListBox1->Checked(3));
    // Every option the other way, item 2 off and the fourth on.
    d->XPCheckBox2->SetChecked(true);
    d->XPCheckBox3->SetChecked(true);
    d->XPCheckBox4->SetChecked(false);
    d->XPCheckBox5->SetChecked(false);
    d->XPCheckBox6->SetChecked(false);
    d->XPCheckListBox1->SetChecked(1, false);
    d->XPCheckListBox1->SetChecked(3, true);
    d->SetModalResult(mrOk);
  });
  view->NPropertyClick(nullptr);
  ASSERT_TRUE(shown);
  EXPECT_EQ(view->attributes.property & 0x60D, 0x1u | 0x4u | 0x8u | 0x200u | 0x400u);
  EXPECT_FALSE(view->Tick.AverageOption());
  EXPECT_EQ(view->attributes.detail[0], 1);
  EXPECT_EQ(view->attributes.detail[1], 3);
  EXPECT_NE(view->attributes.detail[2], 0);
  EXPECT_EQ(view->attributes.detail[3], 0);

  // Cancel keeps everything.
  const DWORD kept = view->attributes.property;
  driver_.AnswerNextModal([&] {
    auto *d = dynamic_cast<TQuoteOptionDlg *>(driver_.ActiveForm());
    ASSERT_NE(d, nullptr);
    d->XPCheckBox6->SetChecked(true);
    d->SetModalResult(mrCancel);
  });
  view->NPropertyClick(nullptr);
  EXPECT_EQ(view->attributes.property, kept);
}

// Through the view's menu "属性": the info panel shown and moved to the left moves the chart
// to its right; hidden again it gives the chart the whole width.
TEST_F(TrendSettingsTest, InfoPanelShownAndMovedThroughTheMenuMovesTheChart) {
  TRendForm *view = Open();
  ASSERT_NE(view, nullptr);
  SetMinutes(view, Wave(100));
  ASSERT_FALSE(view->Panel1->Visible());
  const int fullWidth = view->ChartRect.right - view->ChartRect.left;
  struct Step {
    const char *what;
    bool show, left;
  } steps[] = {{"shown on the left", true, true}, {"moved to the right", true, false}, {"hidden", false, false}};
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    bool answered = false;
    driver_.AnswerNextModal([&] {
      auto *d = dynamic_cast<TQuoteOptionDlg *>(driver_.ActiveForm());
      ASSERT_NE(d, nullptr);
      answered = true;
      if (d->XPCheckBox1->Checked() != s.show) driver_.Click(d->XPCheckBox1);
      if (d->XPCheckBox2->Checked() != s.left) driver_.Click(d->XPCheckBox2);
      EXPECT_EQ(d->XPCheckBox1->Checked(), s.show);
      EXPECT_EQ(d->XPCheckBox2->Checked(), s.left);
      driver_.Click(d->XPButton1);
    });
    driver_.AnswerPopupMenu("属性");
    driver_.RightClick(view, POINT{view->ChartRect.left + 40, view->ChartRect.top + 40});
    driver_.Pump();
    ASSERT_TRUE(answered);
    EXPECT_EQ(view->Panel1->Visible(), s.show);
    EXPECT_EQ((view->attributes.property & 0x4) != 0, s.left);
    if (s.show) {
      const int panel = view->Panel1->Width();
      EXPECT_EQ(view->ChartRect.left, s.left ? panel : 0);
      EXPECT_EQ(view->ChartRect.right, view->ClientWidth() - (s.left ? 0 : panel));
      EXPECT_EQ(view->Panel1->Left(), s.left ? 0 : view->ClientWidth() - panel);
    } else {
      EXPECT_EQ(view->ChartRect.right - view->ChartRect.left, fullWidth);
    }
    // The minute chart is drawn inside the new rectangle.
    const TrendPoint &first = view->MultiTrend.Newest()->PricePoints()[0];
    EXPECT_GT(first.x, view->ChartRect.left);
    EXPECT_LT(first.x, view->ChartRect.right);
    if (s.left) SavePng(view, "trend_view_info_panel_left.png");
  }
}

// An index of a market that counts amounts keeps its quote items: the list and its buttons
// are disabled; a futures instrument can edit them.
TEST_F(TrendSettingsTest, QuoteItemsOfAnIndexCannotBeEdited) {
  constexpr int kIndexMarket = 3;  // kind 1: the quote panel shows amounts
  MKCATEGORY &category = M(kIndexMarket)->info.categories[M(kIndexMarket)->GetCategory(1)];
  struct Case {
    const char *what;
    int market;
    BYTE flag;
    bool editable;
  } cases[] = {{"futures", kFutures, 0, true}, {"index", kIndexMarket, 1, false}, {"index market, plain category", kIndexMarket, 0, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    category.flag = c.flag;
    TRendForm *view = Open(Instrument(c.market));
    ASSERT_NE(view, nullptr);
    bool answered = false;
    driver_.AnswerNextModal([&] {
      auto *d = dynamic_cast<TQuoteOptionDlg *>(driver_.ActiveForm());
      ASSERT_NE(d, nullptr);
      answered = true;
      EXPECT_EQ(d->XPCheckListBox1->Enabled(), c.editable);
      EXPECT_EQ(d->XPButton3->Enabled(), c.editable);
      EXPECT_EQ(d->XPButton4->Enabled(), c.editable);
      driver_.Click(d->XPButton2);
    });
    driver_.AnswerPopupMenu("属性");
    driver_.RightClick(view, POINT{view->ChartRect.left + 40, view->ChartRect.top + 40});
    driver_.Pump();
    EXPECT_TRUE(answered);
    ClosePage();
    category.flag = 0;
  }
}
