// The position list: row texts and colours, the row rebuilt after a single-position
// answer, the steps of the quick actions, and the list after a real login against the
// broker peer: profits, frozen volumes, quick close, reverse and lock reaching the peer,
// the close by double click, the stop marks, the poll, the links and the painting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "frame/FrameServices.h"
#include "platform/Menu.h"
#include "trading/StopEngine.h"
#include "tradepanel/TPositionList.h"
#include "tradepanel/tests/PanelTestSupport.h"

using namespace paneltest;
using namespace tradepanel;

namespace {

Trade_Lite Trade(const char *contract, char direction, char openClose, double price, int volume) {
  Trade_Lite t;
  std::memset(static_cast<void *>(&t), 0, sizeof t);
  std::snprintf(t.contract, sizeof t.contract, "%s", contract);
  t.direction = direction;
  t.openClose = openClose;
  t.hedge = '1';
  t.price = price;
  t.volume = volume;
  return t;
}

InvestorPosition_Lite Position(const char *contract, char direction, int part, int volume, double average) {
  InvestorPosition_Lite p;
  std::memset(static_cast<void *>(&p), 0, sizeof p);
  std::snprintf(p.contract, sizeof p.contract, "%s", contract);
  p.direction = direction;
  p.hedge = '1';
  p.part = static_cast<uint8_t>(part);
  p.volume = volume;
  p.openAverage = p.holdAverage = p.oldOpenPrice = p.oldHoldPrice = average;
  p.market = 255;
  return p;
}

TEST(PositionMatchTest, TodayAndWholePositionModes) {
  struct Case {
    std::vector<Trade_Lite> trades;
    bool today;
    int volume;
    int v;
    double a;
  };
  const Case cases[] = {
      // Buy-open 2 @ 100 and 3 @ 110, sell-close-today 3: 2 left at 110.
      {{Trade("cu1105", '0', '0', 100, 2), Trade("cu1105", '0', '0', 110, 3), Trade("cu1105", '1', '3', 111, 3)},
       true, 5, 2, 110},
      // 5 opened today, a position of 8: all 5 remain, average 106.
      {{Trade("m1109", '0', '0', 100, 2), Trade("m1109", '0', '0', 110, 3)}, false, 8, 5, 106},
      // A position of 4: one unit of the first trade counts as closed.
      {{Trade("m1109", '0', '0', 100, 2), Trade("m1109", '0', '0', 110, 3)}, false, 4, 4, 107.5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.volume);
    EArray<Trade_Lite> trades(16);
    for (const Trade_Lite &t : c.trades) trades.Add(t);
    int32_t v = -1;
    double a = -1;
    MatchTradesFifo(trades, c.trades[0].contract, '2', '1', c.today, c.volume, &v, &a);
    EXPECT_EQ(v, c.v);
    EXPECT_DOUBLE_EQ(a, c.a);
  }
}

class RebuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto *block = new CContractInfo[1]{};
    std::strcpy(block[0].contract, "m1109");
    std::strcpy(block[0].exchange, "DCE");
    block[0].multiplier = 10;
    TradableContracts().Take(block, 1);
  }
  void TearDown() override { TradableContracts().Free(); }

  CNorvPositionField Row(int volume, double p1, double p2, bool amounts = false) {
    CNorvPositionField r;
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.contract, "M1109");  // the broker's case differs
    r.direction = '2';
    r.hedge = '1';
    r.volume = volume;
    r.firstAveragePrice = p1;
    r.secondAveragePrice = p2;
    r.spare[0] = amounts ? 1 : 0;
    return r;
  }
  EArray<InvestorPosition_Lite> positions{16};
  EArray<Trade_Lite> trades{16};
};

TEST_F(RebuildTest, OldPartFromTodaysOpeningsAndTheMarkCleared) {
  InvestorPosition_Lite p = Position("m1109", '2', 0, 10, 99);
  p.requery = 1;
  positions.Add(p);
  positions.Add(Position("m1109", '3', 0, 2, 90));  // the other side is left alone
  trades.Add(Trade("m1109", '0', '0', 106, 4));
  // 10 units at 100, of which 4 were opened today at 106: the old 6 at 96.
  EXPECT_EQ(RebuildPosition(positions, trades, Row(10, 100, 101)), 0);
  const InvestorPosition_Lite &r = positions.GetItems()[0];
  EXPECT_DOUBLE_EQ(r.openAverage, 100);
  EXPECT_DOUBLE_EQ(r.holdAverage, 101);
  EXPECT_DOUBLE_EQ(r.oldOpenPrice, 96);
  EXPECT_DOUBLE_EQ(r.oldHoldPrice, (1010.0 - 424) / 6);
  EXPECT_EQ(r.requery, 0);
  EXPECT_DOUBLE_EQ(positions.GetItems()[1].openAverage, 90);
  // Amounts: per unit of volume and of the multiplier; nothing opened today beyond the
  // volume, so the old prices are the averages.
  trades.RemoveAll();
  EXPECT_EQ(RebuildPosition(positions, trades, Row(10, 10 * 10 * 102.5, 10 * 10 * 103, true)), 0);
  EXPECT_DOUBLE_EQ(positions.GetItems()[0].openAverage, 102.5);
  EXPECT_DOUBLE_EQ(positions.GetItems()[0].oldHoldPrice, 103);
}

TEST_F(RebuildTest, NothingWhileTheListedVolumeDiffers) {
  InvestorPosition_Lite p = Position("m1109", '2', 0, 7, 99);
  p.requery = 1;
  positions.Add(p);
  EXPECT_EQ(RebuildPosition(positions, trades, Row(10, 100, 100)), -1);
  EXPECT_EQ(positions.GetItems()[0].requery, 1);
  EXPECT_DOUBLE_EQ(positions.GetItems()[0].openAverage, 99);
  // Not tradable: nothing either.
  positions.GetItems()[0].volume = 10;
  std::strcpy(positions.GetItems()[0].contract, "x1109");
  CNorvPositionField other = Row(10, 100, 100);
  std::strcpy(other.contract, "x1109");
  EXPECT_EQ(RebuildPosition(positions, trades, other), -1);
}

TEST(PositionCellsTest, ProfitsSidesAndColours) {
  struct Case {
    char direction;
    int part;
    double quote;
    const char *side, *partText, *floating;
    COLORREF floatingColour;
  };
  const Case cases[] = {
      {'2', 0, 102, "买", "-", "45.00", 0x0000FF},
      {'3', 1, 102, "卖", "昨仓", "-45.00", 0x007F00},
      {'3', 2, 99, "卖", "今仓", "45.00", 0x0000FF},
      {'2', 0, 0, "买", "-", "", 0x0000FF},  // no quote: no profit
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.floating);
    InvestorPosition_Lite p = Position("m1109", c.direction, c.part, 3, 100.5);
    p.frozenVolume = 1;
    p.holdAverage = 100;
    const std::vector<std::string> cells = PositionCells(p, 10, c.quote, true);
    ASSERT_EQ(cells.size(), static_cast<size_t>(kPositionColumnCount));
    EXPECT_EQ(cells[kPosContract], "m1109");
    EXPECT_EQ(cells[kPosDirection], c.side);
    EXPECT_EQ(cells[kPosPart], c.partText);
    EXPECT_EQ(cells[kPosVolume], "3");
    EXPECT_EQ(cells[kPosAvailable], "2");
    EXPECT_EQ(cells[kPosOpenAverage], "100.50");
    EXPECT_EQ(cells[kPosHoldAverage], "100.00");
    EXPECT_EQ(cells[kPosFloating], c.floating);
    EXPECT_EQ(cells[kPosHedge], "投机");
    EXPECT_EQ(PositionCellColour(kPosFloating, cells[kPosFloating], 0), c.floatingColour);
  }
  // Without the second price the hold columns stay empty; a contract that is not tradable
  // shows no prices.
  const InvestorPosition_Lite p = Position("m1109", '2', 0, 3, 100.5);
  EXPECT_EQ(PositionCells(p, 10, 102, false)[kPosHoldAverage], "");
  EXPECT_EQ(PositionCells(p, 10, 102, false)[kPosHolding], "");
  EXPECT_EQ(PositionCells(p, 0, 102, true)[kPosOpenAverage], "");
  EXPECT_EQ(PositionCellColour(kPosDirection, "买", 1), 0x0000FFu);
  EXPECT_EQ(PositionCellColour(kPosDirection, "卖", 1), 0x007F00u);
  EXPECT_EQ(PositionCellColour(kPosPart, "昨仓", 1), 0xD200D2u);
  EXPECT_EQ(PositionCellColour(kPosPart, "今仓", 1), 0xFF0000u);
  EXPECT_EQ(PositionCellColour(kPosPart, "-", 1), 0x000000u);
  EXPECT_EQ(PositionCellColour(kPosContract, "m1109", 1), 1u);
}

