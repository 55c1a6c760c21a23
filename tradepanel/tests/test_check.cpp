// The login-time order check: its rows, deleting one or all, and the confirm that arms the
// automatic orders, after a real login against the broker peer.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/Menu.h"
#include "platform/Paths.h"
#include "trading/PendingOrders.h"
#include "trading/StopLists.h"
#include "tradepanel/TPositionList.h"
#include "tradepanel/tests/PanelTestSupport.h"

using namespace paneltest;

namespace {

// A panel fixture logs in, picks a contract that the account doesn't hold, and lets each test put
// its own records straight into the engine's arrays and the position list. ShowCheck then turns
// those arrays into rows, so records must be added before it is called. The tests read the rows
// back through Captions and Cell, click at points computed by At, and compare the rows, the
// arrays, the stored files and the logs afterwards. Stop lists are shared between position
// records, so one deletion can remove several rows.
class CheckTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    form_->ToolButton17->SetDown(true);
    panel_->FollowTradeButton();
    ASSERT_TRUE(LogInToTrading());
    ASSERT_GT(TradableContracts().count, 0);
    // A contract in which the account holds no position (its records are the test's own).
    const sim::BrokerAccount account = peer_.Account();
    // The loop has no break, so the unheld contract with the lowest index wins. With three
    // contracts and index 0 held, index 2 is taken first and then replaced by index 1.
    for (int i = TradableContracts().count - 1; i >= 0; --i) {
      bool held = false;
      for (const sim::BrokerPosition &p : account.positions)
        held |= p.contract == std::string(TradableContracts().items[i].contract);
      if (!held) contract_ = TradableContracts().items[i];
    }
    // contract_ starts zeroed, so an empty name here means that the account holds every tradable
    // contract.
    ASSERT_NE(contract_.contract[0], '\0');
    platform::PopupMenuScript::Clear();
  }

  // The number is derived from the pending store, but the record goes only into the array in
  // memory. A test that needs the order in the store must call SavePendingOrders itself. The
  // default direction and offset give a row that reads 买开仓.
  void AddPending(double price, char direction = '0', char offset = '0') {
    const unsigned number = NextPendingOrderNumber(engine_->Pending());
    engine_->Arrays().orders.Add(MakePendingOrder(contract_, number, direction, offset, '1', price, 2));
  }
  void AddCondition(double trigger) {
    ConditionOrder o;
    // Zeroing first also supplies the terminator after the seven name bytes copied below and
    // leaves every byte not set here at 0.
    std::memset(static_cast<void *>(&o), 0, sizeof o);
    std::memcpy(o.saved, contract_.contract, 7);
    o.saved[8] = '1';
    o.saved[9] = '1';
    o.saved[14] = 1;
    // These go in as raw bytes at fixed offsets. The volume comes back as "3" in the row and the
    // ticks as "调整2价位" in its text.
    const int32_t volume = 3, ticks = 2;
    std::memcpy(o.saved + 16, &volume, 4);
    std::memcpy(o.saved + 20, &ticks, 4);
    std::memcpy(o.saved + 32, &trigger, 8);
    o.stk = contract_.stk;
    engine_->Arrays().conditionOrders.Add(o);
  }
  // Two records of one key (older and today's part) with one stop list between them.
  void AddSharedStop(double stopLoss, double takeProfit) {
    InvestorPosition_Lite p;
    std::memset(static_cast<void *>(&p), 0, sizeof p);
    std::memcpy(p.contract, contract_.contract, 7);
    p.direction = '2';
    p.hedge = '1';
    p.volume = 5;
    p.market = 255;
    p.part = 1;
    PositionList().Add(p);
    p.part = 2;
    PositionList().Add(p);
    // The index of the first of the two records just added: with five records in the list it is 3,
    // and its twin is 4. The stop is added through this one only, and the last check proves that
    // the twin points to the same list.
    const int record = PositionList().GetSize() - 2;
    ASSERT_EQ(AddStopOrder(PositionList(), record, 1, stopLoss, 0, takeProfit, 0, 0, 0, 20110307), 1);
    ASSERT_EQ(PositionList().GetItems()[record].stopList, PositionList().GetItems()[record + 1].stopList);
  }
  void ShowCheck() {
    panel_->FillLoginOrderCheck();
    panel_->SetPageId(9);
    driver_.Pump();
  }
  std::vector<std::string> Captions() {
    std::vector<std::string> c;
    for (int i = 0; i < panel_->XPListView5->Items()->Count(); ++i) {
      c.push_back(panel_->XPListView5->Items()->Item(i)->Caption());
    }
    return c;
  }
  // The caption is column 0 of the list, so sub-item n is column n + 1 as At counts columns.
  std::string Cell(int row, int sub) { return panel_->XPListView5->Items()->Item(row)->SubItems()->Strings(sub); }
  // A point in a column of a row, in the list's client coordinates.
  POINT At(int row, int column) {
    const RECT r = panel_->XPListView5->Items()->Item(row)->DisplayRect(drBounds);
    int left = r.left;
    for (int c = 0; c < column; ++c) left += panel_->XPListView5->Columns()->Items(c)->Width();
    // Ten pixels in falls on "删" when the column is the link column, because that character starts
    // at 6 and the next one at 18.
    return POINT{left + 10, (r.top + r.bottom) / 2};
  }
  // Counts by status and not by array size, so a record that stays in the array with another
  // status isn't counted.
  int PendingCount() {
    int n = 0;
    for (int i = 0; i < engine_->Arrays().orders.GetSize(); ++i) n += engine_->Arrays().orders.GetItems()[i].orderStatus == 'p';
    return n;
  }

  CContractInfo contract_{};
};

