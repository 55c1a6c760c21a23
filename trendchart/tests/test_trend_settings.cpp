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
