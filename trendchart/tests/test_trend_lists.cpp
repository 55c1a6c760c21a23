// The trend view's two lists as drawn: the trade-detail grid (columns, opened and closed
// lots, the nature of each trade, rows without a last price) and the distribution grid
// (levels with bars, shares and buying ratios, trade classes, volumes below one lot and a
// narrow grid).
#include <gtest/gtest.h>

#include <string>

#include "datacore/TTradeTime.h"
#include "platform/DrawnTexts.h"
#include "techchart/ChartPaint.h"
#include "trendchart/TradeDetail.h"
#include "trendchart/tests/TrendViewSupport.h"

namespace {

struct Trade {
  float volume;
  float openInterest;
  BYTE side;
};

std::vector<TickRecord> MakeTrades(const std::vector<Trade> &given, DWORD base = 4000) {
  std::vector<TickRecord> out;
  int i = 0;
  for (const Trade &g : given) {
    TickRecord t{};
    t.time = PackTime(2024, 3, 1, 10, i % 60);
    t.price = base + static_cast<DWORD>(i % 3);
    t.volume = g.volume;
    t.amount = g.openInterest;
    t.side = g.side;
    out.push_back(t);
    ++i;
  }
  return out;
}

}  // namespace

TEST(TradeDetailFigures, OpenedAndClosedByCategory) {
  struct Case {
    double lots, change;
    int category;
    double opened, closed;
  } cases[] = {
      {10, 4, 3, 14, 6},  // one-sided open interest: the whole change
      {10, 4, 0, 7, 3},   // elsewhere half of each
      {10, -10, 1, 0, 10},
      {6, 0, 3, 6, 6},
  };
  for (const Case &c : cases) {
    const OpenedClosed r = DetailOpenedClosed(c.lots, c.change, c.category);
    EXPECT_DOUBLE_EQ(r.opened, c.opened) << c.lots << " " << c.change << " " << c.category;
    EXPECT_DOUBLE_EQ(r.closed, c.closed) << c.lots << " " << c.change << " " << c.category;
  }
}

TEST(TradeDetailFigures, NatureOfATrade) {
  struct Case {
    double change, lots;
    int side;
    const char *nature;
  } cases[] = {
      {0, 5, 0, "多头换"},  {0, 5, 1, "空头换"},  {5, 5, 0, "双开仓"},  {-6, 6, 1, "双平仓"},
      {-2, 5, 0, "空头平"}, {-2, 5, 1, "多头平"}, {3, 5, 0, "多头开"}, {3, 5, 1, "空头开"},
      {0.4, 5, 1, "空头换"},  // a change below one lot counts as none
  };
  for (const Case &c : cases) EXPECT_STREQ(DetailNature(c.change, c.lots, c.side), c.nature) << c.change << " " << c.lots;
}

class TrendListsTest : public TrendViewTest {
 protected:
  void SetUp() override {
    TrendViewTest::SetUp();
    ColorTable[16] = 0x181818;  // odd rows
    ColorTable[30] = 0xFFFF00;  // values
    ColorTable[37] = 0x00A0FF;  // the most active level
    ColorTable[47] = 0x909090;  // volumes, unchanged part
    ColorTable[62] = 0x101010;  // even rows
    ColorTable[63] = 0x603000;  // selected row
  }
  TRendForm *OpenList(int command, STKPTR stk = Instrument(kFutures)) {
    TRendForm *view = Open(stk);
    if (view == nullptr) return nullptr;
    view->ViewCommand(command);
    EXPECT_GE(view->TickAgent, 0);
    return view;
  }
  // The texts drawn in a cell of a grid.
  std::vector<std::string> CellTexts(TDrawGrid *grid, int col, int row) {
    driver_.Pump();
    const RECT cell = grid->CellRect(col, row);
    std::vector<std::string> out;
    for (const auto &t : platform::DrawnTexts(grid->Handle(), false)) {
      const int cx = (t.rect.left + t.rect.right) / 2, cy = (t.rect.top + t.rect.bottom) / 2;
      if (cx >= cell.left && cx < cell.right && cy >= cell.top && cy < cell.bottom) out.push_back(t.text);
    }
    return out;
  }
  std::string CellText(TDrawGrid *grid, int col, int row) {
    const auto texts = CellTexts(grid, col, row);
    std::string s;
    for (const auto &t : texts) s += (s.empty() ? "" : "|") + t;
    return s;
  }
  static std::string Trim(const std::string &s) {
    const size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
  }
  int CountColour(TDrawGrid *grid, const RECT &r, COLORREF colour) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) n += driver_.PixelAt(grid, POINT{x, y}) == static_cast<TColor>(colour) ? 1 : 0;
    }
    return n;
  }
};