TEST(QuickStepsTest, PositionsAndFilledOpeningOrders) {
  struct Expect {
    const char *description;
    char direction, offset;
    int volume, dependent;
  };
  struct Case {
    InvestorPosition_Lite p;
    int action;
    std::vector<Expect> steps;
  };
  InvestorPosition_Lite frozen = Position("m1109", '2', 0, 3, 100);
  frozen.frozenVolume = 3;
  InvestorPosition_Lite today = Position("cu1105", '3', 2, 4, 100);
  today.hedge = '3';
  today.frozenVolume = 1;
  const Case cases[] = {
      {Position("m1109", '2', 0, 3, 100), kQuickClose, {{"对 m1109(买,投) 快捷平仓", '1', '1', 3, 0}}},
      {Position("m1109", '2', 0, 3, 100), kQuickReverse,
       {{"对 m1109(买,投) 快捷反手（平仓）", '1', '1', 3, 0}, {"对 m1109(买,投) 快捷反手（反向开仓）", '1', '0', 3, 1}}},
      {frozen, kQuickClose, {}},
      {frozen, kQuickReverse, {}},
      {frozen, kQuickLock, {{"对 m1109(买,投) 快捷锁仓", '1', '0', 3, 0}}},
      {today, kQuickClose, {{"对 cu1105(卖,保) 快捷平仓", '0', '3', 3, 0}}},
      {today, kQuickLock, {{"对 cu1105(卖,保) 快捷锁仓", '0', '0', 4, 0}}},
      {Position("m1109", '1', 0, 3, 100), kQuickLock, {}},  // a net position
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.p.contract) + " " + std::to_string(c.action));
    std::vector<OrderScript> steps;
    PositionSteps(c.p, c.action, &steps);
    ASSERT_EQ(steps.size(), c.steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
      EXPECT_STREQ(steps[i].description, c.steps[i].description);
      EXPECT_STREQ(steps[i].contract, c.p.contract);
      EXPECT_EQ(steps[i].direction, c.steps[i].direction);
      EXPECT_EQ(steps[i].offset, c.steps[i].offset);
      EXPECT_EQ(steps[i].hedge, c.p.hedge);
      EXPECT_EQ(steps[i].quantity, c.steps[i].volume);
      EXPECT_EQ(steps[i].dependent, c.steps[i].dependent);
      EXPECT_EQ(steps[i].kind, 0);
      EXPECT_EQ(steps[i].priceMode, 0);
      EXPECT_EQ(steps[i].timeout, 0);
    }
  }

  // Orders: fully traded opening orders and cancelled ones with fills; the traded volume.
  auto order = [](char status, char openClose, int volume, int traded) {
    CNorvOrderField o;
    std::memset(static_cast<void *>(&o), 0, sizeof o);
    std::strcpy(o.contract, "cu1105");
    o.direction = '0';
    o.openClose = openClose;
    o.hedge = '1';
    o.orderStatus = status;
    o.volume = volume;
    o.tradedVolume = traded;
    return o;
  };
  struct OrderCase {
    CNorvOrderField o;
    int action;
    bool closeToday;
    size_t steps;
    char offset;
    int volume;
  };
  const OrderCase orders[] = {
      {order('0', '0', 3, 3), kQuickClose, true, 1, '3', 3},
      {order('0', '0', 3, 3), kQuickClose, false, 1, '1', 3},
      {order('5', '0', 5, 2), kQuickReverse, false, 2, '1', 2},
      {order('5', '0', 5, 0), kQuickClose, false, 0, 0, 0},  // cancelled without fills
      {order('0', '1', 3, 3), kQuickClose, false, 0, 0, 0},  // a close
      {order('1', '0', 3, 1), kQuickLock, false, 0, 0, 0},   // still working
      {order('0', '0', 3, 3), kQuickLock, true, 1, '0', 3},
  };
  for (const OrderCase &c : orders) {
    SCOPED_TRACE(std::string(1, c.o.orderStatus) + c.o.openClose + std::to_string(c.action));
    std::vector<OrderScript> steps;
    FilledOrderSteps(c.o, c.action, c.closeToday, &steps);
    ASSERT_EQ(steps.size(), c.steps);
    if (steps.empty()) continue;
    EXPECT_EQ(steps[0].direction, '1');
    EXPECT_EQ(steps[0].offset, c.offset);
    EXPECT_EQ(steps[0].quantity, c.volume);
    EXPECT_STREQ(steps[0].description, c.action == kQuickLock    ? "对 cu1105(买,投) 快捷锁仓"
                                       : c.action == kQuickClose ? "对 cu1105(买,投) 快捷平仓"
                                                                 : "对 cu1105(买,投) 快捷反手（平仓）");
    if (c.action == kQuickReverse) {
      EXPECT_EQ(steps[1].offset, '0');
      EXPECT_EQ(steps[1].dependent, 1);
    }
  }
}

// ---- The list after a real login ----

// A DCE contract (no close-today orders) held long 3 and short 3 at 100.5, and an SHFE
// contract held long 5 of which 2 were bought today, with a working sell-close-today order
// of 2 on it.
class PositionsTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    peer_.Edit([this](sim::BrokerAccount &a) {
      dce_ = a.contracts[13].code;
      shfe_ = a.contracts[2].code;
      a.contracts[13].multiplier = 10;
      a.contracts[13].price = 102;
      sim::BrokerPosition p;
      p.exchange = a.contracts[13].exchange;
      p.contract = dce_;
      p.hedge = '0';
      p.longVolume = 3;
      p.shortVolume = 3;
      p.openAverage = p.positionAverage = 100.5;
      sim::BrokerPosition s;
      s.exchange = "SHFE";
      s.contract = shfe_;
      s.hedge = '0';
      s.longVolume = 5;
      s.longToday = 2;
      s.openAverage = s.positionAverage = 17000;
      a.positions = {p, s};
      // Today: the buy of 2 that opened the SHFE part 2, and the close-today order on it.
      auto order = [&](const char *ref, int traded, char letter, char direction, char openClose, double price) {
        sim::BrokerOrder o = sim::SampleOrder(ref, 2, traded, 2 - traded, letter);
        o.exchange = "SHFE";
        o.contract = shfe_;
        o.direction = direction;
        o.openClose = openClose;
        o.hedge = '0';
        o.price = price;
        o.sysNo = std::string("S") + ref;
        return o;
      };
      const sim::BrokerOrder open = order("99001", 2, 'c', '0', '0', 17100);
      const sim::BrokerOrder close = order("99002", 0, 'a', '1', '2', 17500);
      a.orders.push_back(open);
      a.orders.push_back(close);
      a.trades.push_back(sim::TradeOfOrder(open, "810001", 2, 17100, 5, a.tradingDate));
    });
    // The broker's market is the one the quick actions price at.
    peer_.SetBook(dce_, sim::BrokerBook{102, 101, 102, 100, 100});
    peer_.SetBook(shfe_, sim::BrokerBook{17000, 17000, 17010, 100, 100});
    ASSERT_TRUE(ShowAndLogIn());
    ASSERT_TRUE(PumpUntil([&] { return panel_->XPListView3->Items()->Count() == 4; }));
    Params().SimpleUI = 0;
    // The quick actions price at the best bid or ask.
    engine_->SetQuotePrices([](const CContractInfo &c, double *bid, double *ask) {
      const bool dce = c.exchange[0] == 'D';
      *bid = dce ? 101 : 17000;
      *ask = dce ? 102 : 17010;
    });
    panel_->Positions()->SetQuoteSource([this](const InvestorPosition_Lite &p) {
      return strncasecmp(p.contract, dce_.c_str(), 8) == 0 ? 102.0 : 0.0;
    });
    panel_->RefillPositions();
  }

  std::string Cell(int row, int column) {
    TListItem *item = panel_->XPListView3->Items()->Item(row);
    return column == 0 ? item->Caption() : item->SubItems()->Strings(column - 1);
  }
  // The row of a contract, side and part (-1 when there is none).
  int RowOf(const std::string &contract, const char *side, const char *part = nullptr) {
    for (int r = 0; r < panel_->XPListView3->Items()->Count(); ++r) {
      if (Cell(r, kPosContract) == contract && Cell(r, kPosDirection) == side && (!part || Cell(r, kPosPart) == part))
        return r;
    }
    return -1;
  }
  void SelectOnly(int row) {
    TListItems *items = panel_->XPListView3->Items();
    for (int r = 0; r < items->Count(); ++r) items->Item(r)->SetSelected(r == row);
  }
  void ShowPositionsPage() {
    panel_->SetPageId(kPagePositions);
    driver_.Pump();
  }
  // The peer's latest order: contract, direction, open/close (the broker's codes), volume.
  std::string LastOrder() {
    const sim::BrokerOrder o = peer_.Account().orders.back();
    return o.contract + " " + o.direction + o.openClose + " " + std::to_string(o.volume);
  }
  bool ScriptsDone() {
    return PumpUntil([&] { return engine_->Arrays().scripts.GetSize() == 0; });
  }

  std::string dce_, shfe_;
};

