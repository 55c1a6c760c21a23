// The quote panel of the chart views: the field formatter and the panel drawn on a page
// (title, price levels, pairs of fields, lines between the groups, the index layout and
// the rectangles of the price levels).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "pages/tests/PageGuiSupport.h"
#include "platform/DrawnTexts.h"
#include "techchart/QuotePanel.h"
#include "techchart/TTechForm.h"
#include "techchart/tests/ChartTestSupport.h"
#include "techchart/tests/ChartViewTestSupport.h"

using namespace chart_test;

namespace {

STKNAME Name(DWORD divisor, DWORD unit, BYTE decimals) {
  STKNAME n{};
  std::snprintf(n.code, sizeof n.code, "ag2406");
  std::snprintf(n.name, sizeof n.name, "白银");
  n.priceDivisor = divisor;
  n.volumeUnit = unit;
  n.decimals = decimals;
  return n;
}

STKREAL Quote() {
  STKREAL q{};
  q.reference = 550000;
  q.open = 549000;
  q.high = 552500;
  q.low = 548000;
  q.last = 551000;
  q.volume = 12345;
  q.amount = 67890;
  q.lastVolume = 7;
  for (int i = 0; i < 5; ++i) {
    q.bid[i] = {static_cast<DWORD>(550900 - 100 * i), static_cast<float>(10 + i)};
    q.ask[i] = {static_cast<DWORD>(551100 + 100 * i), static_cast<float>(20 + i)};
  }
  return q;
}

TEST(QuoteFieldFormat, KindsTextsAndColours) {
  const STKNAME name = Name(100, 1, 2);
  const STKREAL q = Quote();
  TradeDetailTotals trade;
  trade.outer = 300;
  trade.inner = 200;
  trade.turnover = 551050.0f * 500;  // sum of integer price x volume
  trade.volume = 500;
  QuoteFieldSource s;
  s.name = &name;
  s.quote = &q;
  s.marketKind = 2;
  s.trade = &trade;
  struct Case {
    int kind;
    const char *text;
    int colour;
  } cases[] = {
      {0, "5510.00", 20},   {1, "5510.50", 20},  {2, "10.00", 20},   {3, "5500.00", 19},
      {4, "0.18%", 20},     {5, "5490.00", 18},  {6, "12345", 32},   {7, "5525.00", 20},
      {8, "7", 32},         {9, "5480.00", 18},  {10, "67890", 32},  {12, "300", 20},
      {13, "200", 18},      {14, "-29.41%", 18}, {15, "-50", 18},    {16, "5509.00", 20},
      {20, "5505.00", 20},  {21, "10", 32},      {25, "14", 32},     {26, "5511.00", 20},
      {30, "5515.00", 20},  {31, "20", 32},      {35, "24", 32},     {36, "---", 19},
  };
  char text[64];
  for (const Case &c : cases) {
    EXPECT_EQ(FormatQuoteField(s, text, sizeof text, c.kind), c.colour) << c.kind;
    EXPECT_STREQ(text, c.text) << c.kind;
  }
}

TEST(QuoteFieldFormat, MissingValuesIndexLevelsAndZeroUnits) {
  STKNAME name = Name(0, 0, 200);  // divisor and unit of 0 count as 1; decimals clamped
  STKREAL q = Quote();
  q.last = 0;
  QuoteFieldSource s;
  s.name = &name;
  s.quote = &q;
  s.marketKind = 1;
  char text[64];
  // No deal yet.
  for (int kind : {0, 1, 2}) {
    FormatQuoteField(s, text, sizeof text, kind);
    EXPECT_STREQ(text, "---") << kind;
  }
  EXPECT_EQ(FormatQuoteField(s, text, sizeof text, 4), 19);
  EXPECT_STREQ(text, "0.00%");
  // A deal but no previous close: no change, no previous close (never the last price).
  q.last = 12100;
  const DWORD reference = q.reference;
  q.reference = 0;
  for (int kind : {2, 3}) {
    EXPECT_EQ(FormatQuoteField(s, text, sizeof text, kind), 19) << kind;
    EXPECT_STREQ(text, "---") << kind;
  }
  q.reference = reference;
  q.last = 0;
  // Outer and inner without a trade-detail agent.
  FormatQuoteField(s, text, sizeof text, 12);
  EXPECT_STREQ(text, "---");
  // Volumes in units of 1.
  FormatQuoteField(s, text, sizeof text, 6);
  EXPECT_STREQ(text, "12345");
  // Levels of an index category, and its bid-ask ratio without volumes.
  s.indexCategory = true;
  for (int kind : {16, 21, 26, 35, 14}) {
    EXPECT_EQ(FormatQuoteField(s, text, sizeof text, kind), 19) << kind;
    EXPECT_STREQ(text, "---") << kind;
  }
  // No instrument.
  s.name = nullptr;
  EXPECT_EQ(FormatQuoteField(s, text, sizeof text, 0), 19);
  EXPECT_STREQ(text, "---");
}

TEST(QuoteFieldFormat, AverageOfAStockMarketScaledToThePrice) {
  const STKNAME name = Name(100, 100, 2);
  STKREAL q = Quote();
  q.volume = 1000;
  q.amount = 551000;  // 551 per unit: scaled by ten to lie near 5510
  QuoteFieldSource s;
  s.name = &name;
  s.quote = &q;
  s.marketKind = 1;
  char text[64];
  FormatQuoteField(s, text, sizeof text, 1);
  EXPECT_STREQ(text, "5510.00");
}

// ---- The panel on a page ----

constexpr COLORREF kLine = RGB(160, 0, 0);  // COLOR12 of the fixture

class QuotePanelTest : public chart_view_test::ChartViewTest {
 protected:
  void SetUp() override {
    ChartViewTest::SetUp();
    data.quotes[Key(kMain)] = chart_test_quote();
  }
  static STKREAL chart_test_quote() {
    STKREAL q = Quote();
    for (int i = 1; i < 5; ++i) q.bid[i] = q.ask[i] = PRICEVOL{0, 0};
    return q;
  }

