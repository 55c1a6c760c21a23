// The tick chart as the trend view paints it into its back buffer: time labels under the
// price line, the average line with its option, the reference and bottom lines, captions
// and the quote strip, and instruments whose divisor or volume unit is 0.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>
#include <string>

#include "datacore/TTradeTime.h"
#include "techchart/ChartPaint.h"
#include "trendchart/tests/TrendViewSupport.h"

namespace {

bool IsClockText(const std::string &s) { return std::regex_match(s, std::regex("[0-9]{2}:[0-9]{2}")); }

}  // namespace

class TrendTickChartTest : public TrendViewTest {
 protected:
  // A view of the futures instrument switched to the tick chart.
  TRendForm *OpenTickChart(STKPTR stk = Instrument(kFutures)) {
    TRendForm *view = Open(stk);
    if (view == nullptr) return nullptr;
    view->N16Click(nullptr);
    EXPECT_TRUE(view->TickMode());
    EXPECT_GE(view->TickAgent, 0);
    return view;
  }
  // n trades, three to a minute from 10:00, prices around the reference, open interest rising.
  static std::vector<TickRecord> ThreeAMinute(int n, DWORD base = 4000) {
    std::vector<TickRecord> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      TickRecord &t = out[static_cast<size_t>(i)];
      t = TickRecord{};
      const int minute = i / 3;
      t.time = PackTime(2024, 3, 1, 10 + minute / 60, minute % 60);
      t.price = base - 20 + static_cast<DWORD>((i * 7) % 41);
      t.volume = static_cast<float>(1 + i % 5);
      t.amount = 20000 + static_cast<float>(i);
      t.side = static_cast<BYTE>(i % 2);
    }
    return out;
  }
};

TEST_F(TrendTickChartTest, TimeLabelsOnlyAtWholeTenMinutesAndNeverTwice) {
  TRendForm *view = OpenTickChart();
  ASSERT_NE(view, nullptr);
  const std::vector<TickRecord> trades = ThreeAMinute(120);  // 10:00 .. 10:39
  SetTicks(view, trades);
  ASSERT_EQ(view->Tick.ShownCount(), 120) << "the whole day fits";
  std::set<std::string> seen;
  for (const auto &t : BufferTexts(view)) {
    if (!IsClockText(t.text)) continue;
    const int minute = std::stoi(t.text.substr(3));
    EXPECT_EQ(minute % 10, 0) << t.text;
    EXPECT_TRUE(seen.insert(t.text).second) << t.text << " twice";
  }
  // 10:00 .. 10:30 in the user's time zone.
  std::set<std::string> expected;
  std::string twenty;
  for (int minute : {0, 10, 20, 30}) {
    PACKTIME t = PackTime(2024, 3, 1, 10, static_cast<uint32_t>(minute));
    TTradeTime::ShiftTime(M(kFutures)->marketNo, M(kFutures)->GetCategory(1), t);
    char text[8];
    std::snprintf(text, sizeof text, "%02u:%02u", PackTimeHour(t), PackTimeMinute(t));
    expected.insert(text);
    if (minute == 20) twenty = text;
  }
  EXPECT_EQ(seen, expected);
  // A label stands at the first trade of its minute, one pixel below the volume plot.
  const auto texts = BufferTexts(view);
  const auto *label = platform::FindDrawnText(texts, twenty);
  ASSERT_NE(label, nullptr);
  const TrendPoint &p = view->Tick.PricePoints()[60 - view->Tick.ShownStart()];
  EXPECT_EQ(label->rect.left, p.x);
  int top = 0, bottom = 0;
  view->Tick.GetVolumeTitleSpan(&top, &bottom);
  EXPECT_EQ(label->rect.top, bottom + 1);
}

TEST_F(TrendTickChartTest, AverageLineAndItsCaptionOnlyWithTheOption) {
  struct Case {
    const char *name;
    bool option;
  } cases[] = {{"option on", true}, {"option off", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TRendForm *view = OpenTickChart();
    ASSERT_NE(view, nullptr);
    if (!c.option) {
      view->attributes.property |= kTrendOptionNoTickAverage;
      view->Tick.SetAverageOption(false);
    }
    SetTicks(view, ThreeAMinute(90));
    EXPECT_TRUE(BufferHasText(view, "闪电走势"));
    EXPECT_EQ(BufferHasText(view, "均线"), c.option);
    RECT plot{};
    view->Tick.GetPlotRect(&plot);
    EXPECT_EQ(CountColour(view->BackBuffer, plot, SchemeColour(45)) > 0, c.option) << "average line";
    EXPECT_GT(CountColour(view->BackBuffer, plot, SchemeColour(44)), 0) << "price line";
    ClosePage();
  }
}

TEST_F(TrendTickChartTest, GridCaptionsAndQuoteStrip) {
  TRendForm *view = OpenTickChart();
  ASSERT_NE(view, nullptr);
  SetTicks(view, ThreeAMinute(100));
  const _Tick &tick = view->Tick;
  // Captions.
  EXPECT_TRUE(BufferHasText(view, "沪铜(" + Code(kFutures, 1) + ")"));
  EXPECT_TRUE(BufferHasText(view, "成交量"));
  EXPECT_TRUE(BufferHasText(view, "持仓量"));
  // The quote strip starts at x = 103.
  bool strip = false;
  for (const auto &t : BufferTexts(view)) {
    if (t.text.find("最新:") != std::string::npos) {
      strip = true;
      EXPECT_EQ(t.rect.left, 103);
    }
  }
  EXPECT_TRUE(strip);
  // The bottom price line runs in the 2-pixel pen across the whole chart, unlabelled.
  const GridLine &bottom = tick.PriceLines()[tick.PriceLineCount() - 1];
  const COLORREF grid = SchemeColour(12);
  for (int x : {static_cast<int>(tick.Chart().left) + 1, bottom.x1 - 5, bottom.x2 + 5}) {
    EXPECT_EQ(DibPixel(view->BackBuffer, x, bottom.y1), grid) << x;
  }
  // Prices end one pixel left of x1, percents start 2 pixels right of x2, 5 above the line.
  const GridLine &first = tick.PriceLines()[0];
  ASSERT_TRUE(first.labelled);
  bool price = false, percent = false;
  for (const auto &t : BufferTexts(view)) {
    if (t.rect.top != first.y1 - 5) continue;
    if (t.rect.right == first.x1 - 1) price = true;
    if (t.rect.left == first.x2 + 2 && t.text.back() == '%') percent = true;
  }
  EXPECT_TRUE(price);
  EXPECT_TRUE(percent);
  // The reference line in the 2-pixel pen.
  const RECT &ref = tick.ReferenceLine();
  ASSERT_NE(ref.right, 0);
  EXPECT_EQ(DibPixel(view->BackBuffer, (ref.left + ref.right) / 2, ref.top), grid);
  SavePng(view, "trend_view_tick_chart.png");
}

TEST_F(TrendTickChartTest, DivisorAndVolumeUnitOfZeroCountAsOne) {
  STKNAME &e = M(kFutures)->names[1];
  e.priceDivisor = 0;
  e.volumeUnit = 0;
  TRendForm *view = OpenTickChart();
  ASSERT_NE(view, nullptr);
  SetTicks(view, ThreeAMinute(60));
  int prices = 0;
  for (const auto &t : BufferTexts(view)) {
    EXPECT_EQ(t.text.find("inf"), std::string::npos) << t.text;
    EXPECT_EQ(t.text.find("nan"), std::string::npos) << t.text;
    prices += t.text.find("40") != std::string::npos ? 1 : 0;
  }
  EXPECT_GT(prices, 0) << "prices in whole units";
}