TEST_F(PositionsTest, RowsProfitsFrozenPartsAndPainting) {
  const int longRow = RowOf(dce_, "买"), shortRow = RowOf(dce_, "卖");
  ASSERT_GE(longRow, 0);
  ASSERT_GE(shortRow, 0);
  EXPECT_EQ(Cell(longRow, kPosFloating), "45.00");
  EXPECT_EQ(Cell(shortRow, kPosFloating), "-45.00");
  EXPECT_EQ(Cell(longRow, kPosOpenAverage), "100.50");
  EXPECT_EQ(Cell(longRow, kPosHedge), "投机");
  // The close-today order freezes the part-2 row only.
  const int older = RowOf(shfe_, "买", "昨仓"), today = RowOf(shfe_, "买", "今仓");
  ASSERT_GE(older, 0);
  ASSERT_GE(today, 0);
  EXPECT_EQ(Cell(older, kPosVolume), "3");
  EXPECT_EQ(Cell(older, kPosAvailable), "3");
  EXPECT_EQ(Cell(today, kPosVolume), "2");
  EXPECT_EQ(Cell(today, kPosAvailable), "0");
  // The columns and their widths: 持仓均价 and 持仓盈亏 hidden.
  TXPListView *list = panel_->XPListView3;
  ASSERT_EQ(list->Columns()->Count(), kPositionColumnCount);
  EXPECT_EQ(list->Columns()->Items(kPosHoldAverage)->Width(), 0);
  EXPECT_EQ(list->Columns()->Items(kPosHolding)->Width(), 0);
  EXPECT_EQ(list->Columns()->Items(kPosFloating)->Width(), 116);

  // Page 12: the strip "持"/"仓" left of the list, the list filling its panel.
  ASSERT_EQ(panel_->PageId(), kPageTrading);
  SelectOnly(-1);
  driver_.Pump();
  EXPECT_EQ(panel_->Panel16->Left(), 30);
  EXPECT_FALSE(panel_->Positions()->XPButton22->Visible());
  EXPECT_EQ(list->Top(), 0);
  const int h = panel_->OwnerDrawPanel3->Height();
  EXPECT_EQ(driver_.PixelAt(panel_->OwnerDrawPanel3, POINT{0, h / 2}), static_cast<TColor>(0xB99D7F));
  EXPECT_EQ(driver_.PixelAt(panel_->OwnerDrawPanel3, POINT{3, 3}), static_cast<TColor>(0xFFFFFF));
  auto chi = driver_.FindText(panel_->OwnerDrawPanel3, "持");
  auto cang = driver_.FindText(panel_->OwnerDrawPanel3, "仓");
  ASSERT_TRUE(chi.has_value());
  ASSERT_TRUE(cang.has_value());
  EXPECT_EQ(chi->color, static_cast<COLORREF>(0x404040));
  EXPECT_EQ(cang->rect.top - chi->rect.top, 22);
  EXPECT_EQ(chi->rect.left, 7);
  // Rows: 买 red, 卖 green, the negative profit green, 昨仓 and 今仓 in their colours.
  auto colourOf = [&](int row, int column) -> COLORREF {
    const RECT r = list->Items()->Item(row)->DisplayRect(drBounds);
    for (const auto &t : driver_.DrawnTexts(list)) {
      if (t.text == Cell(row, column) && t.rect.top >= r.top && t.rect.bottom <= r.bottom + 1) return t.color;
    }
    ADD_FAILURE() << "not drawn: row " << row << " column " << column;
    return 0xFFFFFFFF;
  };
  EXPECT_EQ(colourOf(longRow, kPosDirection), 0x0000FFu);
  EXPECT_EQ(colourOf(shortRow, kPosDirection), 0x007F00u);
  EXPECT_EQ(colourOf(shortRow, kPosFloating), 0x007F00u);
  EXPECT_EQ(colourOf(longRow, kPosFloating), 0x0000FFu);
  EXPECT_EQ(colourOf(older, kPosPart), 0xD200D2u);
  EXPECT_EQ(colourOf(today, kPosPart), 0xFF0000u);
  const RECT row1 = list->Items()->Item(1)->DisplayRect(drBounds);
  EXPECT_EQ(driver_.PixelAt(list, POINT{row1.left + 2, (row1.top + row1.bottom) / 2}), static_cast<TColor>(0xF5F5F5));
  driver_.SavePng(panel_->Panel7, Png("tradepanel_positions_page12.png"));

  // Page 15: the buttons and links above the hint, the list 46 pixels down.
  ShowPositionsPage();
  EXPECT_EQ(panel_->Panel16->Left(), 0);
  EXPECT_TRUE(panel_->Positions()->XPButton22->Visible());
  EXPECT_TRUE(panel_->Positions()->Label21->Visible());
  EXPECT_EQ(list->Top(), 46);
  driver_.SavePng(panel_->Panel7, Png("tradepanel_positions_page15.png"));
}

TEST_F(PositionsTest, QuickCloseOnAFrozenRowSaysSoAndLockTakesTheWholeVolume) {
  ShowPositionsPage();
  const int today = RowOf(shfe_, "买", "今仓");
  ASSERT_GE(today, 0);
  SelectOnly(today);
  peer_.ClearRequestLog();
  platform::MessageBoxScript::QueueAnswer(IDOK);
  driver_.Click(panel_->Positions()->XPButton22);
  ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "现有的平仓委托还未成交，持仓被冻结，不可平仓。");
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].caption, "提示");
  EXPECT_EQ(engine_->Arrays().scripts.GetSize(), 0);
  // Nothing selected.
  SelectOnly(-1);
  platform::MessageBoxScript::QueueAnswer(IDOK);
  driver_.Click(panel_->Positions()->XPButton23);
  ASSERT_EQ(platform::MessageBoxScript::Count(), 2u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[1].text, "请先选中需要反手的合约。按住 Ctrl 键可进行多选。  ");
  // Lock: a buy opening of the whole 2, frozen or not.
  SelectOnly(today);
  driver_.Click(panel_->Positions()->XPButton24);
  ASSERT_TRUE(ScriptsDone());
  const std::vector<std::string> sent = peer_.RequestsOf("6021");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find(shfe_), std::string::npos);
  EXPECT_EQ(LastOrder(), shfe_ + " 10 2");  // a sell opening against the long part
  EXPECT_EQ(platform::MessageBoxScript::Count(), 2u);
}