TEST_F(TrendListsTest, DetailColumnsByMarket) {
  struct Case {
    int market;
    int columns;
  } cases[] = {{kFutures, 7}, {kDayMarket, 4}};
  const char *headers[7] = {"时间", "成交价", "涨跌", "现手", "开仓", "平仓", "买卖性质"};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.market);
    TRendForm *view = OpenList(28, Instrument(c.market));
    ASSERT_NE(view, nullptr);
    SetTicks(view, MakeTrades({{2, 100, 0}}));
    ASSERT_EQ(view->DrawGrid1->ColCount(), c.columns);
    for (int col = 0; col < c.columns; ++col) EXPECT_EQ(CellText(view->DrawGrid1, col, 0), headers[col]);
    ClosePage();
  }
}

TEST_F(TrendListsTest, DetailRowsOpenedClosedAndNature) {
  TRendForm *view = OpenList(28);
  ASSERT_NE(view, nullptr);
  // The day record has not arrived: the first trade's change counts as 0.
  SetTicks(view, MakeTrades({{5, 1000, 0}, {10, 1004, 0}, {6, 998, 1}, {3, 998, 1}, {4, 1002, 0}, {5, 1000, 1}}));
  struct Row {
    int row;
    const char *lots, *opened, *closed, *nature;
  } rows[] = {
      {1, "5", "2", "2", "多头换"}, {2, "10", "7", "3", "多头开"}, {3, "6", "0", "6", "双平仓"},
      {4, "3", "2", "2", "空头换"}, {5, "4", "4", "0", "双开仓"}, {6, "5", "2", "4", "多头平"},
  };
  TDrawGrid *g = view->DrawGrid1;
  for (const Row &r : rows) {
    SCOPED_TRACE(r.row);
    EXPECT_EQ(Trim(CellText(g, 3, r.row)), r.lots);
    EXPECT_EQ(CellText(g, 4, r.row), r.opened);
    EXPECT_EQ(CellText(g, 5, r.row), r.closed);
    EXPECT_EQ(CellText(g, 6, r.row), r.nature);
  }
  int hour = 10;
  TTradeTime::ShiftHour(M(kFutures)->marketNo, M(kFutures)->GetCategory(1), hour);
  char time[8];
  std::snprintf(time, sizeof time, "%02d:00", hour);
  EXPECT_EQ(CellText(g, 0, 1), time);
  EXPECT_EQ(Trim(CellText(g, 1, 2)), "4001");
  EXPECT_EQ(Trim(CellText(g, 2, 2)), "1");
  // The first column left-aligned, the others right-aligned.
  const RECT c0 = g->CellRect(0, 1);
  const auto texts = platform::DrawnTexts(g->Handle(), false);
  const auto *drawn = platform::FindDrawnText(texts, time);
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->rect.left, c0.left + 3);
  // Rows take their colours: header, odd, even (the selected row is the last).
  const RECT r1 = g->CellRect(1, 1), r2 = g->CellRect(1, 2);
  EXPECT_EQ(driver_.PixelAt(g, POINT{r1.left + 1, r1.top + 1}), static_cast<TColor>(SchemeColour(17)));
  EXPECT_EQ(driver_.PixelAt(g, POINT{r2.left + 1, r2.top + 1}), static_cast<TColor>(SchemeColour(63)));
  const RECT last = g->CellRect(1, 6);
  EXPECT_EQ(driver_.PixelAt(g, POINT{last.left + 1, last.top + 1}), static_cast<TColor>(SchemeColour(64)));
  SavePng(view, "trend_view_details.png");

  // Without a last price every cell of a trade shows "  ---".
  M(kFutures)->quotes[1].last = 0;
  g->Invalidate();
  for (int col = 0; col < 7; ++col) EXPECT_EQ(CellText(g, col, 2), "  ---") << col;
}

