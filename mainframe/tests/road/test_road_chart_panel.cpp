// The charts of a trading-market contract as a trader reads them, against the quote peer:
// the information panel beside the chart (quote panel and tick list) follows the pushed
// deals; paging to the next contract shows that contract's ticks; typing on the technical
// chart opens the keyboard wizard, and after its choice the keys reach the chart again.
#include <string>

#include "datacore/CDataAgent.h"
#include "mainframe/tests/road/RoadTradingSupport.h"
#include "platform/DrawnTexts.h"
#include "techchart/TDrawView.h"
#include "techchart/TTechForm.h"

namespace {

class RoadChartPanel : public RoadTradingViews {
 protected:
  static TDrawView *Chart(IView *view) { return dynamic_cast<TDrawView *>(ViewControl(view)); }

  // True when the tick list draws the text.
  bool TickListShows(TDrawView *chart, const std::string &text) {
    return platform::FindDrawnText(driver.DrawnTexts(chart->StringGrid1), text) != nullptr;
  }
  // A contract of the account other than `code`.
  std::string OtherContract(const std::string &code) const {
    for (const auto &c : account.contracts)
      if (c.code != code) return c.code;
    return std::string();
  }
};

TEST_F(RoadChartPanel, RoadTheInformationPanelFollowsPushedDealsInBothCharts) {
  const std::string code = FreshContract();
  ASSERT_FALSE(code.empty());
  const double tick = Contract(code)->tick;
  const double base = Contract(code)->price;
  IView *trend = OpenChart(code, false);
  ASSERT_NE(trend, nullptr);
  struct Step {
    bool technical;
    double price;
  };
  const Step steps[] = {{false, base + 7 * tick}, {false, base + 9 * tick}, {true, base - 6 * tick}, {true, base - 8 * tick}};
  for (const Step &s : steps) {
    SCOPED_TRACE(s.technical ? "technical chart" : "trend chart");
    if (s.technical && !FindView(VIEW_TECH)) {
      TControl *kline = driver.FindByCaption("K线图", frame);
      ASSERT_NE(kline, nullptr);
      driver.Click(kline);
      Run(3000);
    }
    TDrawView *chart = Chart(FindView(s.technical ? VIEW_TECH : VIEW_TREND));
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(chart->Panel1->Visible());
    const float volume = TDataIO::Market(sim::kBrokerContractMarket)->quotes[quotes->Index(code)].volume;
    ASSERT_TRUE(Deal(code, s.price));
    Run(1000);
    const STKREAL &q = TDataIO::Market(sim::kBrokerContractMarket)->quotes[quotes->Index(code)];
    ASSERT_GT(q.volume, volume);
    const STKNAME *name = TDataIO::GetNameEntry(chart->Instrument().Packed());
    ASSERT_NE(name, nullptr);
    char lots[32];
    std::snprintf(lots, sizeof lots, "%.0f", q.volume / (name->volumeUnit ? name->volumeUnit : 1));
    // The panel's last price, total volume and the pushed deal at the end of the tick list.
    EXPECT_EQ(PanelValue(chart, "最新"), PriceText(code, s.price));
    EXPECT_EQ(PanelValue(chart, "总手"), lots);
    EXPECT_TRUE(TickListShows(chart, PriceText(code, s.price))) << PriceText(code, s.price);
    // The outer or inner volume counts the deal.
    EXPECT_TRUE(PanelValue(chart, "外盘") != "---" || PanelValue(chart, "内盘") != "---");
  }
  Shot(Chart(FindView(VIEW_TECH)), "tech_chart_moving_panel");
  // After the day's close the price series take no more pushes; the quote panel still
  // shows what the quote says.
  TDataIO::Market(sim::kBrokerContractMarket)->SetClock(PackTime(2024, 5, 7, 8, 0));  // 16:00 at +8
  TDrawView *chart = Chart(FindView(VIEW_TECH));
  ASSERT_NE(chart, nullptr);
  const double late = base + 12 * tick;
  ASSERT_TRUE(Deal(code, late));
  Run(1000);
  EXPECT_EQ(PanelValue(chart, "最新"), PriceText(code, late));
}

// A long session: more deals than the tick list holds. Once it is full a new deal changes
// neither its row count nor its top row, yet the rows keep moving up: the newest deal stands
// in the bottom row, the one before it right above.
TEST_F(RoadChartPanel, RoadTheTickListKeepsMovingOnceItIsFull) {
  const std::string code = FreshContract();
  ASSERT_FALSE(code.empty());
  IView *view = OpenChart(code, true);
  ASSERT_NE(view, nullptr);
  TDrawView *chart = Chart(view);
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(chart->Panel1->Visible());
  const double tick = Contract(code)->tick;
  const double base = Contract(code)->price - 40 * tick;
  const int deals = kLatestDealsShown + 15;
  for (int k = 1; k <= deals; ++k) ASSERT_TRUE(Deal(code, base + k * tick)) << k;
  Run(1000);
  EXPECT_EQ(chart->StringGrid1->RowCount(), kLatestDealsShown + 1);
  const auto texts = driver.DrawnTexts(chart->StringGrid1);
  const platform::DrawnText *newest = platform::FindDrawnText(texts, PriceText(code, base + deals * tick));
  ASSERT_NE(newest, nullptr) << "the newest deal is not drawn";
  const platform::DrawnText *before = platform::FindDrawnText(texts, PriceText(code, base + (deals - 1) * tick));
  ASSERT_NE(before, nullptr) << "the deal before it is not drawn";
  EXPECT_LT(before->rect.top, newest->rect.top);
  for (const platform::DrawnText &t : texts) EXPECT_LE(t.rect.top, newest->rect.top) << t.text;
  Shot(chart, "tech_chart_full_tick_list");
}

TEST_F(RoadChartPanel, RoadPagingTheTechnicalChartListsTheNewContractsTicks) {
  const std::string code = FreshContract();
  ASSERT_FALSE(code.empty());
  IView *view = OpenChart(code, true);
  ASSERT_NE(view, nullptr);
  TDrawView *chart = Chart(view);
  ASSERT_NE(chart, nullptr);
  const STKPTR first = view->Instrument();
  ASSERT_TRUE(Deal(code, Contract(code)->price + 11 * Contract(code)->tick));
  Run(1000);
  ASSERT_TRUE(TickListShows(chart, PriceText(code, Contract(code)->price + 11 * Contract(code)->tick)));
  for (const char *key : {"PageDown", "PageUp", "PageDown"}) {
    SCOPED_TRACE(key);
    chart->SetFocus();
    WORD vk = std::string(key) == "PageDown" ? VK_NEXT : VK_PRIOR;
    driver.PressKey(vk);
    Run(2000);
    const STKPTR now = view->Instrument();
    if (std::string(key) == "PageUp") {
      EXPECT_TRUE(now.SameAs(first));
    } else {
      EXPECT_FALSE(now.SameAs(first));
    }
    const STKNAME *entry = TDataIO::GetNameEntry(now.Packed());
    ASSERT_NE(entry, nullptr);
    std::string shown;
    for (const auto &c : account.contracts)
      if (quotes->Index(c.code) == now.index) shown = c.code;
    ASSERT_FALSE(shown.empty());
    const std::string other = shown == code ? OtherContract(code) : code;
    // A deal of the shown contract is listed; one of another contract is not.
    const double mine = Contract(shown)->price + 13 * Contract(shown)->tick;
    const double theirs = Contract(other)->price - 17 * Contract(other)->tick;
    ASSERT_TRUE(Deal(other, theirs));
    ASSERT_TRUE(Deal(shown, mine));
    Run(1000);
    EXPECT_TRUE(TickListShows(chart, PriceText(shown, mine))) << PriceText(shown, mine);
    EXPECT_FALSE(TickListShows(chart, PriceText(other, theirs))) << PriceText(other, theirs);
  }
}

TEST_F(RoadChartPanel, RoadTypingOnTheTechnicalChartOpensTheWizardAndKeysWorkAfterItsChoice) {
  const std::string code = FreshContract();
  ASSERT_FALSE(code.empty());
  IView *view = OpenChart(code, true);
  ASSERT_NE(view, nullptr);
  TDrawView *chart = Chart(view);
  ASSERT_NE(chart, nullptr);
  const std::string other = OtherContract(code);
  ASSERT_FALSE(other.empty());
  // The other contract's code typed on the chart, Enter in the wizard: the chart shows it.
  driver.Click(chart, POINT{chart->ClientWidth() / 4, chart->ClientHeight() / 2});
  driver.Pump();
  bool wizardShown = false;
  driver.AnswerNextModal([&] {
    for (int i = 0; i < Screen->FormCount(); ++i) {
      TCustomForm *form = Screen->Forms(i);
      if (form && form->Visible() && form->Caption() == "智能键盘") wizardShown = true;
    }
    driver.TypeText(other.substr(1));
    driver.Pump();
    driver.PressKey("Enter");
  });
  driver.TypeText(other.substr(0, 1));
  Run(2000);
  ASSERT_TRUE(wizardShown);
  ASSERT_EQ(view->Instrument().index, quotes->Index(other));
  // Without a click, the keys reach the chart the wizard acted on: PageDown moves it on.
  const HWND focus = GetFocus();
  EXPECT_TRUE(focus == chart->Handle() || IsChild(chart->Handle(), focus));
  driver.PressKey(VK_NEXT);
  Run(2000);
  EXPECT_NE(view->Instrument().index, quotes->Index(other));
}

}  // namespace
