// The technical chart's cross-hair and info box as a trader uses them, against the quote
// peer: the value axis put on the right through the chart's properties, the cross-hair
// switched on from the keyboard, the pointer taken off the chart and deals pushed.
#include <string>

#include "mainframe/TQuoteOptionDlg.h"
#include "mainframe/tests/road/RoadTradingSupport.h"
#include "platform/DrawnTexts.h"
#include "techchart/TTechForm.h"

namespace {

class RoadChartCrossHair : public RoadTradingViews {
 protected:
  static TTechForm *Tech(IView *view) { return dynamic_cast<TTechForm *>(ViewControl(view)); }

  // 属性 from the chart's context menu: "坐标置于右侧" checked or not, "确定".
  void AxisSide(TTechForm *chart, bool right) {
    driver.AnswerNextModal([this, right] {
      auto *dialog = dynamic_cast<TQuoteOptionDlg *>(driver.ActiveForm());
      ASSERT_NE(dialog, nullptr);
      dialog->XPCheckBox9->SetChecked(right);
      driver.Click(dialog->XPButton1);
    });
    driver.AnswerPopupMenu("属性(&O)");
    driver.RightClick(chart, POINT{chart->ClientWidth() / 3, chart->ClientHeight() / 3});
    driver.Pump();
  }
  // The value the info box shows under its caption.
  std::string InfoBoxValue(TTechForm *chart, const std::string &caption) {
    const auto texts = driver.DrawnTexts(chart->Panel2);
    const platform::DrawnText *c = platform::FindDrawnText(texts, caption);
    if (!c) return "(no " + caption + ")";
    const platform::DrawnText *value = nullptr;
    for (const auto &t : texts) {
      if (t.rect.top < c->rect.bottom) continue;
      if (!value || t.rect.top < value->rect.top) value = &t;  // the nearest below
    }
    return value ? value->text : "(none)";
  }
};

// The cross-hair switched on from the keyboard shows the info box over the value axis
// (on the left as shipped, on the right when the properties say so). With the pointer off
// the chart and the deals going on, the box keeps showing values: the last bar's, as the
// legends do, its date as the day chart writes it; Esc takes it away.
TEST_F(RoadChartCrossHair, RoadTheInfoBoxKeepsItsValuesWhenThePointerLeavesTheChart) {
  const std::string code = FreshContract();
  ASSERT_FALSE(code.empty());
  TTechForm *chart = Tech(OpenChart(code, true));
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(chart->attributes.period, 8) << "日线";
  const double tick = Contract(code)->tick;
  double last = Contract(code)->price;
  for (const bool right : {true, false}) {
    SCOPED_TRACE(right ? "axis on the right" : "axis on the left");
    AxisSide(chart, right);
    ASSERT_EQ((chart->attributes.property & 0x40) != 0, right);
    chart->SetFocus();
    driver.PressKey(VK_LEFT);
    ASSERT_TRUE(chart->Panel2->Visible());
    // The box stands in the axis column.
    EXPECT_EQ(chart->Panel2->Left() < chart->ClientWidth() / 2, !right);
    if (right) Shot(chart, "tech_chart_crosshair_box_axis_right");
    // The pointer goes off the chart; deals come.
    driver.MouseMove(frame->StatusBar, POINT{5, 5});
    last += 3 * tick;
    ASSERT_TRUE(Deal(code, last - tick));
    ASSERT_TRUE(Deal(code, last));
    Run(2000);
    ASSERT_TRUE(chart->Panel2->Visible());
    EXPECT_EQ(InfoBoxValue(chart, "收    盘"), PriceText(code, last));
    EXPECT_TRUE(platform::FindDrawnText(driver.DrawnTexts(chart->Panel2), "20240507") != nullptr);
    for (const auto &t : driver.DrawnTexts(chart->Panel2)) EXPECT_NE(t.text, "------");
    if (right) Shot(chart, "tech_chart_crosshair_box_pointer_off");
    chart->SetFocus();
    driver.PressKey("Esc");
    EXPECT_FALSE(chart->Panel2->Visible());
  }
}

}  // namespace