TEST_F(TrendListsTest, DistributionLevelsBarsAndClasses) {
  TRendForm *view = OpenList(30);
  ASSERT_NE(view, nullptr);
  SetTicks(view, MakeTrades({{6, 100, 0}, {2, 100, 1}, {4, 104, 1}, {4, 100, 1}, {2, 101, 0}}));
  const CDistributePrice &d = *view->Distribution;
  ASSERT_EQ(d.LevelCount(), 3);
  TDrawGrid *g = view->DrawGrid2;
  EXPECT_EQ(CellText(g, 0, 0), "成交价");
  EXPECT_EQ(CellText(g, 1, 0), "成交量--占比|最活跃");
  EXPECT_EQ(CellText(g, 2, 0), "竞买率");
  // Highest price first: 4002 (4 sold), 4001 (2 sold, 2 bought), 4000 (4 sold, 6 bought:
  // the most active) of 18 lots.
  struct Level {
    int row;
    const char *price, *volume, *share, *ratio;
  } levels[] = {
      {1, "4002", "4", "22.22%", "0.00%"},
      {2, "4001", "4", "22.22%", "50.00%"},
      {3, "4000", "10", "55.56%", "60.00%"},
  };
  for (const Level &l : levels) {
    SCOPED_TRACE(l.row);
    EXPECT_EQ(Trim(CellText(g, 0, l.row)), l.price);
    const auto texts = CellTexts(g, 1, l.row);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], l.volume);
    EXPECT_EQ(texts[1], l.share);
    EXPECT_EQ(CellText(g, 2, l.row), l.ratio);
  }
  // The largest level's bars fill the room: side 1 (4 lots) then side 0 (6 lots).
  const RECT cell = g->CellRect(1, 3);
  const int room = cell.right - cell.left - 120;
  const RECT band{cell.left, cell.top + 6, cell.right, cell.top + 7};
  EXPECT_NEAR(CountColour(g, band, SchemeColour(19)), room * 4 / 10, 1);
  EXPECT_NEAR(CountColour(g, band, SchemeColour(21)), room * 6 / 10, 1);
  // The most active volume in its own colour.
  const auto found = driver_.FindText(g, "10");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->color, SchemeColour(38));
  // The eight classes after an empty row.
  const char *classes[8] = {"多换", "空换", "双开", "双平", "多开", "空开", "空平", "多平"};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(CellText(g, 0, d.LevelCount() + 2 + k), classes[k]) << k;
  SavePng(view, "trend_view_distribution.png");
}

TEST_F(TrendListsTest, DistributionWithoutWholeLotsOrRoom) {
  struct Case {
    const char *name;
    float volume;
    int width;  // of the view; 0: as opened
  } cases[] = {{"volumes below one lot", 0.4f, 0}, {"bars without room", 3, 180}, {"a grid 60 pixels wide", 3, 60}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TRendForm *view = OpenList(30);
    ASSERT_NE(view, nullptr);
    if (c.width > 0) {
      view->SetBounds(view->Left(), view->Top(), c.width, view->Height());
      driver_.Pump();
    }
    SetTicks(view, MakeTrades({{c.volume, 100, 0}, {c.volume, 100, 1}, {c.volume, 101, 0}}));
    TDrawGrid *g = view->DrawGrid2;
    ASSERT_GE(view->Distribution->LevelCount(), 1);
    const RECT cell = g->CellRect(1, 1);
    const RECT band{cell.left, cell.top + 6, cell.right, cell.top + 7};
    EXPECT_EQ(CountColour(g, band, SchemeColour(19)), 0);
    EXPECT_EQ(CountColour(g, band, SchemeColour(21)), 0);
    if (c.volume < 1) {
      EXPECT_EQ(CellText(g, 2, 1), "0.00%");
      const auto texts = CellTexts(g, 1, 1);
      ASSERT_EQ(texts.size(), 2u);
      EXPECT_EQ(texts[1], "0.00%");
    }
    ClosePage();
  }
}

