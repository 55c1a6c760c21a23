// The demo's generated world on the boards a user opens: the 美汇 tab lists the world's
// index "000001" with the two decimals of an index, its prices whole in their columns (no
// "***") and the same as the status bar's "沪" index, and "81" typed on the board ranks the
// first market's category 1, 美汇's currency pairs, in all nine panels of the ranking board,
// each price with the decimals of its pair.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "datacore/TBlockGroup.h"
#include "datacore/TDataIO.h"
#include "mainframe/tests/road/RoadTradingSupport.h"
#include "platform/DrawnTexts.h"
#include "quoteviews/InteSortStages.h"
#include "quoteviews/TInteSort.h"

namespace {

class RoadDemoWorld : public RoadTradingViews {
 protected:
  void SetUp() override {
    RoadTradingViews::SetUp();
    if (HasFatalFailure()) return;
    // The index instruments, added to the world as the demo's quote peer adds them; the
    // quotes of what a board shows come as it subscribes them, as in the demo.
    peer.EditData([](sim::quote::GeneratedQuoteData &d) { d.AddIndexInstruments(); });
    peer.SetPushOnSubscribe(true);
  }
};

TEST_F(RoadDemoWorld, RoadTheForexBoardShowsItsIndexWholeAnd81RanksItsCurrencyPairs) {
  ASSERT_TRUE(StartShown());
  TReport *board = Board();
  ASSERT_NE(board, nullptr);

  // The 美汇 tab, clicked.
  int tab = -1;
  for (int i = 0; i < board->Tabs->Tabs()->Count(); ++i)
    if (board->Tabs->Tabs()->Strings(i) == "美汇") tab = i;
  ASSERT_GE(tab, 0);
  const RECT r = board->Tabs->ItemRect(tab);
  driver.Click(board->Tabs, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  Run(2000);
  int row = -1;
  const STKNAME *index = nullptr;
  for (int i = 0; i < board->RowCount() && row < 0; ++i) {
    const STKNAME *name = TDataIO::GetNameEntry(board->RowInstrument(i).Packed());
    if (board->RowInstrument(i).market == 0 && name && std::strcmp(name->code, "000001") == 0) {
      row = i + 1;
      index = name;
    }
  }
  ASSERT_GT(row, 0) << "the 美汇 tab does not list the index";
  EXPECT_EQ(index->decimals, 2);
  // The quotes of every row, pushed as the board subscribes them.
  ASSERT_TRUE(Until([&] {
    for (int i = 0; i < board->RowCount(); ++i)
      if (TDataIO::Market(0)->quotes[board->RowInstrument(i).index].last == 0) return false;
    return true;
  }));
  const STKREAL &quote = TDataIO::Market(0)->quotes[index->selfIndex];
  board->DrawGrid1->Invalidate();
  driver.Pump();
  // Its last price as the board writes it, and no cell of its row starred for want of room.
  char last[32];
  std::snprintf(last, sizeof last, "%.2f", static_cast<double>(quote.last) / index->priceDivisor);
  const RECT first = board->DrawGrid1->CellRect(0, row);
  bool lastShown = false;
  for (const auto &t : driver.DrawnTexts(board->DrawGrid1)) {
    if (t.rect.top < first.top || t.rect.top >= first.bottom) continue;
    EXPECT_EQ(t.text.find('*'), std::string::npos) << t.text;
    lastShown = lastShown || t.text == last;
  }
  EXPECT_TRUE(lastShown) << last;
  Shot(board, "demo_world_forex_board");
  // The status bar's "沪" index is the same price.
  frame->Panel2->Invalidate();
  driver.Pump();
  EXPECT_TRUE(DrawnStartingWith(frame->Panel2, last)) << last;
  Shot(frame->Panel2, "demo_world_status_index");

  // The trading panel that a first start shows is hidden by its button: the page has the
  // frame's height for the ranking board's rows.
  if (frame->ToolButton17->Down()) driver.Click(frame->ToolButton17);
  ASSERT_FALSE(frame->Panel7->Visible());
  // "81" typed on the board, Enter in the keyboard wizard: the ranking board of block M + 1.
  board->DrawGrid1->SetFocus();
  driver.AnswerNextModal([&] {
    driver.TypeText("1");
    driver.PressKey("Enter");
  });
  driver.TypeText("8");
  Run(2000);
  auto *ranking = dynamic_cast<TInteSort *>(ViewControl(FindView(VIEW_RANKING)));
  ASSERT_NE(ranking, nullptr);
  const BLOCKINFO *ranked = TBlockGroup::GetBlock(ranking->RankedBlock());
  ASSERT_NE(ranked, nullptr);
  EXPECT_EQ(ranked->market, 0);
  ASSERT_GT(ranked->count, 1);
  // Every panel fills with the block's members as the six sorts come in.
  const int places = RankingPlaces(ranking->drawing.rows, ranked->count);
  EXPECT_TRUE(Until([&] {
    driver.Pump();
    return std::all_of(ranking->panels, ranking->panels + kRankingPanels,
                       [&](InteSortChild *p) { return p->list.GetSize() == places; });
  }));
  for (int i = 0; i < ranked->count; ++i) {
    const STKNAME *member = TDataIO::GetNameEntry(ranked->members[i].stk.Packed());
    ASSERT_NE(member, nullptr);
    for (int p = 0; p < kRankingPanels; ++p)
      EXPECT_NE(platform::FindDrawnText(platform::DrawnTexts(ranking->panels[p]->m_hWnd), member->name), nullptr)
          << member->name << " in panel " << p;
  }
  // Every price with the decimals of its instrument, as the board writes it (1.0850 for a
  // pair quoted in ten-thousandths, not 1.09).
  bool fourDecimals = false;
  for (int p = 0; p < kRankingPanels; ++p) {
    ranking->panels[p]->Repaint();
    const auto drawn = platform::DrawnTexts(ranking->panels[p]->m_hWnd);
    const EArray<ISCI> &list = ranking->panels[p]->list;
    for (int k = 0; k < list.GetSize(); ++k) {
      const STKPTR stk = list.GetItems()[k].stk;
      const STKNAME *member = TDataIO::GetNameEntry(stk.Packed());
      ASSERT_NE(member, nullptr);
      const STKREAL &q = TDataIO::Market(stk.market)->quotes[stk.index];
      char price[32];
      std::snprintf(price, sizeof price, "%.*f", member->decimals,
                    static_cast<double>(q.last != 0 ? q.last : q.reference) / member->priceDivisor);
      EXPECT_NE(platform::FindDrawnText(drawn, price), nullptr) << member->code << " " << price << " in panel " << p;
      fourDecimals = fourDecimals || member->decimals == 4;
    }
  }
  EXPECT_TRUE(fourDecimals) << "no pair quoted in ten-thousandths ranked";
  Shot(ranking, "demo_world_ranking_81");
}

}  // namespace