  // The panel's texts top to bottom, left to right, with their places in MsgPage.
  std::vector<platform::DrawnText> PanelTexts(TTechForm *chart) {
    std::vector<platform::DrawnText> out;
    const RECT m{chart->MsgPage->Left(), chart->MsgPage->Top(), chart->MsgPage->Left() + chart->MsgPage->Width(),
                 chart->MsgPage->Top() + chart->MsgPage->Height()};
    for (platform::DrawnText t : platform::DrawnTexts(chart->Panel1->Handle(), false)) {
      if (t.rect.top < m.top || t.rect.top >= m.bottom) continue;
      t.rect.left -= m.left;
      t.rect.right -= m.left;
      t.rect.top -= m.top;
      t.rect.bottom -= m.top;
      out.push_back(t);
    }
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) {
      return a.rect.top + a.rect.bottom < b.rect.top + b.rect.bottom;
    });
    return out;
  }
  // Rows of texts (texts whose vertical centres agree within 2 px), each left to right.
  std::vector<std::vector<std::string>> Rows(TTechForm *chart) {
    std::vector<std::vector<std::pair<int, std::string>>> rows;
    int centre = -1000;
    for (const auto &t : PanelTexts(chart)) {
      const int c = (t.rect.top + t.rect.bottom) / 2;
      if (rows.empty() || std::abs(c - centre) > 2) {
        rows.push_back({});
        centre = c;
      }
      rows.back().push_back({t.rect.left, t.text});
    }
    std::vector<std::vector<std::string>> out;
    for (auto &row : rows) {
      std::stable_sort(row.begin(), row.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
      out.push_back({});
      for (auto &cell : row) out.back().push_back(cell.second);
    }
    return out;
  }
  // The rows of MsgPage drawn in the line colour across the panel's middle.
  std::vector<int> LineRows(TTechForm *chart) {
    std::vector<int> out;
    const int x = chart->MsgPage->Width() / 2 + 1;
    for (int y = 0; y < chart->MsgPage->Height(); ++y) {
      const COLORREF c = static_cast<COLORREF>(driver_.PixelAt(chart->MsgPage, POINT{x, y})) & 0xFFFFFF;
      if (c == kLine) out.push_back(y);
    }
    return out;
  }

};