// A log that can't be opened gives an empty string, so a search for a message then fails the test.
std::string ReadLog(char category) {
  std::ifstream in(platform::ResolvePath(TradeLogFile(category, ".txt")), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST_F(CheckTest, PendingAndConditionRowsWithoutSeparator) {
  AddPending(61000.5);
  AddCondition(61234);
  EXPECT_TRUE(panel_->HasLocalOrders());
  ShowCheck();
  ASSERT_EQ(Captions(), (std::vector<std::string>{"预埋", "价格触发"}));
  EXPECT_EQ(Cell(0, 0), std::string(contract_.contract));
  EXPECT_EQ(Cell(0, 1), "2");
  EXPECT_EQ(Cell(0, 2), "开盘后, 以价格 61000.50 买开仓");
  EXPECT_EQ(Cell(0, 3), "-");
  EXPECT_EQ(Cell(1, 1), "3");
  EXPECT_NE(Cell(1, 2).find("当 最新价>="), std::string::npos);
  EXPECT_NE(Cell(1, 2).find(" 时以 买一价 调整2价位 卖平仓"), std::string::npos);
  EXPECT_TRUE(panel_->Panel21->Visible());
  // The link column: "删" and "除" drawn in blue, 6 and 18 pixels in, 4 down.
  const RECT row = panel_->XPListView5->Items()->Item(0)->DisplayRect(drBounds);
  int left = row.left;
  for (int c = 0; c < 4; ++c) left += panel_->XPListView5->Columns()->Items(c)->Width();
  auto del = driver_.FindText(panel_->XPListView5, "删");
  ASSERT_TRUE(del.has_value());
  EXPECT_EQ(del->rect.left, left + 6);
  EXPECT_EQ(del->rect.top, row.top + 4);
  // A COLORREF holds blue in its high byte, so 0xFF0000 is blue and not red.
  EXPECT_EQ(del->color, static_cast<COLORREF>(0xFF0000));
  // Each character underlined: a run of blue pixels under it.
  bool underlined = false;
  // The scan goes one row past the text rectangle, and a row counts only if nine adjacent pixels
  // are all blue.
  for (int y = del->rect.top; y <= del->rect.bottom + 1 && !underlined; ++y) {
    bool run = true;
    for (int x = del->rect.left + 1; x < del->rect.left + 10 && run; ++x) {
      run = driver_.PixelAt(panel_->XPListView5, POINT{x, y}) == static_cast<TColor>(0xFF0000);
    }
    underlined = run;
  }
  EXPECT_TRUE(underlined);
  auto chu = driver_.FindText(panel_->XPListView5, "除");
  ASSERT_TRUE(chu.has_value());
  EXPECT_EQ(chu->rect.left, left + 18);
  // The notice opens with its information sign: a blue disc left of the text, a white "i"
  // on it.
  TImage *sign = panel_->ImageNotice;
  ASSERT_NE(sign, nullptr);
  EXPECT_TRUE(sign->Visible());
  EXPECT_LE(sign->Left() + sign->Width(), panel_->Label47->Left());
  EXPECT_EQ(sign->Top(), panel_->Label47->Top());
  auto isBlue = [](TColor c) { return GetBValue(c) > 150 && GetRValue(c) < 80 && GetGValue(c) < 120; };
  // The two samples lie on either side of the "i", whose stem is looked for at x = 8.
  EXPECT_TRUE(isBlue(driver_.PixelAt(sign, POINT{3, 8})));
  EXPECT_TRUE(isBlue(driver_.PixelAt(sign, POINT{12, 8})));
  int white = 0;
  for (int y = 2; y < 14; ++y) white += driver_.PixelAt(sign, POINT{8, y}) == clWhite ? 1 : 0;
  EXPECT_GE(white, 3);  // the "i"
  driver_.SavePng(panel_->Panel7, Png("tradepanel_check_docked.png"));
}

TEST_F(CheckTest, StopRowsPaddedAndSeparatedSharedListDeletedOnce) {
  AddPending(61000);
  AddSharedStop(0, 3500);
  AddCondition(61234);
  ShowCheck();
  // Pending, separator, the shared entry under both records, separator, condition.
  ASSERT_EQ(Captions(), (std::vector<std::string>{"预埋", "", "止损止盈", "止损止盈", "", "价格触发"}));
  // A price of 0 means not set and shows as "---". Each value is padded to ten characters: "---"
  // gets seven spaces and "3500.00" gets three.
  EXPECT_EQ(Cell(2, 2), std::string("止损: ---       ") + "浮动止损: ---       " + "止盈: 3500.00   ");
  EXPECT_EQ(Cell(1, 3), "");
  // A click in "合约" deletes nothing; a right click on a separator shows no menu.
  driver_.Click(panel_->XPListView5, At(2, 1));
  EXPECT_EQ(panel_->XPListView5->Items()->Count(), 6);
  driver_.Click(panel_->XPListView5, At(1, 0));
  driver_.RightClick(panel_->XPListView5, At(1, 0));
  EXPECT_TRUE(platform::PopupMenuScript::Shown().empty());
  // The link under one record removes the entry from both (and with the stop rows the
  // separators go).
  driver_.Click(panel_->XPListView5, At(3, 4));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"预埋", "价格触发"}));
  // The list object itself stays with the record; only its entry is gone.
  EXPECT_EQ(PositionList().GetItems()[PositionList().GetSize() - 1].stopList->first, nullptr);
  // The menu's "删除" on the pending row.
  driver_.Click(panel_->XPListView5, At(0, 1));
  // The choice must be set before the right click, since the menu is opened and answered within
  // that click.
  platform::PopupMenuScript::ChooseCommand(1);
  driver_.RightClick(panel_->XPListView5, At(0, 1));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"价格触发"}));
  EXPECT_EQ(PendingCount(), 0);
  EXPECT_NE(ReadLog('c').find("已被删除。"), std::string::npos);
}

