// What a trader reads on the views of the shipped installation, against the quote peer:
// the minute trend's average line stands apart from its price line in the shipped colour
// themes; the board's 幅度% of a contract that trades at its previous close is 0.00; a
// two-decimal contract's tick list shows its prices whole (not "***"); the changes of a page
// the user saved come back after the exit through 系统 > 退出系统.
#include <string>

#include "chartdraw/DibBitmap.h"
#include "mainframe/tests/road/RoadTradingSupport.h"
#include "pages/TPageMngr.h"
#include "platform/DrawnTexts.h"
#include "techchart/ChartPaint.h"
#include "techchart/TDrawView.h"
#include "techchart/TTechForm.h"
#include "trendchart/TRendForm.h"

namespace {

class RoadTraderViews : public RoadTradingViews {
 protected:
  static TDrawView *Chart(IView *view) { return dynamic_cast<TDrawView *>(ViewControl(view)); }
  // The first drawn text of the control that equals `text`, or null.
  const platform::DrawnText *Drawn(TWinControl *control, const std::string &text) {
    texts = driver.DrawnTexts(control);
    return platform::FindDrawnText(texts, text);
  }
  // The account's contract whose code starts with `prefix`.
  std::string ContractOf(const std::string &prefix) const {
    for (const auto &c : account.contracts)
      if (c.code.compare(0, prefix.size(), prefix) == 0) return c.code;
    return std::string();
  }
  std::vector<platform::DrawnText> texts;
};

// Pixels of a colour inside a rectangle of a back buffer.
int CountColour(const EDibBitmap &buffer, const RECT &r, COLORREF colour) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += DibPixel(buffer, x, y) == colour ? 1 : 0;
  return n;
}

TEST_F(RoadTraderViews, RoadTheMinuteTrendsAverageLineHasAColourOfItsOwn) {
  const std::string code = FreshContract();
  ASSERT_FALSE(code.empty());
  IView *view = OpenChart(code, false);
  ASSERT_NE(view, nullptr);
  const double tick = Contract(code)->tick, base = Contract(code)->price;
  for (int k : {12, -9, 15}) ASSERT_TRUE(Deal(code, base + k * tick));
  Run(2000);
  auto *trend = dynamic_cast<TRendForm *>(ViewControl(view));
  ASSERT_NE(trend, nullptr);
  // The captions name the two lines in their colours.
  const platform::DrawnText *price = Drawn(trend, "分时走势");
  ASSERT_NE(price, nullptr);
  const COLORREF priceColour = price->color;
  const platform::DrawnText *average = Drawn(trend, "均线");
  ASSERT_NE(average, nullptr);
  EXPECT_NE(average->color, priceColour) << "the average line is told from the price line by its colour";
  EXPECT_EQ(priceColour, SchemeColour(44));
  EXPECT_EQ(average->color, SchemeColour(45));
  // Both lines are drawn in the price pane, each in its own colour.
  const _TickData *day = trend->MultiTrend.Newest();
  ASSERT_NE(day, nullptr);
  ASSERT_GE(day->PointCount(), 2);
  const RECT plot{day->Column().left, day->PriceLines()[0].y1, day->Column().right, day->PricePane().bottom};
  EXPECT_GT(CountColour(trend->BackBuffer, plot, SchemeColour(44)), 0) << "price line";
  EXPECT_GT(CountColour(trend->BackBuffer, plot, SchemeColour(45)), 0) << "average line";
  Shot(trend, "minute_trend_average_line");
}

TEST_F(RoadTraderViews, RoadAContractTradingAtItsPreviousCloseShowsAZeroChangeInPercent) {
  const std::string code = FreshContract();
  ASSERT_FALSE(code.empty());
  TReport *board = ShowTradingMarket(false);
  ASSERT_NE(board, nullptr);
  const int row = BoardRow(board, code);
  ASSERT_GT(row, 0);
  const int index = quotes->Index(code);
  // A first deal of the day gives the contract its quote (with the previous close).
  ASSERT_TRUE(Deal(code, Contract(code)->price + 3 * Contract(code)->tick));
  const STKREAL &q = TDataIO::Market(sim::kBrokerContractMarket)->quotes[index];
  const STKNAME *name = TDataIO::GetNameEntry(STKPTR{static_cast<uint8_t>(sim::kBrokerContractMarket), 0,
                                                     static_cast<uint16_t>(index)}
                                                  .Packed());
  ASSERT_NE(name, nullptr);
  ASSERT_NE(q.reference, 0u);
  const double reference = static_cast<double>(q.reference) / (name->priceDivisor ? name->priceDivisor : 1);
  ASSERT_TRUE(Deal(code, reference));
  Run(2000);
  ASSERT_EQ(q.last, q.reference);
  board->DrawGrid1->Invalidate();
  driver.Pump();
  // The cell of the row under the column titled "幅度%", and the one titled "涨跌".
  auto cellText = [&](const std::string &title) -> std::string {
    texts = driver.DrawnTexts(board->DrawGrid1);
    const platform::DrawnText *t = platform::FindDrawnText(texts, title);
    if (!t) return "(no column " + title + ")";
    const int x = (t->rect.left + t->rect.right) / 2;
    for (int c = 0; c < board->DrawGrid1->ColCount(); ++c) {
      const RECT head = board->DrawGrid1->CellRect(c, 0);
      if (x < head.left || x >= head.right) continue;
      const RECT cell = board->DrawGrid1->CellRect(c, row);
      for (const auto &d : texts)
        if (d.rect.left >= cell.left && d.rect.right <= cell.right + 1 && d.rect.top >= cell.top &&
            d.rect.bottom <= cell.bottom + 1)
          return d.text;
    }
    return "(no cell)";
  };
  EXPECT_EQ(cellText("幅度%"), "0.00");
  EXPECT_EQ(cellText("涨跌"), PriceText(code, 0.0));
  Shot(board, "board_zero_change");
}