TEST_F(QuotePanelTest, DefaultListOfAFuturesInstrumentWithOneLevel) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(chart->Panel1->Visible());
  const auto rows = Rows(chart);
  const std::vector<std::vector<std::string>> expected = {
      {"白银(ag2406)"},
      {"卖出", "5511.00", "20"},
      {"买入", "5509.00", "10"},
      {"最新", "5510.00", "均价", "0.00"},  // no trade-detail agent: an average of 0
      {"涨跌", "10.00", "昨结", "5500.00"},
      {"幅度", "0.18%", "开盘", "5490.00"},
      {"总手", "12345", "最高", "5525.00"},
      {"现手", "7", "最低", "5480.00"},
      {"持仓", "67890", "仓差", "---"},
      {"外盘", "---", "内盘", "---"},
  };
  EXPECT_EQ(rows, expected);
  // Lines under the title, after the asks, after the bids, before outer/inner and at the end.
  const std::vector<int> lines = LineRows(chart);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines.back(), chart->MsgPage->Height() - 1);
  EXPECT_EQ(chart->QuotePanelHeight, chart->MsgPage->Height());
  // Level 1 of both sides has its rectangle; the deeper levels none.
  EXPECT_GT(chart->PriceLevelRects[4].bottom, chart->PriceLevelRects[4].top);  // ask 1
  EXPECT_GT(chart->PriceLevelRects[5].bottom, chart->PriceLevelRects[5].top);  // bid 1
  EXPECT_EQ(chart->PriceLevelRects[4].bottom, chart->PriceLevelRects[5].top - 1);
  for (int i : {0, 1, 2, 3, 6, 7, 8, 9}) EXPECT_EQ(chart->PriceLevelRects[i].bottom, 0) << i;
  SavePng(chart, "techchart_quote_panel_one_level.png");
}

TEST_F(QuotePanelTest, AnyDeeperLevelShowsTenLevels) {
  data.quotes[Key(kMain)].ask[3].volume = 1;  // one nonzero byte of ask level 4
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  const auto rows = Rows(chart);
  ASSERT_GE(rows.size(), 11u);
  const char *labels[10] = {"卖五", "卖四", "卖三", "卖二", "卖一", "买一", "买二", "买三", "买四", "买五"};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(rows[1 + i].front(), labels[i]) << i;
  EXPECT_EQ(rows[2], (std::vector<std::string>{"卖四", "---", "1"}));
  EXPECT_EQ(rows[3], (std::vector<std::string>{"卖三", "---", "0"}));
  // Rectangles: ask 5 at index 0 on top, bid 5 at index 9 at the bottom, row under row.
  for (int i = 0; i < 9; ++i) EXPECT_LE(chart->PriceLevelRects[i].bottom, chart->PriceLevelRects[i + 1].top) << i;
  EXPECT_EQ(chart->PriceLevelRects[0].right, chart->MsgPage->Width());
  SavePng(chart, "techchart_quote_panel_ten_levels.png");
}

TEST_F(QuotePanelTest, DoubleClickPricesOfTheLevels) {
  data.quotes[Key(kMain)] = Quote();
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  auto centreOf = [&](const char *label) {
    for (const auto &t : PanelTexts(chart)) {
      if (t.text == label) return POINT{(t.rect.left + t.rect.right) / 2, (t.rect.top + t.rect.bottom) / 2};
    }
    ADD_FAILURE() << label;
    return POINT{-1, -1};
  };
  struct Case {
    const char *label;
    bool hit;
    double price;
    int side;
  } cases[] = {{"卖一", true, 5511.00, 1}, {"卖五", true, 5515.00, 1}, {"买一", true, 5509.00, 0},
               {"买五", true, 5505.00, 0}, {"白银(ag2406)", false, 0, 0}, {"最新", false, 0, 0}};
  for (const Case &c : cases) {
    const POINT p = centreOf(c.label);
    double price = 0;
    int side = -1;
    EXPECT_EQ(chart->OrderPriceAt(p.x, p.y, &price, &side), c.hit) << c.label;
    if (!c.hit) continue;
    EXPECT_DOUBLE_EQ(price, c.price) << c.label;
    EXPECT_EQ(side, c.side) << c.label;
    // The volume column of the row counts as well.
    EXPECT_TRUE(chart->OrderPriceAt(chart->MsgPage->Width() - 2, p.y, &price, &side)) << c.label;
  }
}

