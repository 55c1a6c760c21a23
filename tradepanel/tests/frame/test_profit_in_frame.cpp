// The position list with instruments: the real frame on the quote peer with its real-time
// link, the trading panel made by the frame's factory, the real engine and plug-in against
// the broker peer. Each pushed deal of an instrument rewrites 浮动盈亏 of that instrument's
// rows, with the automatic orders armed or not, and leaves other rows alone; a fill that
// makes a record keeps the order contract's rows in view.
#include <cstdio>

#include "mainframe/tests/ConnectedFrameSupport.h"
#include "sim/BrokerContractMarket.h"
#include "trading/tests/ContractDealSupport.h"
#include "tradepanel/TPositionList.h"
#include "tradepanel/tests/frame/PanelFrameSupport.h"

namespace {

class ProfitInFrameTest : public paneltest::PanelQuotesFrameTest {
 protected:
  std::string Cell(int row, int column) {
    TListItem *item = Panel()->XPListView3->Items()->Item(row);
    return column == 0 ? item->Caption() : item->SubItems()->Strings(column - 1);
  }
  bool Drawn(const std::string &text) {
    for (const auto &t : driver.DrawnTexts(Panel()->XPListView3))
      if (t.text == text) return true;
    return false;
  }
};

TEST_F(ProfitInFrameTest, EveryQuotePushRewritesTheFloatingProfitOfItsInstrumentsRows) {
  Start();
  Show();
  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  driver.Click(frame->ToolButton17);
  ASSERT_TRUE(panel->PanelVisible());
  ASSERT_TRUE(LogIn());
  // A long position, and a position of another instrument.
  std::vector<std::string> held;
  for (const auto &p : account_.positions)
    if (p.longVolume > 0) held.push_back(p.contract);
  ASSERT_FALSE(held.empty());
  for (const auto &p : account_.positions)
    if (p.contract != held[0]) held.push_back(p.contract);
  ASSERT_GE(held.size(), 2u);
  auto row = [&](const std::string &contract) {
    for (int i = 0; i < PositionList().GetSize(); ++i) {
      const InvestorPosition_Lite &p = PositionList().GetItems()[i];
      if (contract == std::string(p.contract, strnlen(p.contract, sizeof p.contract)) && p.direction == '2') return i;
    }
    return -1;
  };
  const int moved = row(held[0]);
  int still = -1;
  for (int i = 0; i < PositionList().GetSize() && still < 0; ++i)
    if (held.back() == std::string(PositionList().GetItems()[i].contract, strnlen(PositionList().GetItems()[i].contract, 8)))
      still = i;
  ASSERT_GE(moved, 0);
  ASSERT_GE(still, 0);
  ASSERT_EQ(panel->XPListView3->Items()->Count(), PositionList().GetSize());
  const CContractInfo *info = FindTradableContract(held[0].c_str());
  ASSERT_NE(info, nullptr);
  const InvestorPosition_Lite &p = PositionList().GetItems()[moved];
  auto profit = [&](double price) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", (price - p.openAverage) * p.volume * info->multiplier);
    return std::string(text);
  };
  double price = 0;
  for (const auto &c : account_.contracts)
    if (c.code == held[0]) price = c.price;
  const double tick = quotes->Tick(held[0]);
  const std::string other = Cell(still, tradepanel::kPosFloating);

  struct Step {
    double ticks;
    int armed;
  };
  for (const Step &s : {Step{12, 1}, Step{-7, 1}, Step{25, 0}}) {
    SCOPED_TRACE(s.ticks);
    Engine()->AutoOrdersEnabled = s.armed;
    const double x = price + s.ticks * tick;
    ASSERT_TRUE(Deal(held[0], x));
    EXPECT_EQ(Cell(moved, tradepanel::kPosFloating), profit(x));
    driver.Pump();
    EXPECT_TRUE(Drawn(profit(x)));
    EXPECT_EQ(Cell(still, tradepanel::kPosFloating), other);
  }
  Engine()->AutoOrdersEnabled = 1;
  driver.SavePng(frame, std::string(NORVON_PNG_FOLDER) + "/tradepanel_frame_profit_follows_quotes.png");
}