// Each quick action with no row selected says which positions to choose, with the close
// hint for 平仓 and 反手 only, and sends nothing; on an empty list it says nothing.
TEST_F(PositionsTest, QuickActionsWithoutASelectionAskForOne) {
  ShowPositionsPage();
  TPositionList *positions = panel_->Positions();
  struct Case {
    TXPButton *button;
    const char *text;
    bool hint;
  };
  const Case cases[] = {
      {positions->XPButton22, "请先选中需要平仓的合约。按住 Ctrl 键可进行多选。  ", true},
      {positions->XPButton23, "请先选中需要反手的合约。按住 Ctrl 键可进行多选。  ", true},
      {positions->XPButton24, "请先选中需要锁仓的合约。按住 Ctrl 键可进行多选。  ", false},
  };
  SelectOnly(-1);
  peer_.ClearRequestLog();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    panel_->ShowPageStatus(2, "", false);
    platform::MessageBoxScript::Clear();
    platform::MessageBoxScript::QueueAnswer(IDOK);
    driver_.Click(c.button);
    ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
    EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, c.text);
    EXPECT_EQ(platform::MessageBoxScript::Records()[0].caption, "提示");
    EXPECT_EQ(platform::MessageBoxScript::Records()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(panel_->Label14->Caption(), c.hint ? "提示: 双击持仓合约即可平仓" : "");
  }
  EXPECT_EQ(engine_->Arrays().scripts.GetSize(), 0);
  EXPECT_TRUE(peer_.RequestsOf("6021").empty());
  // An empty list: nothing to choose, nothing said.
  panel_->XPListView3->Items()->Clear();
  driver_.Pump();
  platform::MessageBoxScript::Clear();
  for (const Case &c : cases) driver_.Click(c.button);
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
  EXPECT_EQ(engine_->Arrays().scripts.GetSize(), 0);
}

TEST_F(PositionsTest, ReverseSendsTheOpeningOnlyAfterTheCloseFilled) {
  ShowPositionsPage();
  const int longRow = RowOf(dce_, "买");
  ASSERT_GE(longRow, 0);
  SelectOnly(longRow);
  peer_.SetMatchMode(sim::MatchMode::Hold);
  peer_.ClearRequestLog();
  driver_.Click(panel_->Positions()->XPButton23);
  EXPECT_EQ(panel_->PageId(), kPageProgress);
  ASSERT_TRUE(PumpUntil([&] { return peer_.RequestsOf("6021").size() == 1 && engine_->Arrays().orders.GetSize() > 0; }))
      << panel_->XPRichEdit1->Text() << " sent " << peer_.RequestsOf("6021").size();
  platform::PumpUntilIdle();
  EXPECT_EQ(peer_.RequestsOf("6021").size(), 1u);
  EXPECT_EQ(LastOrder(), dce_ + " 11 3");
  const sim::BrokerOrder close = peer_.Account().orders.back();
  // The working close freezes the long row at once.
  ASSERT_TRUE(PumpUntil([&] { return Cell(longRow, kPosAvailable) == "0"; }));
  EXPECT_EQ(Cell(RowOf(dce_, "卖"), kPosAvailable), "3");
  peer_.SetMatchMode(sim::MatchMode::Market);
  ASSERT_TRUE(peer_.FillOrder(close.ref, 3));
  ASSERT_TRUE(PumpUntil([&] { return peer_.RequestsOf("6021").size() == 2; }));
  ASSERT_TRUE(ScriptsDone());
  EXPECT_EQ(LastOrder(), dce_ + " 10 3");
}

// In the classic layout the openable volume 查可开 answered stays while the contract stays:
// a double click on a row of the contract in the entry prepares its close without
// clearing 可开; a row of another contract clears it, as a new contract does.
TEST_F(PositionsTest, TheOpenableVolumeStaysWhileTheContractStays) {
  ShowPositionsPage();
  TOrderEntry *entry = panel_->OrderEntry();
  TXPListView *list = panel_->XPListView3;
  const CContractInfo *dce = FindTradableContract(dce_.c_str());
  ASSERT_NE(dce, nullptr);
  ASSERT_TRUE(panel_->SetOrderContract(dce->stk));
  entry->XPEdit7->SetText("7");  // the answer to 查可开
  const int longRow = RowOf(dce_, "买");
  ASSERT_GE(longRow, 0);
  auto rowPoint = [&](int row) {
    const RECT r = list->Items()->Item(row)->DisplayRect(drBounds);
    return POINT{r.left + 10, (r.top + r.bottom) / 2};
  };
  driver_.DoubleClick(list, rowPoint(longRow));
  platform::PumpUntilIdle();
  EXPECT_EQ(entry->ComboBox1->Text(), dce_);
  EXPECT_EQ(entry->XPEdit7->Text(), "7");
  const int shfeRow = RowOf(shfe_, "买");
  ASSERT_GE(shfeRow, 0);
  driver_.DoubleClick(list, rowPoint(shfeRow));
  platform::PumpUntilIdle();
  EXPECT_EQ(entry->ComboBox1->Text(), shfe_);
  EXPECT_EQ(entry->XPEdit7->Text(), "");
}

TEST_F(PositionsTest, DoubleClickPreparesTheCloseOrClosesAtOnce) {
  ShowPositionsPage();
  TXPListView *list = panel_->XPListView3;
  const int shortRow = RowOf(dce_, "卖");
  ASSERT_GE(shortRow, 0);
  const RECT r = list->Items()->Item(shortRow)->DisplayRect(drBounds);
  peer_.ClearRequestLog();
  // The handler itself: the driver's clicks move the pointer after it.
  panel_->Positions()->XPListView3LButtonDblClk(r.left + 10, (r.top + r.bottom) / 2);
  TOrderEntry *entry = panel_->OrderEntry();
  EXPECT_EQ(entry->ComboBox1->Text(), dce_);
  EXPECT_EQ(entry->XPEdit1->Text(), "3");
  EXPECT_EQ(entry->XPEdit2->Text(), "");
  EXPECT_FALSE(entry->CheckBox4->Checked());
  EXPECT_EQ(entry->ComboBox5->ItemIndex(), 0);
  POINT cursor{};
  GetCursorPos(&cursor);
  POINT centre{entry->XPButton37->Width() / 2, entry->XPButton37->Height() / 2};
  ClientToScreen(entry->XPButton37->Handle(), &centre);
  EXPECT_EQ(cursor.x, centre.x);
  EXPECT_EQ(cursor.y, centre.y);
  EXPECT_TRUE(peer_.RequestsOf("6021").empty());
  EXPECT_EQ(panel_->Label14->Caption(), "提示: 双击持仓合约即可平仓");

  // With FastClosePosition: the close goes out at once.
  Params().FastClosePosition = 1;
  driver_.DoubleClick(list, POINT{r.left + 10, (r.top + r.bottom) / 2});
  ASSERT_TRUE(ScriptsDone());
  ASSERT_EQ(peer_.RequestsOf("6021").size(), 1u);
  EXPECT_EQ(LastOrder(), dce_ + " 01 3");
}

// A double click acts only on the position under the pointer: one in the empty part of the
// list below the rows, with a row selected and closes sent at once, sends nothing and asks
// nothing.
TEST_F(PositionsTest, ADoubleClickBelowTheRowsClosesNothing) {
  ShowPositionsPage();
  TXPListView *list = panel_->XPListView3;
  const int longRow = RowOf(dce_, "买");
  ASSERT_GE(longRow, 0);
  const int last = list->Items()->Count() - 1;
  const RECT r = list->Items()->Item(longRow)->DisplayRect(drBounds);
  const RECT bottom = list->Items()->Item(last)->DisplayRect(drBounds);
  ASSERT_LT(bottom.bottom + 20, list->ClientHeight());
  driver_.Click(list, POINT{r.left + 10, (r.top + r.bottom) / 2});
  ASSERT_TRUE(list->Items()->Item(longRow)->Selected());
  Params().FastClosePosition = 1;
  peer_.ClearRequestLog();
  platform::MessageBoxScript::Clear();
  driver_.DoubleClick(list, POINT{r.left + 10, bottom.bottom + 12});
  driver_.Pump();
  EXPECT_EQ(engine_->Arrays().scripts.GetSize(), 0);
  EXPECT_TRUE(peer_.RequestsOf("6021").empty());
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
}