TEST_F(RoadTraderViews, RoadTheTickListOfATwoDecimalContractShowsItsPrices) {
  const std::string gold = ContractOf("au");
  ASSERT_FALSE(gold.empty());
  const sim::BrokerContract *contract = Contract(gold);
  ASSERT_EQ(sim::ContractDecimals(contract->tick), 2);
  IView *view = OpenChart(gold, false);
  ASSERT_NE(view, nullptr);
  TDrawView *chart = Chart(view);
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(chart->Panel1->Visible());
  std::vector<std::string> prices;
  for (int k : {7, 13, -5}) {
    const double p = contract->price + k * contract->tick;
    ASSERT_TRUE(Deal(gold, p));
    prices.push_back(PriceText(gold, p));
  }
  Run(2000);
  texts = driver.DrawnTexts(chart->StringGrid1);
  for (const std::string &p : prices) EXPECT_NE(platform::FindDrawnText(texts, p), nullptr) << p;
  EXPECT_NE(platform::FindDrawnText(texts, "价格"), nullptr);
  // Every price, volume and time fits its column. Only the header's first cell may hold
  // "***": it names the market's category ("上海期货", four characters), wider than the
  // column of three and a half characters that the time needs.
  const RECT category = chart->StringGrid1->CellRect(0, 0);
  for (const auto &t : texts) {
    if (t.text != "***") continue;
    EXPECT_TRUE(t.rect.left >= category.left && t.rect.top >= category.top && t.rect.bottom <= category.bottom + 1)
        << "\"***\" at x " << t.rect.left << ", y " << t.rect.top;
  }
  // The quote panel above the list shows every value.
  for (const auto &t : driver.DrawnTexts(chart->Panel1))
    if (t.rect.bottom <= chart->StringGrid1->Top()) EXPECT_NE(t.text, "***") << "at x " << t.rect.left << ", y " << t.rect.top;
  Shot(chart, "gold_tick_list");
}

TEST_F(RoadTraderViews, RoadTheChangesOfAPageTheUserSavedComeBackAfterTheExit) {
  const std::string code = FreshContract();
  ASSERT_FALSE(code.empty());
  ASSERT_NE(OpenChart(code, false), nullptr);
  // The default page saved as the user's own at the exit, named in the page manager.
  platform::MessageBoxScript::Clear();
  platform::MessageBoxScript::QueueAnswer(IDYES);
  driver.AnswerNextModal([this] {
    auto *dialog = dynamic_cast<TPageMngr *>(driver.ActiveForm());
    ASSERT_NE(dialog, nullptr);
    dialog->Edit1->SetText("我的页面");
    driver.Click(dialog->Button1);
  });
  ASSERT_TRUE(Close());
  EndTrading();

  // The next start shows that page; the user changes it (the trend becomes the K-line chart)
  // and exits, answering the one question.
  ASSERT_TRUE(StartShown());
  IView *trend = FindView(VIEW_TREND);
  ASSERT_NE(trend, nullptr);
  ASSERT_EQ(trend->Instrument().index, quotes->Index(code));
  TControl *kline = driver.FindByCaption("K线图", frame);
  ASSERT_NE(kline, nullptr);
  driver.Click(kline);
  Run(3000);
  auto *tech = dynamic_cast<TTechForm *>(ViewControl(FindView(VIEW_TECH)));
  ASSERT_NE(tech, nullptr);
  ASSERT_TRUE(ChooseFromMenuBar("图表", "变换周期(&C)/60分钟"));
  Run(2000);
  ASSERT_EQ(tech->attributes.period, 7);
  platform::MessageBoxScript::Clear();
  platform::MessageBoxScript::QueueAnswer(IDYES);
  ASSERT_TRUE(ChooseFromMenuBar("系统", "退出系统"));
  EXPECT_EQ(Boxes("退出金融投资分析系统？  "), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records().size(), 1u);
  EndTrading();

  // The start after shows the changed page.
  platform::MessageBoxScript::Clear();
  ASSERT_TRUE(StartShown());
  IView *chart = FindView(VIEW_TECH);
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->Instrument().index, quotes->Index(code));
  EXPECT_EQ(FindView(VIEW_TREND), nullptr);
  tech = dynamic_cast<TTechForm *>(ViewControl(chart));
  ASSERT_NE(tech, nullptr);
  EXPECT_EQ(tech->attributes.period, 7) << "60分钟";
}

}  // namespace