TEST_F(ProfitInFrameTest, APositionAtItsOpenPriceShowsNoProfitAndNoLoss) {
  Start();
  Show();
  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  driver.Click(frame->ToolButton17);
  ASSERT_TRUE(LogIn());
  // A deal at the open price of a short and of a long position: 0.00, never "-0.00".
  for (const char side : {'3', '2'}) {
    SCOPED_TRACE(side);
    int row = -1;
    for (int i = 0; i < PositionList().GetSize() && row < 0; ++i)
      if (PositionList().GetItems()[i].direction == side && PositionList().GetItems()[i].volume > 0) row = i;
    ASSERT_GE(row, 0);
    const InvestorPosition_Lite &p = PositionList().GetItems()[row];
    const std::string contract(p.contract, strnlen(p.contract, sizeof p.contract));
    ASSERT_TRUE(Deal(contract, p.openAverage));
    EXPECT_EQ(Cell(row, tradepanel::kPosFloating), "0.00");
    driver.Pump();
    EXPECT_TRUE(Drawn("0.00"));
    EXPECT_FALSE(Drawn("-0.00"));
  }
  driver.SavePng(frame, std::string(NORVON_PNG_FOLDER) + "/tradepanel_frame_profit_at_open_price.png");
}

}  // namespace

// A fill that makes a new position record rebuilds every row of the position list and sets
// the order contract again, so that the order contract's rows are in view again.
TEST_F(ProfitInFrameTest, AFillThatMakesAPositionKeepsTheOrderContractsRowsInView) {
  // The working sell-open 1002's contract holds no position: its fill makes a record.
  const std::string filled = WithoutPositionsOfOrder(1);
  ASSERT_EQ(peer_.Account().orders[1].letter, 'a');
  Start();
  Show();
  TTradePanel *panel = Panel();
  driver.Click(frame->ToolButton17);
  ASSERT_TRUE(LogIn());
  TXPListView *rows = panel->XPListView3;
  const int count = rows->Items()->Count();
  ASSERT_GT(count, rows->VisibleRowCount());
  // The order contract is the last tradable row's (another view hands it over): its rows
  // in view, the list scrolled.
  std::string contract;
  for (int i = count - 1; i >= 0 && contract.empty(); --i) {
    const InvestorPosition_Lite &p = PositionList().GetItems()[i];
    const std::string code(p.contract, strnlen(p.contract, sizeof p.contract));
    if (FindTradableContract(code.c_str()) && p.market != 255) contract = code;
  }
  ASSERT_FALSE(contract.empty());
  ASSERT_NE(contract, filled);
  ASSERT_TRUE(frame->TradingPanel()->SetOrderContract(FindTradableContract(contract.c_str())->stk));
  driver.Pump();
  auto inView = [&] {
    bool any = false;
    for (int i = 0; i < rows->Items()->Count(); ++i) {
      if (rows->Items()->Item(i)->Caption() != contract) continue;
      any = true;
      const RECT r = rows->Items()->Item(i)->DisplayRect(drBounds);
      if (r.top < 0 || r.bottom > rows->ClientHeight()) return false;
    }
    return any;
  };
  ASSERT_TRUE(inView());
  ASSERT_GT(rows->TopItem()->Index(), 0);
  ASSERT_TRUE(peer_.FillOrder("1002", 1));
  ASSERT_TRUE(platform::PumpUntil([&] { return rows->Items()->Count() == count + 1; }, 20000));
  platform::PumpUntilIdle();
  EXPECT_TRUE(inView());
  EXPECT_EQ(panel->OrderEntry()->Shown().contract->Text(), contract);
  driver.SavePng(panel->Panel7, std::string(NORVON_PNG_FOLDER) + "/tradepanel_positions_after_fill.png");
}
