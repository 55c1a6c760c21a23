// The quote board gets more room when the trading panel closes: the rows it then shows are
// subscribed to the quote server's pushes like the rows it showed before.
#include <algorithm>
#include <string>

#include "mainframe/tests/road/RoadTradingSupport.h"

namespace {

class RoadBoardRows : public RoadTradingViews {};

TEST_F(RoadBoardRows, RoadRowsRevealedByClosingTheTradingPanelAreSubscribed) {
  ASSERT_NE(LogIn(), nullptr);
  frame->Show();
  frame->SetBounds(0, 0, 1024, 560);  // fewer rows than the block holds
  driver.Pump();
  Run(3000);
  TMenuItem *item = TradingMarketMenuItem();
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(driver.ChooseMenu(frame, item->Command()));
  Run(2000);
  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  if (!panel->PanelVisible()) driver.Click(frame->ToolButton17);
  Run(2000);
  ASSERT_TRUE(panel->PanelVisible());
  TReport *board = Board();
  ASSERT_NE(board, nullptr);
  const int before = board->VisibleRows();
  ASSERT_LT(before + 1, board->RowCount()) << "the block must be longer than the board's rows";

  // "交易" of the tool bar again: the panel goes, the board grows.
  driver.Click(frame->ToolButton17);
  Run(2000);
  ASSERT_FALSE(panel->PanelVisible());
  const int after = board->VisibleRows();
  ASSERT_GT(after, before);
  auto subscribed = [&](const STKPTR &stk) {
    const auto list = peer.Subscribed();
    return std::any_of(list.begin(), list.end(),
                       [&](const sim::quote::WireStkMs &e) { return e.market == stk.market && e.index == stk.index; });
  };
  const int top = board->DrawGrid1->TopRow();
  for (int row = top; row < top + after && row <= board->RowCount(); ++row) {
    const STKPTR stk = board->RowInstrument(row - 1);
    EXPECT_TRUE(Until([&] {
      driver.Pump();
      return subscribed(stk);
    })) << "row " << row;
  }
  Shot(board, "quote_board_after_the_panel_closed");
}

}  // namespace
