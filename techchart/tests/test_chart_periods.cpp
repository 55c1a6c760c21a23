// The technical chart on minute and on day periods, as the user meets it with the mouse and
// the period menu: the cross-hair's time label and the info box on a minute chart, the
// reference price of the info box on the daily bars of a futures market, and the period of
// any number of days.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "datacore/TUtilData.h"
#include "platform/DrawnTexts.h"
#include "platform/Profile.h"
#include "techchart/tests/MouseTestSupport.h"

namespace {

using chart_test::Key;

// Five-minute bars of a day session, 09:05 to 15:00, on `days` weekdays from `first`.
std::vector<BarRecord> FiveMinuteBars(PACKTIME first, int days) {
  std::vector<BarRecord> out;
  PACKTIME day = first;
  for (int d = 0; d < days; PackedDateNextDay(day)) {
    if (DayOfWeek(day) == 0 || DayOfWeek(day) == 6) continue;
    for (int m = 9 * 60 + 5; m <= 15 * 60; m += 5) {
      BarRecord b{};
      b.time = PackTime(PackTimeYear(day), PackTimeMonth(day), PackTimeDay(day), m / 60, m % 60);
      const DWORD close = 5400 + static_cast<DWORD>((out.size() * 7) % 90);
      b.close = close;
      b.open = close - 4;
      b.high = close + 9;
      b.low = close - 11;
      b.volume = 40;
      b.amount = 12000;
      out.push_back(b);
    }
    ++d;
  }
  return out;
}

class ChartPeriodsTest : public mouse_test::ChartMouseTest {
 protected:
  void SetUp() override {
    ChartMouseTest::SetUp();
    // Price colours (below, equal, above), table header and volume, so that the saved
    // pictures show every value.
    ColorTable[18] = RGB(0, 255, 0);
    ColorTable[19] = RGB(255, 255, 255);
    ColorTable[20] = RGB(255, 0, 0);
    ColorTable[21] = RGB(255, 255, 0);
    ColorTable[32] = RGB(0, 255, 255);
    ColorTable[33] = RGB(48, 48, 48);
  }
  // Switches the cross-hair on at visible slot `slot` of the main pane by a double click and
  // returns the axis entry under the pointer.
  int CrossHairAt(TTechForm *chart, int slot) {
    const POINT p{SlotX(chart, slot), PaneMiddle(chart, 0)};
    driver_.MouseMove(chart, p);
    driver_.DoubleClick(chart, p);
    EXPECT_EQ(chart->CrossHairOn, 1);
    EXPECT_TRUE(chart->Panel2->Visible());
    return Area(chart).EntryAt(p.x, chart->chart.TimeAxisCount);
  }
  static std::string Caption(TTechForm *chart, int label) { return chart->Labels[label - 2]->Caption(); }
};

TEST_F(ChartPeriodsTest, MinuteChartCrossHairShowsTheTimeOfDay) {
  data.series[Key(kMain)] = FiveMinuteBars(PackTime(2024, 3, 4), 3);
  TTechForm *chart = OpenChart({"K", "VOL"}, 4);
  ASSERT_NE(chart, nullptr);
  const int bar = CrossHairAt(chart, 40);
  ASSERT_GE(bar, 0);
  ASSERT_EQ(chart->chart.CursorBar, bar);
  const PACKTIME t = chart->chart.TimeAxis[bar];
  ASSERT_NE(PackTimeHour(t) * 60 + PackTimeMinute(t), 0u) << "a bar inside the session";

  // The time label: month, day and the bar's time of day; no weekday as on day charts.
  char label[32];
  std::snprintf(label, sizeof label, "%02u-%02u %02u:%02u", PackTimeMonth(t), PackTimeDay(t), PackTimeHour(t),
                PackTimeMinute(t));
  EXPECT_TRUE(driver_.FindText(chart, label).has_value()) << label;
  char dayLabel[32];
  std::snprintf(dayLabel, sizeof dayLabel, "%u-%02u-%02u(", PackTimeYear(t), PackTimeMonth(t), PackTimeDay(t));
  for (const platform::DrawnText &text : driver_.DrawnTexts(chart)) {
    EXPECT_EQ(text.text.rfind(dayLabel, 0), std::string::npos) << text.text;
  }
  // The info box: the bar's month, day, hour and minute.
  char box[16];
  std::snprintf(box, sizeof box, "%02u%02u%02u%02u", PackTimeMonth(t), PackTimeDay(t), PackTimeHour(t),
                PackTimeMinute(t));
  EXPECT_EQ(Caption(chart, 11), box);
  SavePng(chart, "techchart_minute_crosshair.png");

  // One bar right with the keyboard: the next five minutes.
  ::SetFocus(chart->Handle());
  ASSERT_TRUE(driver_.PressKey("Right"));
  ASSERT_GE(chart->chart.CursorBar, 0);
  const PACKTIME next = chart->chart.TimeAxis[chart->chart.CursorBar];
  EXPECT_EQ(chart->chart.CursorBar, bar + 1);
  std::snprintf(box, sizeof box, "%02u%02u%02u%02u", PackTimeMonth(next), PackTimeDay(next), PackTimeHour(next),
                PackTimeMinute(next));
  EXPECT_EQ(Caption(chart, 11), box);
}

TEST_F(ChartPeriodsTest, InfoBoxReferenceIsTheSettlementOnlyOnFuturesDailyBars) {
  struct Case {
    int kind;            // market kind: 2 futures, 1 stocks, 7 open interest without settlement
    int period;          // 8 day, 4 five minutes
    DWORD settleOffset;  // settlement below the close, 0 none
    bool settlement;     // the previous bar's settlement is the reference
  } cases[] = {
      {2, 8, 37, true},
      {2, 8, 0, false},  // no settlement on record: the previous close
      {1, 8, 37, false},
      {7, 8, 37, false},  // open interest shown, but the close is the reference
      {2, 4, 37, false},  // minute bars always compare with the previous close
      {2, 9, 37, false},  // a week's or a month's bar is no daily bar: the previous close
      {2, 10, 37, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " period " + std::to_string(c.period) + " settlement " +
                 std::to_string(c.settleOffset));
    ClosePage();
    data.marketKinds[kMain.market] = c.kind;
    std::vector<BarRecord> bars =
        c.period >= 8 ? mouse_test::WeekdayBars(PackTime(2023, 1, 2), 300) : FiveMinuteBars(PackTime(2024, 3, 4), 3);
    for (BarRecord &b : bars) b.carried = c.settleOffset == 0 ? 0 : b.close - c.settleOffset;
    data.series[Key(kMain)] = bars;
    TTechForm *chart = OpenChart({"K", "VOL"}, c.period);
    ASSERT_NE(chart, nullptr);
    const int entry = CrossHairAt(chart, 25);
    ASSERT_GT(entry, 0);
    const BarRecord &b = chart->chart.Bars[entry], &previous = chart->chart.Bars[entry - 1];
    ASSERT_EQ(b.time, chart->chart.TimeAxis[entry]);
    const double reference = c.settlement ? previous.carried : previous.close;
    const double divisor = data.names[Key(kMain)].priceDivisor;
    char change[32], percent[32];
    std::snprintf(change, sizeof change, "%+.2f", (b.close - reference) / divisor);
    std::snprintf(percent, sizeof percent, "%+.2f%%", (b.close - reference) * 100.0 / reference);
    EXPECT_EQ(Caption(chart, 12), change);
    EXPECT_EQ(Caption(chart, 13), percent);
    // The prices take their colour from the same reference: rising red, falling cyan.
    const COLORREF expected = b.high > reference ? ColorTable[20] : b.high < reference ? ColorTable[18] : ColorTable[19];
    EXPECT_EQ(static_cast<COLORREF>(chart->Labels[16 - 2]->Font()->Color()), expected);
    EXPECT_EQ(Caption(chart, 9), c.kind == 2 || c.kind == 7 ? "持    仓" : "成交金额");
  }
}

TEST_F(ChartPeriodsTest, BarTableOfAMinuteChartOfAStockMarket) {
  struct Case {
    int kind;
    int period;
    const char *amountHeader;
  } cases[] = {{1, 4, "成交额"}, {2, 4, "持仓量"}, {1, 8, "成交额"}};
  for (const Case &c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " period " + std::to_string(c.period));
    ClosePage();
    data.marketKinds[kMain.market] = c.kind;
    std::vector<BarRecord> bars =
        c.period == 8 ? mouse_test::WeekdayBars(PackTime(2023, 1, 2), 300) : FiveMinuteBars(PackTime(2024, 3, 4), 3);
    for (size_t i = 0; i < bars.size(); ++i) bars[i].amount = 1234567.0f + static_cast<float>(i);
    data.series[Key(kMain)] = bars;
    TTechForm *chart = OpenChart({"K", "VOL"}, c.period);
    ASSERT_NE(chart, nullptr);
    // "成交报表" of the view menu puts the table in place of the chart, its newest bar current.
    chart->Detailfm->Click();
    driver_.Pump();
    TDrawGrid *grid = chart->DrawGrid1;
    ASSERT_TRUE(grid->Visible());
    ASSERT_EQ(grid->Row(), static_cast<int>(chart->chart.BarCount));
    const std::vector<platform::DrawnText> texts = driver_.DrawnTexts(grid);
    auto textIn = [&](int col, int row) -> std::string {
      const RECT cell = grid->CellRect(col, row);
      for (const platform::DrawnText &t : texts) {
        if (t.rect.left >= cell.left && t.rect.right <= cell.right + 1 && t.rect.top >= cell.top &&
            t.rect.bottom <= cell.bottom) {
          return t.text;
        }
      }
      return "<none>";
    };
    EXPECT_EQ(textIn(6, 0), c.amountHeader);
    const int row = grid->Row();
    const BarRecord &b = chart->chart.Bars[row - 1];
    char time[32], amount[32];
    if (c.period == 8) {
      std::snprintf(time, sizeof time, "%02u-%02u-%02u", PackTimeYear(b.time), PackTimeMonth(b.time),
                    PackTimeDay(b.time));
    } else {
      std::snprintf(time, sizeof time, "%02u-%02u %02u:%02u", PackTimeMonth(b.time), PackTimeDay(b.time),
                    PackTimeHour(b.time), PackTimeMinute(b.time));
    }
    if (c.kind == 1) {
      std::snprintf(amount, sizeof amount, "%8.2f", b.amount * 0.0001);
    } else {
      std::snprintf(amount, sizeof amount, "%8.0f", static_cast<double>(b.amount));
    }
    EXPECT_EQ(textIn(0, row), time);
    EXPECT_EQ(textIn(6, row), amount);
    if (c.kind == 1 && c.period == 4) SavePng(chart, "techchart_bar_table_minutes.png");
    ASSERT_TRUE(driver_.PressKey("Esc"));
    EXPECT_FALSE(grid->Visible());
  }
}