// A real double click on a position row prepares its close in the shown entry, in every
// layout: the simple panel's open/close box by the position's part with the pointer on
// 卖出 or 买入, the classic panel with the pointer on the closing button of the part, the
// quick-deal bar's price edit and button when the entry is folded away, and the panel's
// button while floating with the bar shown. The bar takes the close in every arm, so that
// none of its buttons sends on an older contract; nothing is sent, nothing opens.
TEST_F(PositionsTest, DoubleClickPreparesTheCloseInEveryLayout) {
  TOrderEntry *e = panel_->OrderEntry();
  TXPListView *list = panel_->XPListView3;
  // The working close-today order cancelled: today's SHFE part is free again.
  const int todayRow = RowOf(shfe_, "买", "今仓");
  ASSERT_GE(todayRow, 0);
  ASSERT_TRUE(peer_.CancelOrder("99002"));
  ASSERT_TRUE(PumpUntil([&] { return Cell(todayRow, kPosAvailable) == "2"; }));
  // Another view's contract is in the entry and the bar before each double click.
  const CContractInfo *other = nullptr;
  for (int i = 0; i < TradableContracts().count && !other; ++i) {
    const CContractInfo &c = TradableContracts().items[i];
    if (strncasecmp(c.contract, dce_.c_str(), 8) != 0 && strncasecmp(c.contract, shfe_.c_str(), 8) != 0) other = &c;
  }
  ASSERT_NE(other, nullptr);
  Params().QuickDeal = 1;

  struct Case {
    const char *name;
    int simple;
    bool floating, folded;
    std::string contract;
    const char *side, *part;
    int kind;  // the simple panel's open/close box: 1 "2.平今", 2 "3.平仓"
    const char *volume;
    TWinControl *focus;
    TControl *button;
  };
  const Case cases[] = {
      {"simple, long", 1, false, false, dce_, "买", nullptr, 2, "3", e->XPEdit1002, e->XPButton1033},
      {"simple, short", 1, false, false, dce_, "卖", nullptr, 2, "3", e->XPEdit1002, e->XPButton1032},
      {"simple, today's long", 1, false, false, shfe_, "买", "今仓", 1, "2", e->XPEdit1002, e->XPButton1033},
      {"classic, today's long", 0, false, false, shfe_, "买", "今仓", 1, "2", e->XPEdit2, e->XPButton2},
      {"classic, older long", 0, false, false, shfe_, "买", "昨仓", 2, "3", e->XPEdit2, e->XPButton35},
      {"classic, short", 0, false, false, dce_, "卖", nullptr, 2, "3", e->XPEdit2, e->XPButton37},
      {"floating with the bar, simple", 1, true, false, dce_, "买", nullptr, 2, "3", e->XPEdit1002, e->XPButton1033},
      {"folded with the bar, simple", 1, true, true, shfe_, "买", "今仓", 1, "2", e->XPPriceEdit2, e->XPButton45},
      {"folded with the bar, classic", 0, true, true, dce_, "卖", nullptr, 2, "3", e->XPPriceEdit2, e->XPButton46},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Params().SimpleUI = c.simple;
    panel_->Panel7Resize(nullptr);
    if (panel_->Docked() == c.floating) driver_.Click(panel_->SpeedButton3);
    if ((panel_->XPButton48->Tag() != 0) != c.folded) driver_.Click(panel_->XPButton48);
    driver_.Pump();
    ASSERT_EQ(panel_->PageId(), kPageTrading);
    ASSERT_EQ(e->PanelQuickDeal->Visible(), c.floating);
    ASSERT_TRUE(panel_->SetOrderContract(other->stk));
    driver_.Pump();
    ASSERT_EQ(e->XPComboBox8->Text(), std::string(other->contract));

    const int row = RowOf(c.contract, c.side, c.part);
    ASSERT_GE(row, 0);
    list->Items()->Item(row)->MakeVisible(false);
    driver_.Pump();
    const RECT r = list->Items()->Item(row)->DisplayRect(drBounds);
    peer_.ClearRequestLog();
    DoubleClickHeld(list, POINT{r.left + 10, (r.top + r.bottom) / 2});
    const EntryLayout l = e->Shown();
    EXPECT_EQ(l.contract->Text(), c.contract);
    EXPECT_EQ(e->OrderInstrument(), FindTradableContract(c.contract.c_str())->stk);
    if (c.simple) {
      EXPECT_EQ(e->ComboBox1002->ItemIndex(), c.kind);
    }
    EXPECT_EQ(l.volume->Text(), c.volume);
    EXPECT_EQ(l.price->Text(), "");
    EXPECT_TRUE(l.price->Enabled());
    EXPECT_EQ(l.priceType->ItemIndex(), 0);
    EXPECT_TRUE(c.focus->Focused());
    const POINT pointer = PointerOver(c.button);
    EXPECT_EQ(pointer.x, CentreOf(c.button).x);
    EXPECT_EQ(pointer.y, CentreOf(c.button).y);
    // The bar holds the close.
    EXPECT_EQ(e->XPComboBox8->Text(), c.contract);
    EXPECT_EQ(e->XPEdit12->Text(), c.volume);
    EXPECT_EQ(e->XPPriceEdit2->Text(), "");
    EXPECT_TRUE(e->XPPriceEdit2->Enabled());
    ReleaseButton();
    if (std::string(c.name) == "simple, today's long") {
      // What the trader sees: the close-today mode on the simple panel's colour.
      EXPECT_TRUE(driver_.FindText(e->ComboBox1002, "2.平今").has_value());
      EXPECT_EQ(driver_.PixelAt(panel_->Panel1012, POINT{2, 90}), static_cast<TColor>(0xFCECDF));
      driver_.SavePng(panel_->Panel7, Png("tradepanel_position_close_simple.png"));
    }
    if (c.folded && c.simple) driver_.SavePng(form_, Png("tradepanel_position_close_bar.png"));
  }
  platform::PumpUntilIdle();
  EXPECT_TRUE(peer_.RequestsOf("6021").empty());
}

// The positions are known instruments as the contract table has them.
void GiveInstruments(EArray<InvestorPosition_Lite> &positions) {
  for (int i = 0; i < positions.GetSize(); ++i) {
    InvestorPosition_Lite &p = positions.GetItems()[i];
    char contract[9] = {};
    std::memcpy(contract, p.contract, 8);
    if (const CContractInfo *info = FindTradableContract(contract)) {
      p.market = info->stk.market;
      p.index = info->stk.index;
    }
  }
}

TEST_F(PositionsTest, ContractBoxScrollsToItsPositions) {
  GiveInstruments(PositionList());
  TXPListView *list = panel_->XPListView3;
  // The positions' part small enough for two or three rows.
  panel_->PositionShare = 450000;
  panel_->SetPageId(kPageTrading);
  driver_.Pump();
  const int shown = list->VisibleRowCount();
  ASSERT_GE(shown, 2);
  ASSERT_LT(shown, list->Items()->Count());
  ASSERT_EQ(list->TopItem()->Index(), 0);
  // The DCE rows come last; leaving the contract box on that contract shows both.
  TOrderEntry *entry = panel_->OrderEntry();
  entry->ComboBox1->SetText(dce_);
  entry->ComboBox1Exit(nullptr);
  const int top = list->TopItem()->Index();
  for (const char *side : {"买", "卖"}) {
    const int row = RowOf(dce_, side);
    EXPECT_GE(row, top) << side;
    EXPECT_LT(row, top + shown) << side;
  }
}

TEST_F(PositionsTest, StopMarksAfterTheDialogAndAnUnknownInstrument) {
  ShowPositionsPage();
  const int longRow = RowOf(dce_, "买");
  ASSERT_GE(longRow, 0);
  EArray<InvestorPosition_Lite> &positions = PositionList();
  GiveInstruments(positions);
  ASSERT_EQ(AddStopOrder(positions, longRow, 1, 99, 0, 0, 0, 0, 102, 20110307), 1);
  EXPECT_EQ(Cell(longRow, kPosStops), "");
  // A click inside the 止损止盈 column opens the dialog (closed here at once); the mark follows.
  TXPListView *list = panel_->XPListView3;
  const RECT r = list->Items()->Item(longRow)->DisplayRect(drBounds);
  int x = r.left;
  for (int c = 0; c < kPosStops; ++c) x += list->Columns()->Items(c)->Width();
  bool shown = false;
  driver_.AnswerNextModal([&] {
    auto *dialog = dynamic_cast<TForm *>(ActiveStopOrderDlg);
    shown = dialog && dialog->Caption() == "止损止盈设置";
    if (dialog) dialog->SetModalResult(mrCancel);
  });
  driver_.Click(list, POINT{x + 10, (r.top + r.bottom) / 2});
  EXPECT_TRUE(shown);
  EXPECT_EQ(Cell(longRow, kPosStops), "√");
  EXPECT_EQ(Cell(RowOf(dce_, "卖"), kPosStops), "");
  // Without a selection the button says so; an instrument of market 255 is refused.
  SelectOnly(-1);
  platform::MessageBoxScript::QueueAnswer(IDOK);
  driver_.Click(panel_->Positions()->XPButton31);
  ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "请先选中需要修改止损止盈价的合约。  ");
  positions.GetItems()[longRow].market = 255;
  SelectOnly(longRow);
  platform::MessageBoxScript::QueueAnswer(IDOK);
  driver_.Click(panel_->Positions()->XPButton31);
  ASSERT_EQ(platform::MessageBoxScript::Count(), 2u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[1].text, "该合约不存在或不可交易。  ");
}