// Two entries in a list shared by two records give four rows, and each deletion takes away two of
// them.
TEST_F(CheckTest, StopRowsDeleteTheirEntryByValueAndTheConfirmRewritesTheStopMarks) {
  AddSharedStop(60000, 0);
  const int record = PositionList().GetSize() - 2;
  ASSERT_EQ(AddStopOrder(PositionList(), record, 1, 59000, 0, 0, 0, 0, 0, 20110307), 1);
  // The entries must be on disk before the reload below, which reads them back from the same
  // folder.
  ASSERT_EQ(SaveStopOrders(PositionList(), -1, false, engine_->InvestorFolder()), 0);
  panel_->RefillPositions();
  auto mark = [&](int row) {
    // kPosStops counts the caption as a column while sub-items start at 0, hence the minus one.
    return panel_->XPListView3->Items()->Item(row)->SubItems()->Strings(tradepanel::kPosStops - 1);
  };
  ASSERT_EQ(mark(record), "√");
  ShowCheck();
  ASSERT_EQ(Captions(), (std::vector<std::string>(4, "止损止盈")));
  // Sixteen bytes cover the first field: four for the two characters, two for the colon and space,
  // and ten for the padded value.
  EXPECT_EQ(Cell(0, 2).substr(0, 16), "止损: 60000.00  ");
  // The lists are read again (new entries in new places) while the page shows.
  ASSERT_EQ(LoadStopOrders(PositionList(), engine_->InvestorFolder(), 20110307), 0);
  // The row was filled before the reload, so its entry has to be found by its values. Taking out
  // 60000 must leave 59000.
  driver_.Click(panel_->XPListView5, At(0, 4));
  ASSERT_EQ(CountStopEntries(PositionList().GetItems()[record]), 1);
  EXPECT_DOUBLE_EQ(PositionList().GetItems()[record].stopList->first->stopLoss, 59000);
  ASSERT_EQ(Captions(), (std::vector<std::string>(2, "止损止盈")));
  driver_.Click(panel_->XPListView5, At(0, 4));
  EXPECT_EQ(CountStopEntries(PositionList().GetItems()[record]), 0);
  EXPECT_EQ(mark(record), "√");  // the list behind the page is not rewritten yet
  driver_.Click(panel_->XPButton50);
  EXPECT_EQ(mark(record), "");
  EXPECT_EQ(mark(record + 1), "");
}