TEST_F(ChartPeriodsTest, AnyNumberOfDaysAsksForTheDaysAndRemembersThem) {
  TTechForm *chart = OpenChart({"K", "VOL"}, 8);
  ASSERT_NE(chart, nullptr);
  const std::string setting = std::string(UserPath) + "SETTING.INI";
  auto answer = [&](const char *prefilled, const char *text, bool ok) {
    driver_.AnswerNextModal([this, prefilled, text, ok] {
      TCustomForm *form = driver_.ActiveForm();
      ASSERT_NE(form, nullptr);
      EXPECT_EQ(form->Caption(), "任意天技术分析");
      auto *prompt = dynamic_cast<TLabel *>(form->FindComponent("Label1"));
      ASSERT_NE(prompt, nullptr);
      EXPECT_EQ(prompt->Caption(), "请输入天数:");
      auto *edit = dynamic_cast<TWinControl *>(form->FindComponent("Edit1"));
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(edit->Text(), prefilled);
      edit->SetText(text);
      driver_.Click(dynamic_cast<TControl *>(form->FindComponent(ok ? "Button1" : "Button2")));
    });
  };
  // "任意天" of the chart's period menu: the last number (none yet: 1) is offered.
  answer("1", "3", true);
  chart->PeriodItems[11]->Click();
  driver_.Pump();
  EXPECT_EQ(chart->attributes.period, 12);
  EXPECT_EQ(chart->chart.PeriodMultiple, 3);
  EXPECT_TRUE(chart->PeriodItems[11]->Checked);
  platform::FlushProfileCache();
  EXPECT_EQ(GetPrivateProfileInt("PARAMETER", "LastAnyDay", 0, setting.c_str()), 3u);
  EXPECT_EQ(GetPrivateProfileInt("PARAMETER", "LastAnyMin", 0, setting.c_str()), 0u) << "the minutes stay apart";
  EXPECT_NE(platform::FindDrawnText(platform::DrawnTexts(chart->BackBuffer.bitmap), "白银(ag2406)<3天>"), nullptr);
  // The crosshair of a period of days shows dates, as on day charts.
  const int entry = CrossHairAt(chart, 10);
  ASSERT_GE(entry, 0);
  const PACKTIME t = chart->chart.TimeAxis[entry];
  char box[16];
  std::snprintf(box, sizeof box, "%04u%02u%02u", PackTimeYear(t), PackTimeMonth(t), PackTimeDay(t));
  EXPECT_EQ(Caption(chart, 11), box);
  ASSERT_TRUE(driver_.PressKey("Esc"));

  // Again: the number of last time is offered; cancel keeps the chart.
  answer("3", "5", false);
  chart->PeriodItems[11]->Click();
  driver_.Pump();
  EXPECT_EQ(chart->attributes.period, 12);
  EXPECT_EQ(chart->chart.PeriodMultiple, 3);
  EXPECT_TRUE(chart->PeriodItems[11]->Checked);
}

}  // namespace