TEST_F(QuotePanelTest, DoubleClickHandsThePriceToTheOrderEntry) {
  data.quotes[Key(kMain)] = Quote();
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  struct Case {
    const char *label;
    const char *order;  // "" for nothing
  } cases[] = {{"卖一", "SetOrderPriceFromChart 3:1 5511.00 buy"},
               {"买五", "SetOrderPriceFromChart 3:1 5505.00 sell"},
               {"白银(ag2406)", ""}};
  for (const Case &c : cases) {
    POINT at{-1, -1};
    for (const auto &t : PanelTexts(chart)) {
      if (t.text == c.label) at = POINT{(t.rect.left + t.rect.right) / 2, (t.rect.top + t.rect.bottom) / 2};
    }
    ASSERT_GE(at.x, 0) << c.label;
    FrameTrace().clear();
    driver_.DoubleClick(chart->MsgPage, at);
    std::vector<std::string> orders;
    for (const std::string &t : FrameTrace()) {
      if (t.rfind("SetOrderPriceFromChart", 0) == 0) orders.push_back(t);
    }
    EXPECT_EQ(orders, *c.order != 0 ? std::vector<std::string>{c.order} : std::vector<std::string>{}) << c.label;
  }
}

TEST_F(QuotePanelTest, IndexOfAStockMarketShowsTheNineIndexRows) {
  data.marketKinds[kMain.market] = 1;
  data.indexes[Key(kMain)] = true;
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  const auto rows = Rows(chart);
  ASSERT_EQ(rows.size(), 10u);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(rows[1 + i].front(), kIndexPanelLabels[i]) << i;
  EXPECT_EQ(rows[1], (std::vector<std::string>{"最新指数", "5510.00"}));
  EXPECT_EQ(rows[9], (std::vector<std::string>{"总成交额", "6.79"}));
  for (const RECT &r : chart->PriceLevelRects) EXPECT_EQ(r.bottom, 0);
  SavePng(chart, "techchart_quote_panel_index.png");
}

TEST_F(QuotePanelTest, ListsEndingInTheLeftColumnAndCodesWithoutLabels) {
  struct Case {
    std::vector<BYTE> codes;
    std::vector<std::vector<std::string>> rows;
  } cases[] = {
      // The last field alone in the left column still takes its row.
      {{1, 2, 6}, {{"白银(ag2406)"}, {"最新", "5510.00", "均价", "0.00"}, {"开盘", "5490.00"}}},
      // Codes without a label are left out; a group change closes a pending left field.
      {{1, 22, 13, 27}, {{"白银(ag2406)"}, {"最新", "5510.00"}, {"外盘", "---"}, {"卖出", "5511.00", "20"}}},
  };
  for (const Case &c : cases) {
    ClosePage();
    TTechForm *chart = OpenChart();
    ASSERT_NE(chart, nullptr);
    std::memset(chart->attributes.detail, 0, sizeof chart->attributes.detail);
    std::copy(c.codes.begin(), c.codes.end(), chart->attributes.detail);
    chart->PaintQuotePanel();
    driver_.Pump();
    EXPECT_EQ(Rows(chart), c.rows);
    // Title line, one line per group change, closing line.
    EXPECT_EQ(LineRows(chart).size(), c.rows.size() - (c.codes.size() == 3 ? 1u : 0u));
  }
}

TEST_F(QuotePanelTest, NoInstrumentFillsThePanel) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  const STKNAME kept = data.names[Key(kMain)];
  data.names.clear();
  chart->PaintQuotePanel();
  EXPECT_TRUE(PanelTexts(chart).empty());
  EXPECT_TRUE(LineRows(chart).empty());
  for (const RECT &r : chart->PriceLevelRects) EXPECT_EQ(r.bottom, 0);
  data.names[Key(kMain)] = kept;
}

}  // namespace