TEST_F(PositionsTest, PollQueriesMarkedPositionsEveryThirdTickFromPage12) {
  EArray<InvestorPosition_Lite> &positions = PositionList();
  const int longRow = RowOf(dce_, "买");
  ASSERT_GE(longRow, 0);
  positions.GetItems()[longRow].requery = 1;
  // Below page 12 nothing at all.
  panel_->SetPageId(kPageOrderCheck);
  peer_.ClearRequestLog();
  for (int i = 0; i < 6; ++i) engine_->TradingTick();
  platform::PumpUntilIdle();
  EXPECT_TRUE(peer_.RequestsOf("6014").empty());
  panel_->SetPageId(kPagePositions);
  // Two silent ticks, the query on the third; its answer rebuilds the row and clears the
  // mark.
  engine_->TradingTick();
  engine_->TradingTick();
  platform::PumpUntilIdle();
  EXPECT_TRUE(peer_.RequestsOf("6014").empty());
  engine_->TradingTick();
  ASSERT_TRUE(PumpUntil([&] { return peer_.RequestsOf("6014").size() == 1; }));
  ASSERT_TRUE(PumpUntil([&] { return positions.GetItems()[longRow].requery == 0; }));
  EXPECT_EQ(Cell(longRow, kPosOpenAverage), "100.50");
  // Marked again: two silent ticks once more.
  positions.GetItems()[longRow].requery = 1;
  engine_->TradingTick();
  engine_->TradingTick();
  platform::PumpUntilIdle();
  EXPECT_EQ(peer_.RequestsOf("6014").size(), 1u);
}

TEST_F(PositionsTest, RefreshQueriesThePositionsAgain) {
  ShowPositionsPage();
  peer_.ClearRequestLog();
  peer_.HoldReplies("6014");
  // Run by the engine: the positions alone are queried again.
  panel_->Positions()->OnPositionRefreshClick(nullptr);
  EXPECT_EQ(panel_->XPListView3->Items()->Count(), 0);
  EXPECT_EQ(PositionList().GetSize(), 0);
  EXPECT_EQ(panel_->Label14->Caption(), "正在查询持仓...");
  ASSERT_TRUE(peer_.WaitForHeldReplies(1, 20000));
  peer_.ReleaseReplies();
  ASSERT_TRUE(PumpUntil([&] { return panel_->XPListView3->Items()->Count() == 4; }));
  EXPECT_EQ(peer_.RequestsOf("6014").size(), 1u);
  EXPECT_EQ(panel_->Label14->Caption(), "提示: 双击持仓合约即可平仓");
  // Clicked by the user: the orders page's full refresh, orders first. The answer is held
  // while the progress text is read, as the click's own pumping could otherwise already
  // have handled it.
  peer_.ClearRequestLog();
  peer_.HoldReplies("6019");
  driver_.Click(panel_->Positions()->XPButton21);
  EXPECT_EQ(panel_->Label13->Caption(), "正在查询当日委托...");
  ASSERT_TRUE(peer_.WaitForHeldReplies(1, 20000));
  peer_.ReleaseReplies();
  ASSERT_TRUE(PumpUntil([&] { return peer_.RequestsOf("6019").size() == 1; }));
  ASSERT_TRUE(PumpUntil([&] { return panel_->RefreshMark() == 0 && panel_->XPListView3->Items()->Count() == 4; }));
}

TEST_F(PositionsTest, HelpLinksContextMenuAndOrderListActions) {
  ShowPositionsPage();
  std::vector<std::string> opened;
  {
    OpenedUrls browser;
    driver_.Click(panel_->Positions()->Label23);
    driver_.Click(panel_->Positions()->Label24);
    opened = browser.urls;
  }
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], panel_->HelpAddress() + "#position");
  EXPECT_EQ(opened[1], panel_->HelpAddress() + "#conditionorder");
  EXPECT_EQ(opened[0].rfind("https://", 0), 0u);

  // The menu's "快捷平仓" on the selected long row.
  const int longRow = RowOf(dce_, "买");
  SelectOnly(longRow);
  peer_.ClearRequestLog();
  driver_.AnswerPopupMenu("快捷平仓(&C)");
  bool handled = false;
  panel_->Positions()->XPListView3ContextPopup(panel_->XPListView3, POINT{20, 60}, handled);
  EXPECT_TRUE(handled);
  ASSERT_TRUE(ScriptsDone());
  ASSERT_EQ(peer_.RequestsOf("6021").size(), 1u);
  EXPECT_EQ(LastOrder(), dce_ + " 11 3");

  // The order list's quick close on the filled opening buy of 2: a sell close-today of 2.
  panel_->SetPageId(kPageTodayOrders);
  driver_.Pump();
  panel_->OnOrderRadioClick();
  TListItems *items = panel_->XPListView1->Items();
  int filled = -1;
  for (int r = 0; r < items->Count(); ++r) {
    const int i = static_cast<int>(reinterpret_cast<intptr_t>(items->Item(r)->Data()));
    const CNorvOrderField &o = engine_->Arrays().orders.GetItems()[i];
    items->Item(r)->SetSelected(false);
    if (std::string(o.orderRef) == "99001") filled = r;
  }
  ASSERT_GE(filled, 0);
  items->Item(filled)->SetSelected(true);
  peer_.ClearRequestLog();
  panel_->Positions()->XPButton40Click(nullptr);
  ASSERT_TRUE(ScriptsDone());
  ASSERT_EQ(peer_.RequestsOf("6021").size(), 1u);
  EXPECT_EQ(LastOrder(), shfe_ + " 12 2");  // '2': the broker's close today
  // Nothing filled selected: the refusal.
  for (int r = 0; r < items->Count(); ++r) items->Item(r)->SetSelected(false);
  platform::MessageBoxScript::QueueAnswer(IDOK);
  panel_->Positions()->XPButton41Click(nullptr);
  ASSERT_GE(platform::MessageBoxScript::Count(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records().back().text,
            "请先选中需要锁仓的“已成交开仓委托”。按住 Ctrl 键可进行多选。  ");
}