TEST_F(TrendListsTest, DetailListFillsItsPaneWhenThePaneGrows) {
  struct Case {
    const char *name;
    bool splitter;  // the border to a lower pane dragged down, else the page made taller
  } cases[] = {{"border dragged", true}, {"page grown", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TRendForm *view = OpenList(28);
    ASSERT_NE(view, nullptr);
    if (c.splitter) {
      // The list above another pane, a third of the page high.
      Post(WM_PAGE_SPLITH, Child(0));
      ASSERT_EQ(page_->views.GetSize(), 2);
      TreeNode *upper = page_->root->first->first;
      ASSERT_EQ(upper->view, view);
      const int border = upper->top + upper->height;
      driver_.MouseDown(page_, POINT{200, border - 1});
      driver_.MouseMove(page_, POINT{200, border - 1 - upper->height / 2});
      driver_.MouseUp(page_, POINT{200, border - 1 - upper->height / 2});
    } else {
      page_->SetBounds(page_->Left(), page_->Top(), page_->Width(), page_->Height() / 2);
    }
    driver_.Pump();
    // A day of trades: the list follows the newest, its last row at the bottom.
    SetTicks(view, Trades(400));
    TDrawGrid *g = view->DrawGrid1;
    ASSERT_EQ(g->RowCount(), 401);
    ASSERT_EQ(g->Row(), 400);
    const int before = g->Height();
    if (c.splitter) {
      TreeNode *upper = page_->root->first->first;
      const int border = upper->top + upper->height;
      driver_.MouseDown(page_, POINT{200, border - 1});
      driver_.MouseMove(page_, POINT{200, border - 1 + 250});
      driver_.MouseUp(page_, POINT{200, border - 1 + 250});
    } else {
      page_->SetBounds(page_->Left(), page_->Top(), page_->Width(), page_->Height() * 2);
    }
    driver_.Pump();
    ASSERT_GT(g->Height(), before + 100) << "the pane grew";
    // Every row that fits is drawn, down to the newest trade at the bottom.
    const int fit = (g->ClientHeight() - g->RowHeights(0)) / g->DefaultRowHeight();
    ASSERT_GT(fit, 10);
    EXPECT_EQ(g->TopRow(), g->RowCount() - fit);
    int drawn = 0;
    for (int row = g->TopRow(); row < g->RowCount(); ++row) drawn += CellText(g, 0, row).empty() ? 0 : 1;
    EXPECT_EQ(drawn, fit);
    SavePng(view, "trend_view_details_grown.png");
    // The wheel moves through the list.
    driver_.Wheel(g, 120);
    EXPECT_EQ(g->Row(), 399);
    ClosePage();
  }
}

// The distribution opened from the view's menu by market kind: futures add the trade
// classes below the levels, other markets the header alone, and a market of kind 4 shows
// no price levels at all.
TEST_F(TrendListsTest, DistributionRowsByMarketKind) {
  TMarketData *day = M(kDayMarket);
  const auto kept = day->info.kind;
  struct Case {
    int market, kind;
    bool levels;
    int extraRows;
  } cases[] = {{kFutures, 2, true, 10}, {kDayMarket, 7, true, 1}, {kDayMarket, 4, false, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind);
    if (c.market == kDayMarket) day->info.kind = static_cast<decltype(day->info.kind)>(c.kind);
    TRendForm *view = Open(Instrument(c.market));
    ASSERT_NE(view, nullptr);
    driver_.AnswerPopupMenu("变换画面/价量分布");
    driver_.RightClick(view, POINT{view->ChartRect.left + 40, view->ChartRect.top + 40});
    ASSERT_NE(view->Mode() & TREND_MODE_DISTRIBUTION, 0);
    SetTicks(view, MakeTrades({{2, 100, 0}, {3, 101, 1}, {4, 99, 0}}));
    const int levels = view->Distribution->LevelCount();
    EXPECT_EQ(levels > 0, c.levels);
    EXPECT_EQ(view->DrawGrid2->RowCount(), levels + c.extraRows);
    if (c.levels) {
      // The first level's price is drawn in its row.
      EXPECT_FALSE(CellTexts(view->DrawGrid2, 0, 1).empty());
    }
    EXPECT_EQ(CellTexts(view->DrawGrid2, 0, 0), std::vector<std::string>{"成交价"});
    ClosePage();
  }
  day->info.kind = kept;
}

// The distribution's columns: price and buying ratio 50 pixels each, the bars the rest of
// the chart's width less 20; a bar column of 80 pixels or less takes 30 from each side.
TEST_F(TrendListsTest, DistributionColumnsFollowTheWidthOfThePage) {
  struct Case {
    const char *name;
    int chartWidth;
    int side, middle;
  } cases[] = {{"wide", 400, 50, 280}, {"bars just wider than 80", 201, 50, 81},
               {"bars of 80", 200, 20, 140}, {"narrow", 170, 20, 110}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TRendForm *view = OpenList(30);
    ASSERT_NE(view, nullptr);
    SetTicks(view, MakeTrades({{3, 100, 0}, {4, 100, 1}, {5, 101, 0}}));
    // The page made as narrow as the case asks: the view takes the page's client width.
    const int extra = page_->Width() - (view->ChartRect.right - view->ChartRect.left);
    page_->SetBounds(page_->Left(), page_->Top(), c.chartWidth + extra, page_->Height());
    driver_.Pump();
    ASSERT_EQ(view->ChartRect.right - view->ChartRect.left, c.chartWidth);
    TDrawGrid *g = view->DrawGrid2;
    EXPECT_EQ(g->ColWidths(0), c.side);
    EXPECT_EQ(g->ColWidths(1), c.middle);
    EXPECT_EQ(g->ColWidths(2), c.side);
    // The price is drawn in its column.
    EXPECT_EQ(Trim(CellText(g, 0, 1)), "4002");
    if (c.side == 20) SavePng(view, "trend_view_distribution_narrow.png");
    ClosePage();
  }
}