TEST_F(CheckTest, DeleteAllEmptiesTheStoresAndLogs) {
  AddPending(61000);
  AddPending(61001, '1', '1');
  AddSharedStop(60000, 0);
  AddCondition(61234);
  ShowCheck();
  driver_.Click(panel_->XPButton51);
  EXPECT_EQ(panel_->XPListView5->Items()->Count(), 0);
  EXPECT_EQ(PendingCount(), 0);
  EXPECT_EQ(engine_->Arrays().conditionOrders.GetSize(), 0);
  EXPECT_FALSE(panel_->HasLocalOrders());
  EXPECT_NE(ReadLog('s').find("所有预埋单、止损止盈、条件单已被删除。"), std::string::npos);
  // The pending store holds none.
  EArray<CNorvOrderField> reloaded;
  // Reading the store into a fresh array shows that the deletion reached the file and not just
  // memory.
  LoadPendingOrders(reloaded, engine_->Pending());
  EXPECT_EQ(reloaded.GetSize(), 0);
}

TEST_F(CheckTest, ConfirmArmsAndFiresThePendingOrders) {
  engine_->AutoOrdersEnabled = 0;
  // A hundred ticks is a valid multiple of the price step, for example 20 for a tick of 0.2. A
  // contract without a positive tick gets a plain 100.
  AddPending(contract_.priceTick > 0 ? 100 * contract_.priceTick : 100);
  SavePendingOrders(engine_->Arrays().orders, engine_->Pending());
  ShowCheck();
  // Taken before the click, because the order may reach the peer at any moment after it.
  const size_t before = peer_.Account().orders.size();
  driver_.Click(panel_->XPButton50);
  EXPECT_EQ(engine_->AutoOrdersEnabled, 1);
  EXPECT_EQ(panel_->PageId(), 12);
  EXPECT_NE(ReadLog('c').find("止损止盈和条件单已启用。"), std::string::npos);
  EXPECT_TRUE(PumpUntil([&] { return peer_.Account().orders.size() > before; }));
  EXPECT_EQ(PendingCount(), 0);
}

TEST_F(CheckTest, LayoutAroundTheWidth842) {
  ShowCheck();
  struct Case {
    int width, labelHeight, listTop, listHeightLess;
  };
  // From 842 up the label is 12 high, below that 24, and the list moves with it. Its bottom edge
  // stays at 206 either way: 38 + 168 or 26 + 180.
  for (const Case &c : {Case{841, 24, 38, 72}, Case{842, 12, 26, 60}, Case{500, 24, 38, 72}, Case{1200, 12, 26, 60}}) {
    panel_->Panel21->SetBounds(0, 0, c.width, 240);
    EXPECT_EQ(panel_->Label47->Width(), c.width - 38) << c.width;
    EXPECT_EQ(panel_->Label47->Height(), c.labelHeight) << c.width;
    EXPECT_EQ(panel_->XPListView5->Top(), c.listTop) << c.width;
    EXPECT_EQ(panel_->XPListView5->Width(), c.width - 16) << c.width;
    EXPECT_EQ(panel_->XPListView5->Height(), 240 - c.listHeightLess) << c.width;
    // Column 3 takes what is left after 216 pixels, up to 360. At width 500 that is 268, while at
    // 841 the limit applies.
    EXPECT_EQ(panel_->XPListView5->Columns()->Items(3)->Width(), std::min(360, c.width - 16 - 216)) << c.width;
    EXPECT_EQ(panel_->XPButton51->Top(), 240 - 30);
    // The two buttons sit around the middle, with three pixels between them.
    EXPECT_EQ(panel_->XPButton50->Left(), c.width / 2 - panel_->XPButton50->Width() - 2);
    EXPECT_EQ(panel_->XPButton52->Left(), c.width / 2 + 1);
  }
}