// The order list's quick actions through its menu take every selected filled opening
// order, whatever row is on top of the selection: here a working close-today order sits above
// the filled buy of 2 (SHFE, closed today) and the sample's fully traded opening order, with
// part-traded, cancelled and queueing orders between them. With only working orders
// selected each action says what it needs and gives the keys back to the entry.
TEST_F(PositionsTest, OrderListQuickActionsTakeEverySelectedFilledOpeningOrder) {
  Params().SimpleUI = 0;
  panel_->SetPageId(kPageTodayOrders);
  panel_->Panel7Resize(nullptr);
  driver_.Pump();
  panel_->OnOrderRadioClick();
  TXPListView *list = panel_->XPListView1;
  TListItems *items = list->Items();
  const EArray<CNorvOrderField> &orders = engine_->Arrays().orders;
  auto orderOf = [&](int row) -> const CNorvOrderField & {
    return orders.GetItems()[static_cast<int>(reinterpret_cast<intptr_t>(items->Item(row)->Data()))];
  };
  ASSERT_GE(items->Count(), 3);
  ASSERT_EQ(std::string(orderOf(0).orderRef), "99002");  // the working order on top
  // The filled opening orders the close must take, with the side that closes each.
  std::vector<std::string> expected;
  for (int r = 0; r < items->Count(); ++r) {
    const CNorvOrderField &o = orderOf(r);
    const bool filled = o.orderStatus == '0' || (o.orderStatus == '5' && o.tradedVolume > 0);
    if (o.openClose == '0' && filled && o.tradedVolume > 0)
      expected.push_back(std::string(o.contract, strnlen(o.contract, 8)) + (o.direction == '0' ? " 1" : " 0"));
  }
  ASSERT_EQ(expected.size(), 2u);
  auto rowPoint = [&](int row) {
    const RECT r = items->Item(row)->DisplayRect(drBounds);
    return POINT{r.left + 20, (r.top + r.bottom) / 2};
  };

  // All selected, the menu opened on the top row: 快捷平仓 is offered and closes both.
  for (int r = 0; r < items->Count(); ++r) items->Item(r)->SetSelected(true);
  peer_.ClearRequestLog();
  platform::PopupMenuScript::Clear();
  driver_.AnswerPopupMenu("快捷平仓(&C)");
  driver_.RightClick(list, rowPoint(0));
  auto shown = platform::PopupMenuScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_EQ(shown[0].items.size(), 9u);
  for (size_t i = 6; i < 9; ++i) EXPECT_EQ(shown[0].items[i].state & MFS_GRAYED, 0u) << shown[0].items[i].text;
  ASSERT_TRUE(ScriptsDone());
  // The order requests the broker had: contract, then direction and open/close.
  std::vector<std::string> closes;
  for (const std::string &request : peer_.RequestsOf("6021")) {
    std::vector<std::string> f;
    std::string part;
    for (char ch : request + "|") {
      if (ch == '|') {
        f.push_back(part);
        part.clear();
      } else {
        part += ch;
      }
    }
    for (size_t i = 0; i + 2 < f.size(); ++i) {
      bool known = false;
      for (const std::string &e : expected) known = known || e.rfind(f[i] + " ", 0) == 0;
      if (!known) continue;
      EXPECT_NE(f[i + 2], "0") << request;  // closes, not openings
      closes.push_back(f[i] + " " + f[i + 1]);
      break;
    }
  }
  std::sort(closes.begin(), closes.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(closes, expected);

  // Only the working order selected: each action's words, no order, the keys to the entry.
  panel_->SetPageId(kPageTodayOrders);  // back from the scripts' progress page
  driver_.Pump();
  panel_->OnOrderRadioClick();
  struct Refusal {
    const char *command, *text;
  };
  const Refusal refusals[] = {
      {"快捷平仓(&C)", "请先选中需要平仓的“已成交开仓委托”。按住 Ctrl 键可进行多选。  "},
      {"快捷反手(&O)", "请先选中需要反手的“已成交开仓委托”。按住 Ctrl 键可进行多选。  "},
      {"快捷锁仓(&L)", "请先选中需要锁仓的“已成交开仓委托”。按住 Ctrl 键可进行多选。  "},
  };
  for (const Refusal &f : refusals) {
    SCOPED_TRACE(f.command);
    int working = -1;
    for (int r = 0; r < items->Count(); ++r) {
      const bool top = std::string(orderOf(r).orderRef) == "99002";
      items->Item(r)->SetSelected(top);
      if (top) working = r;
    }
    ASSERT_GE(working, 0);
    list->SetFocus();
    peer_.ClearRequestLog();
    platform::MessageBoxScript::Clear();
    platform::PopupMenuScript::Clear();
    driver_.AnswerPopupMenu(f.command);
    driver_.RightClick(list, rowPoint(working));
    platform::PumpUntilIdle();
    const auto boxes = platform::MessageBoxScript::Records();
    ASSERT_EQ(boxes.size(), 1u) << "menus " << platform::PopupMenuScript::Shown().size() << " selected "
                                << list->SelCount() << " scripts " << engine_->Arrays().scripts.GetSize()
                                << " sent " << peer_.RequestsOf("6021").size();
    EXPECT_EQ(boxes[0].text, f.text);
    EXPECT_EQ(boxes[0].caption, "提示");
    EXPECT_TRUE(peer_.RequestsOf("6021").empty());
    EXPECT_EQ(engine_->Arrays().scripts.GetSize(), 0);
    // The focus click: the classic entry's block hands the keys to 查可开.
    EXPECT_EQ(GetFocus(), panel_->OrderEntry()->XPButton39->Handle());
  }
}

// A double click on a position, or on a filled opening order, prepares its close with the
// price edit holding the keys, in either layout and on the quick-deal bar: when the quote
// then shows "当前价" there, the digits the trader types replace it.
TEST_F(PositionsTest, AfterADoubleClickTypedDigitsReplaceTheCurrentPrice) {
  TOrderEntry *e = panel_->OrderEntry();
  Params().QuickDeal = 1;
  Params().ClickOrderToClose = 1;
  e->SetQuoteSource([](const CContractInfo &) { return EntryQuote{101, 102, 2}; });
  // The row of the filled opening buy 99001 in the order list.
  auto orderRow = [&] {
    TListItems *items = panel_->XPListView1->Items();
    for (int r = 0; r < items->Count(); ++r) {
      const int i = static_cast<int>(reinterpret_cast<intptr_t>(items->Item(r)->Data()));
      if (std::string(engine_->Arrays().orders.GetItems()[i].orderRef) == "99001") return r;
    }
    return -1;
  };
  struct Case {
    const char *name;
    int simple;
    bool folded, order;
    TXPPriceEdit *TOrderEntry::*price;
  };
  const Case cases[] = {
      {"simple, a position", 1, false, false, &TOrderEntry::XPEdit1002},
      {"classic, a position", 0, false, false, &TOrderEntry::XPEdit2},
      {"classic, an order", 0, false, true, &TOrderEntry::XPEdit2},
      {"simple, an order", 1, false, true, &TOrderEntry::XPEdit1002},
      {"folded with the bar, a position", 1, true, false, &TOrderEntry::XPPriceEdit2},
      {"folded with the bar, an order", 0, true, true, &TOrderEntry::XPPriceEdit2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Params().SimpleUI = c.simple;
    panel_->SetPageId(kPageTrading);
    if (panel_->Docked() == c.folded) driver_.Click(panel_->SpeedButton3);
    if ((panel_->XPButton48->Tag() != 0) != c.folded) driver_.Click(panel_->XPButton48);
    driver_.Pump();
    TXPListView *list = c.order ? panel_->XPListView1 : panel_->XPListView3;
    // Every order listed, the filled one too: "当日委托" from the orders part's menu.
    if (c.order) {
      driver_.AnswerPopupMenu("当日委托(&O)");
      driver_.RightClick(panel_->OwnerDrawPanel2, POINT{10, 40});
    }
    const int row = c.order ? orderRow() : RowOf(dce_, "卖");
    ASSERT_GE(row, 0);
    list->Items()->Item(row)->MakeVisible(false);
    driver_.Pump();
    const RECT r = list->Items()->Item(row)->DisplayRect(drBounds);
    DoubleClickHeld(list, POINT{r.left + 10, (r.top + r.bottom) / 2});
    ReleaseButton();
    TXPPriceEdit *price = e->*(c.price);
    ASSERT_TRUE(price->Focused());
    // The order contract's quote comes in: the emptied price shows "当前价".
    panel_->UpdateOrderPanelQuote(nullptr);
    driver_.Pump();
    ASSERT_EQ(price->Text(), "当前价");
    driver_.TypeText("103");
    EXPECT_EQ(price->Text(), "103");
    EXPECT_EQ(e->Shown().price->Text(), "103");
  }
  platform::PumpUntilIdle();
  EXPECT_TRUE(peer_.RequestsOf("6021").empty());
}

// In the simple layout every box and dialog of the panel gives the keys back where a click
// on the simple panel puts them: its contract box, so that a code typed at once lands there
// (and, being a tradable code, moves on to the volume).
TEST_F(PositionsTest, InTheSimpleLayoutATypedCodeAfterABoxReachesTheContractBox) {
  TOrderEntry *e = panel_->OrderEntry();
  Params().SimpleUI = 1;
  GiveInstruments(PositionList());
  ShowPositionsPage();
  ASSERT_TRUE(panel_->Panel1012->Visible());
  e->SetQuoteSource([](const CContractInfo &) { return EntryQuote{101, 102, 2}; });
  for (TXPCheckBox *box : {e->CheckBox1, e->CheckBox1001, e->XPCheckBox2}) {
    box->SetClicksDisabled(true);
    box->SetChecked(false);
    box->SetClicksDisabled(false);
  }
  const int longRow = RowOf(dce_, "买");
  ASSERT_GE(longRow, 0);
  struct Case {
    const char *name;
    std::function<void()> box;
  };
  const Case cases[] = {
      {"the order confirmation answered 否",
       [&] {
         platform::MessageBoxScript::QueueAnswer(IDNO);
         driver_.Click(e->XPButton1032);
       }},
      {"关闭交易系统？ answered 否",
       [&] {
         platform::MessageBoxScript::QueueAnswer(IDNO);
         driver_.Click(panel_->SpeedButton1);
       }},
      {"参数设置 closed by Esc",
       [&] {
         driver_.AnswerNextModal([&] { driver_.PressKey("Escape"); });
         const RECT r = panel_->XPTreeView1->Items()->Item(7)->DisplayRect(true);
         driver_.Click(panel_->XPTreeView1, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
       }},
      {"止损止盈设置 closed by Esc",
       [&] {
         // A click in the row's 止损止盈 column opens it.
         TXPListView *list = panel_->XPListView3;
         list->Items()->Item(longRow)->MakeVisible(false);
         const RECT r = list->Items()->Item(longRow)->DisplayRect(drBounds);
         int x = r.left;
         for (int col = 0; col < kPosStops; ++col) x += list->Columns()->Items(col)->Width();
         bool shown = false;
         driver_.AnswerNextModal([&] {
           shown = ActiveStopOrderDlg != nullptr;
           driver_.PressKey("Escape");
         });
         driver_.Click(list, POINT{x + 10, (r.top + r.bottom) / 2});
         EXPECT_TRUE(shown);
         EXPECT_EQ(ActiveStopOrderDlg, nullptr);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(panel_->SetOrderContract(FindTradableContract(shfe_.c_str())->stk));
    e->XPEdit1002->SetText("17000");
    // The keys elsewhere in the panel before the box.
    e->XPButton1033->SetFocus();
    platform::MessageBoxScript::Clear();
    c.box();
    driver_.Pump();
    EXPECT_EQ(panel_->PageId(), kPagePositions);
    EXPECT_TRUE(driver_.FocusedControl() == e->ComboBox1001 || IsChild(e->ComboBox1001->Handle(), GetFocus()));
    driver_.TypeText(dce_);
    EXPECT_EQ(e->ComboBox1001->Text(), dce_);
    EXPECT_TRUE(e->XPEdit1001->Focused());
  }
  EXPECT_TRUE(peer_.RequestsOf("6021").empty());
}

}  // namespace

// ---- A trading day with a night session ----

namespace {

// An SHFE contract held long 4, one lot from before the day at 16800 and three of the day:
// the day began in the evening with a buy-open of 2 at 17000 (21:05), went on with a
// buy-open of 3 at 17100 (09:10) and a sell close-today of 2 at 17200 (10:00), which closed
// the evening's lots, the first ones in. A working sell close-today of 1 waits.
class NightSessionTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    peer_.Edit([this](sim::BrokerAccount &a) {
      const sim::BrokerContract &c = a.contracts[2];
      ASSERT_EQ(c.exchange, "SHFE");
      code_ = c.code;
      multiplier_ = c.multiplier;
      sim::BrokerPosition p;
      p.exchange = "SHFE";
      p.contract = code_;
      p.hedge = '0';
      p.longVolume = 4;
      p.longToday = 3;
      p.openAverage = p.positionAverage = (16800 + 3 * 17100) / 4.0;
      a.positions = {p};
      auto order = [&](const char *ref, int volume, int traded, char letter, char direction, char openClose,
                       double price, const char *time) {
        sim::BrokerOrder o = sim::SampleOrder(ref, volume, traded, volume - traded, letter);
        o.exchange = "SHFE";
        o.contract = code_;
        o.direction = direction;
        o.openClose = openClose;
        o.hedge = '0';
        o.price = price;
        o.sysNo = std::string("S") + ref;
        o.insertTime = o.updateTime = time;
        return o;
      };
      const sim::BrokerOrder evening = order("99001", 2, 2, 'c', '0', '0', 17000, "21:05:00");
      const sim::BrokerOrder morning = order("99002", 3, 3, 'c', '0', '0', 17100, "09:10:00");
      const sim::BrokerOrder close = order("99003", 2, 2, 'c', '1', '2', 17200, "10:00:00");
      const sim::BrokerOrder working = order("99004", 1, 0, 'a', '1', '2', 17300, "10:20:00");
      a.orders = {evening, morning, close, working};
      std::vector<sim::BrokerTrade> kept;
      for (const sim::BrokerTrade &t : a.trades)
        if (t.date != a.tradingDate) kept.push_back(t);
      // Numbered through the day from its evening on.
      kept.push_back(sim::TradeOfOrder(evening, "810001", 2, 17000, c.multiplier, a.tradingDate));
      kept.push_back(sim::TradeOfOrder(morning, "810002", 3, 17100, c.multiplier, a.tradingDate));
      kept.push_back(sim::TradeOfOrder(close, "810003", 2, 17200, c.multiplier, a.tradingDate));
      a.trades = kept;
    });
    ASSERT_FALSE(code_.empty());
    ASSERT_TRUE(ShowAndLogIn());
    ASSERT_TRUE(PumpUntil([&] { return panel_->XPListView3->Items()->Count() == 2 && panel_->XPListView2->Items()->Count() == 3; }));
    Params().SimpleUI = 0;
    panel_->Positions()->SetQuoteSource([](const InvestorPosition_Lite &) { return 17200.0; });
    panel_->RefillPositions();
  }

  std::string Cell(TXPListView *list, int row, int column) {
    TListItem *item = list->Items()->Item(row);
    return column == 0 ? item->Caption() : item->SubItems()->Strings(column - 1);
  }
  int RowOf(const char *part) {
    for (int r = 0; r < panel_->XPListView3->Items()->Count(); ++r)
      if (Cell(panel_->XPListView3, r, kPosPart) == part) return r;
    return -1;
  }
  std::vector<std::string> TradeTimes() {
    std::vector<std::string> times;
    for (int r = 0; r < panel_->XPListView2->Items()->Count(); ++r) times.push_back(Cell(panel_->XPListView2, r, kTradeTime));
    return times;
  }
  static std::string Money(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
  }

  std::string code_;
  int multiplier_ = 1;
};

TEST_F(NightSessionTest, TheEveningsLotsAreTheFirstClosed) {
  // The trades list, newest first: the evening's trade is the day's oldest.
  EXPECT_EQ(TradeTimes(), (std::vector<std::string>{"10:00:00", "09:10:00", "21:05:00"}));
  // Today's three lots are those of the morning; the lot held before the day keeps its price.
  const int today = RowOf("今仓"), older = RowOf("昨仓");
  ASSERT_GE(today, 0);
  ASSERT_GE(older, 0);
  EXPECT_EQ(Cell(panel_->XPListView3, today, kPosVolume), "3");
  EXPECT_EQ(Cell(panel_->XPListView3, today, kPosOpenAverage), "17100.00");
  EXPECT_EQ(Cell(panel_->XPListView3, today, kPosFloating), Money(100.0 * 3 * multiplier_));
  EXPECT_EQ(Cell(panel_->XPListView3, older, kPosVolume), "1");
  EXPECT_EQ(Cell(panel_->XPListView3, older, kPosOpenAverage), "16800.00");
  EXPECT_EQ(Cell(panel_->XPListView3, older, kPosFloating), Money(400.0 * multiplier_));

  // The working close-today order fills at 10:30: one more of the morning's lots is closed,
  // and the two left are still at 17100.
  peer_.SetClock([] { return 10 * 3600 + 30 * 60; });
  ASSERT_TRUE(peer_.FillOrder("99004", 1));
  ASSERT_TRUE(PumpUntil([&] { return panel_->XPListView2->Items()->Count() == 4; }));
  driver_.Pump();
  EXPECT_EQ(TradeTimes(), (std::vector<std::string>{"10:30:00", "10:00:00", "09:10:00", "21:05:00"}));
  const int left = RowOf("今仓");
  ASSERT_GE(left, 0);
  EXPECT_EQ(Cell(panel_->XPListView3, left, kPosVolume), "2");
  EXPECT_EQ(Cell(panel_->XPListView3, left, kPosOpenAverage), "17100.00");
  EXPECT_EQ(Cell(panel_->XPListView3, left, kPosFloating), Money(100.0 * 2 * multiplier_));
  driver_.SavePng(panel_->Panel7, Png("tradepanel_positions_night_session.png"));
}

}  // namespace
