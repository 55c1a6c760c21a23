// The order and trade lists: row texts, the trade merges, the filters of pages 12 and 13,
// and the lists filled after a real login against the broker peer, with their painting.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "trading/PendingOrders.h"
#include "tradepanel/TOrderTradeLists.h"
#include "tradepanel/tests/ListsTestSupport.h"

using namespace paneltest;
using namespace tradepanel;

namespace {

// Zeroes the whole record first, so a field not set here reads as 0 or an empty string. snprintf
// cuts a text that is too long for its array and still terminates it. The hedge flag is fixed at
// '1', which the row test expects to see as 投机.
Trade_Lite MakeTrade(const char *contract, char direction, char openClose, const char *ref, const char *time,
                     double price, int volume) {
  Trade_Lite t;
  std::memset(static_cast<void *>(&t), 0, sizeof t);
  std::snprintf(t.contract, sizeof t.contract, "%s", contract);
  t.direction = direction;
  t.openClose = openClose;
  t.hedge = '1';
  std::snprintf(t.orderRef, sizeof t.orderRef, "%s", ref);
  std::snprintf(t.tradeTime, sizeof t.tradeTime, "%s", time);
  t.price = price;
  t.volume = volume;
  return t;
}

// Builds a sell order on cu1105 with open/close '3' and hedge '3', shown in the rows as 卖出, 平今 and
// 保值. Price type '2' makes the row print the number itself, 61000.50; a test that wants a worded
// price overwrites priceType afterwards. An empty ref gives an order without a number.
CNorvOrderField MakeOrder(const char *ref, char status, char submit, int volume, int traded) {
  CNorvOrderField o;
  std::memset(static_cast<void *>(&o), 0, sizeof o);
  std::strcpy(o.contract, "cu1105");
  std::strcpy(o.insertTime, "09:01:02");
  std::snprintf(o.orderRef, sizeof o.orderRef, "%s", ref);
  o.direction = '1';
  o.openClose = '3';
  o.hedge = '3';
  o.orderStatus = status;
  o.submitStatus = submit;
  o.priceType = '2';
  o.price = 61000.5;
  o.volume = volume;
  o.tradedVolume = traded;
  return o;
}

TEST(TradeRowsTest, MergesByOrderAndByContract) {
  // Oldest first, and the position in this array is the index the rows must report back. Contracts
  // and orders repeat on purpose, so that the two merging modes give different groups.
  const Trade_Lite trades[] = {
      MakeTrade("cu1105", '0', '0', "11", "09:00:10", 100, 2),
      MakeTrade("ag1106", '1', '0', "12", "09:01:00", 5000, 1),
      MakeTrade("CU1105", '0', '0', "11", "09:05:00", 103, 1),  // same order, other case
      MakeTrade("cu1105", '0', '1', "13", "09:06:00", 104, 4),  // buy-close of the same contract
      MakeTrade("cu1105", '0', '0', "14", "09:07:00", 101, 1),  // another buy-open order
  };
  struct Case {
    int mode;
    // Newest first, in the order the cells are picked out in the loop below, not in the order of
    // the list's columns.
    std::vector<std::vector<std::string>> rows;  // time, contract, volume, price, order number
    // For each row, the index of its trade in the input; a merged row carries the index of the
    // first trade of its group. Order 11 is made of trades 0 and 2 and reports 0, so it stands
    // last although its time, 09:05:00, is later than that of the row above it.
    std::vector<int> data;
  };
  const Case cases[] = {
      {kTradeDetail,
       {{"09:07:00", "cu1105", "1", "101.00", "14"},
        {"09:06:00", "cu1105", "4", "104.00", "13"},
        {"09:05:00", "CU1105", "1", "103.00", "11"},
        {"09:01:00", "ag1106", "1", "5000.00", "12"},
        {"09:00:10", "cu1105", "2", "100.00", "11"}},
       {4, 3, 2, 1, 0}},
      // 2 @ 100 and 1 @ 103 of order 11: 3 @ 101.00 at the later time.
      {kTradeByOrder,
       {{"09:07:00", "cu1105", "1", "101.00", "14"},
        {"09:06:00", "cu1105", "4", "104.00", "13"},
        {"09:01:00", "ag1106", "1", "5000.00", "12"},
        {"09:05:00", "cu1105", "3", "101.00", "11"}},
       {4, 3, 1, 0}},
      // Buy-open of cu1105 merged over orders 11 and 14 (the first order number kept);
      // the buy-close stays apart.
      {kTradeByContract,
       {{"09:06:00", "cu1105", "4", "104.00", "13"},
        {"09:01:00", "ag1106", "1", "5000.00", "12"},
        {"09:07:00", "cu1105", "4", "101.00", "11"}},
       {3, 1, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    const std::vector<ListRow> rows = TradeRows(trades, 5, c.mode);
    // A fatal check, because the loop indexes the expected rows by the actual row count.
    ASSERT_EQ(rows.size(), c.rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
      const std::vector<std::string> &cells = rows[r].cells;
      // Checked before the cells are read by column constant, since a short row would be read out
      // of bounds.
      ASSERT_EQ(cells.size(), static_cast<size_t>(kTradeColumnCount));
      EXPECT_EQ((std::vector<std::string>{cells[kTradeTime], cells[kTradeContract], cells[kTradeVolume],
                                          cells[kTradePrice], cells[kTradeNumber]}),
                c.rows[r]);
      EXPECT_EQ(rows[r].index, c.data[r]);
    }
  }
  // The last detail row is trade 0, the oldest. The cells are copied, because the vector they come
  // from is a temporary that dies at the end of this statement.
  const std::vector<std::string> first = TradeRows(trades, 5, kTradeDetail).back().cells;
  EXPECT_EQ(first[kTradeDirection], "买入");
  EXPECT_EQ(first[kTradeOpenClose], "开仓");
  EXPECT_EQ(first[kTradeHedge], "投机");
}

TEST(OrderRowsTest, TextsAndCancellableFilter) {
  // Has no order reference but does have a system number, P7. The row must still show "-", so the
  // system number does not stand in for the missing reference.
  CNorvOrderField pending = MakeOrder("", 'p', '0', 2, 0);
  std::strcpy(pending.systemOrderNo, "P7");
  // Keeps the numeric price 61000.5 in the record; the row must show 市价 instead because of the
  // price type. The next order does the same for 最优价.
  CNorvOrderField market = MakeOrder("22", '3', '3', 5, 0);
  market.priceType = '1';
  CNorvOrderField best = MakeOrder("23", '1', '0', 5, 2);
  best.priceType = '3';
  const CNorvOrderField orders[] = {
      MakeOrder("20", '0', '3', 3, 3),  // filled
      MakeOrder("21", '3', '1', 4, 0),  // cancel already asked
      market, best, pending,
      MakeOrder("24", '5', '3', 4, 1),  // cancelled after one fill
  };
  const std::vector<ListRow> all = OrderRows(orders, 6, false);
  ASSERT_EQ(all.size(), 6u);
  struct Expect {
    int index;
    const char *price, *status, *number;
  };
  // Indexes run from 5 down to 0, newest first. The status text depends on more than the order
  // status: orders 21 and 22 both have '3', yet the submit status turns the first into a cancel
  // request; order 24 reads as partly filled and cancelled because 1 of its 4 lots was traded.
  const Expect expect[] = {{5, "61000.50", "部分成交，已撤单", "24"}, {4, "61000.50", "等待申报", "-"},
                           {3, "最优价", "部分成交", "23"},         {2, "市价", "已申报，未成交", "22"},
                           {1, "61000.50", "未成交，申请撤单", "21"}, {0, "61000.50", "已成交", "20"}};
  for (size_t r = 0; r < all.size(); ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(all[r].index, expect[r].index);
    EXPECT_EQ(all[r].cells[4], expect[r].price);
    EXPECT_EQ(all[r].cells[7], expect[r].status);
    EXPECT_EQ(all[r].cells[kOrderNumber], expect[r].number);
  }
  EXPECT_EQ(all[0].cells[kOrderDirection], "卖出");
  EXPECT_EQ(all[0].cells[kOrderOpenClose], "平今");
  EXPECT_EQ(all[0].cells[9], "保值");
  EXPECT_EQ(all[0].cells[5], "4");
  EXPECT_EQ(all[0].cells[6], "1");
  // Only the cancellable ones: the pending, the part-filled and the queueing order.
  std::vector<int> shown;
  // Filtered rows keep their index in the full array and are not renumbered, so a row still leads
  // to its order. Orders 0, 1 and 5 drop out as filled, already being cancelled and cancelled.
  for (const ListRow &r : OrderRows(orders, 6, true)) shown.push_back(r.index);
  EXPECT_EQ(shown, (std::vector<int>{4, 3, 2}));
}

TEST(ListColoursTest, DirectionAndOpenCloseColumns) {
  // An arbitrary colour that none of the rules yields, so getting it back proves that a plain
  // column keeps the colour passed in.
  const COLORREF other = 0x123456;
  // A COLORREF holds blue, green, red from the high byte to the low one, so 0x0000FF is red and
  // 0xFF0000 is blue. The first flag marks the direction column, the second the open/close column.
  EXPECT_EQ(CellTextColour(true, false, "买入", other), 0x0000FFu);
  EXPECT_EQ(CellTextColour(true, false, "卖出", other), 0x007F00u);
  EXPECT_EQ(CellTextColour(false, true, "开仓", other), 0x000000u);
  EXPECT_EQ(CellTextColour(false, true, "平仓", other), 0xD200D2u);
  EXPECT_EQ(CellTextColour(false, true, "平今", other), 0xFF0000u);
  EXPECT_EQ(CellTextColour(false, true, "强平", other), 0x0000FFu);
  EXPECT_EQ(CellTextColour(false, false, "cu1105", other), other);
}

TEST_F(ListsTest, OrdersNewestFirstWithFiltersPerPage) {
  TXPListView *list = panel_->XPListView1;
  ASSERT_EQ(list->Columns()->Count(), kOrderColumnCount);
  for (int c = 0; c < kOrderColumnCount; ++c) {
    EXPECT_EQ(list->Columns()->Items(c)->Caption(), kOrderColumns[c].caption);
  }
  const EArray<CNorvOrderField> &orders = engine_->Arrays().orders;
  int cancellable = 0;
  for (int i = 0; i < orders.GetSize(); ++i) cancellable += IsOrderCancellable(orders.GetItems()[i]) ? 1 : 0;
  // The filtered count must lie strictly between 0 and the 4 orders of the login. With 0 or 4, an
  // empty or unfiltered list would pass the checks below without the filter doing anything.
  ASSERT_GT(cancellable, 0);
  ASSERT_LT(cancellable, 4);

  // Page 12 starts with "可撤单" (the list's Tag 10); a click on the strip's upper half
  // chooses "全部".
  ASSERT_EQ(panel_->PageId(), kPageTrading);
  EXPECT_EQ(list->Items()->Count(), cancellable);
  const int h = panel_->OwnerDrawPanel2->Height();
  driver_.Click(panel_->OwnerDrawPanel2, POINT{10, 5});
  EXPECT_TRUE(Lists().XPRadioButton1->Checked());
  // Filter 0 shows all orders and 1 the cancellable ones.
  EXPECT_EQ(Lists().FilterOf(kPageTrading), 0);
  ASSERT_EQ(list->Items()->Count(), 4);
  for (int r = 0; r < 4; ++r) {
    // The row's data is the index of its order in the engine's array. Newest first means row 0
    // holds order 3 and row 3 holds order 0.
    const int i = Data(list, r);
    EXPECT_EQ(i, 3 - r);
    EXPECT_EQ(Cell(list, r, kOrderNumber), std::string(orders.GetItems()[i].orderRef));
    EXPECT_EQ(Cell(list, r, 7), OrderStatusText(orders.GetItems()[i]));
  }
  // Back to "可撤单" by the lower half.
  driver_.Click(panel_->OwnerDrawPanel2, POINT{10, h - 5});
  EXPECT_TRUE(Lists().XPRadioButton2->Checked());
  EXPECT_EQ(list->Items()->Count(), cancellable);
  // Lets the repaint after the click take place before pixels and texts are read.
  driver_.Pump();
  // The strip: the chosen lower part white, the upper one grey, the frame 0xB99D7F.
  EXPECT_EQ(driver_.PixelAt(panel_->OwnerDrawPanel2, POINT{0, 5}), static_cast<TColor>(0xB99D7F));
  EXPECT_EQ(driver_.PixelAt(panel_->OwnerDrawPanel2, POINT{3, 3}), static_cast<TColor>(0xD8E9EC));
  EXPECT_EQ(driver_.PixelAt(panel_->OwnerDrawPanel2, POINT{3, h - 3}), static_cast<TColor>(0xFFFFFF));
  // This character belongs to the chosen lower half and the next one searched for to the upper
  // half, so the chosen text must be the darker of the two and lie further down.
  auto ke = driver_.FindText(panel_->OwnerDrawPanel2, "可");
  ASSERT_TRUE(ke.has_value());
  EXPECT_EQ(ke->color, static_cast<COLORREF>(0x404040));
  auto wei = driver_.FindText(panel_->OwnerDrawPanel2, "委");
  ASSERT_TRUE(wei.has_value());
  EXPECT_EQ(wei->color, static_cast<COLORREF>(0xA0A0A0));
  EXPECT_LT(wei->rect.top, ke->rect.top);
  driver_.SavePng(panel_->Panel7, Png("tradepanel_lists_page12.png"));

  // Page 13 keeps its own filter: "全部" until chosen there.
  panel_->SetPageId(kPageTodayOrders);
  driver_.Pump();
  EXPECT_TRUE(Lists().XPRadioButton1->Checked());
  // Runs the radio handler directly before counting, so the count here tells what the handler
  // fills in, not whether the page change alone refills the list.
  panel_->OnOrderRadioClick();
  EXPECT_EQ(list->Items()->Count(), 4);
  EXPECT_TRUE(Lists().XPRadioButton1->Visible());
  EXPECT_EQ(list->Top(), 46);
  driver_.Pump();
  driver_.SavePng(panel_->Panel7, Png("tradepanel_lists_page13.png"));
  driver_.Click(Lists().XPRadioButton2);
  EXPECT_EQ(list->Items()->Count(), cancellable);
  driver_.Click(Lists().XPRadioButton1);
  // Both radios were just clicked on page 13, ending on "全部". The trading page must still hold its
  // own 1, which shows that a click writes to the filter of the current page.
  EXPECT_EQ(Lists().FilterOf(kPageTrading), 1);
  EXPECT_EQ(Lists().FilterOf(kPageTodayOrders), 0);
  // Back on page 12 the filter is "可撤单" again.
  panel_->SetPageId(kPageTrading);
  driver_.Pump();
  EXPECT_TRUE(Lists().XPRadioButton2->Checked());
  panel_->OnOrderRadioClick();
  EXPECT_EQ(list->Items()->Count(), cancellable);
}

// A pending order is appended behind the 4 orders from the login, so it gets index 4 and, newest
// first, row 0.
TEST_F(ListsTest, PendingOrderShownWithDash) {
  ASSERT_GT(TradableContracts().count, 0);
  const CContractInfo &contract = TradableContracts().items[0];
  engine_->Arrays().orders.Add(
      MakePendingOrder(contract, NextPendingOrderNumber(engine_->Pending()), '0', '0', '1', 61000.5, 2));
  // The order was put straight into the array, so the handler is run to rebuild the list from it.
  panel_->OnOrderRadioClick();
  TXPListView *list = panel_->XPListView1;
  ASSERT_GT(list->Items()->Count(), 0);
  EXPECT_EQ(Cell(list, 0, kOrderNumber), "-");
  EXPECT_EQ(Cell(list, 0, 7), "等待申报");
  EXPECT_EQ(Data(list, 0), 4);
}

TEST_F(ListsTest, TradeModesAndRowPainting) {
  TXPListView *list = panel_->XPListView2;
  ASSERT_EQ(list->Columns()->Count(), kTradeColumnCount);
  panel_->SetPageId(kPageTodayTrades);
  driver_.Pump();
  // The trade list 27 pixels down, or 46 below the trade-query status line.
  panel_->Label15->SetVisible(false);
  // Called by hand, so that the layout is worked out again with the status label hidden.
  Lists().Panel14Resize(nullptr);
  EXPECT_EQ(list->Top(), 27);
  panel_->ShowPageStatus(1, "正在查询当日成交...", false);
  EXPECT_EQ(list->Top(), 46);
  driver_.Click(Lists().XPRadioButton4);
  // The two trades of the login fall into one row of 3 lots, which carries the later time.
  ASSERT_EQ(list->Items()->Count(), 1);
  EXPECT_EQ(Cell(list, 0, kTradeVolume), "3");
  EXPECT_EQ(Cell(list, 0, kTradePrice), "101.00");
  EXPECT_EQ(Cell(list, 0, kTradeTime), "09:05:00");
  driver_.Click(Lists().XPRadioButton3);
  // The same two trades unmerged, newest first.
  ASSERT_EQ(list->Items()->Count(), 2);
  EXPECT_EQ(Cell(list, 0, kTradeTime), "09:05:00");
  EXPECT_EQ(Cell(list, 1, kTradeTime), "09:00:10");
  EXPECT_EQ(Cell(list, 0, kTradeDirection), "买入");
  driver_.Pump();
  // Rows: even white, odd 0xF5F5F5; 买入 in red, 6 pixels into its cell.
  const RECT row0 = list->Items()->Item(0)->DisplayRect(drBounds);
  const RECT row1 = list->Items()->Item(1)->DisplayRect(drBounds);
  // Three pixels inside the right edge of the time column, to sample the row background clear of
  // the text.
  const int x = row0.left + kTradeColumns[0].width - 3;
  EXPECT_EQ(driver_.PixelAt(list, POINT{x, (row0.top + row0.bottom) / 2}), static_cast<TColor>(0xFFFFFF));
  EXPECT_EQ(driver_.PixelAt(list, POINT{x, (row1.top + row1.bottom) / 2}), static_cast<TColor>(0xF5F5F5));
  auto buy = driver_.FindText(list, "买入");
  ASSERT_TRUE(buy.has_value());
  EXPECT_EQ(buy->color, static_cast<COLORREF>(0x0000FF));
  // Direction is the third column, so its cell starts after the widths of the first two.
  EXPECT_EQ(buy->rect.left, row0.left + kTradeColumns[0].width + kTradeColumns[1].width + 6);
  auto open = driver_.FindText(list, "开仓");
  ASSERT_TRUE(open.has_value());
  EXPECT_EQ(open->color, static_cast<COLORREF>(0x000000));
  driver_.SavePng(panel_->Panel7, Png("tradepanel_lists_trades.png"));
}

}  // namespace

namespace {

// Cancelling all treats two kinds of order differently: those with a number go to the peer as
// requests, while the pending one, which has no number yet, must vanish locally and add no
// request.
TEST_F(ListsTest, CancelAllReachesThePeerAndDropsPendingOrders) {
  const CContractInfo &contract = TradableContracts().items[0];
  engine_->Arrays().orders.Add(
      MakePendingOrder(contract, NextPendingOrderNumber(engine_->Pending()), '0', '0', '1', 61000.5, 2));
  size_t sent = 0;
  const EArray<CNorvOrderField> &orders = engine_->Arrays().orders;
  for (int i = 0; i < orders.GetSize(); ++i) {
    const CNorvOrderField &o = orders.GetItems()[i];
    // Counted before the click, while the statuses are still those the button will act on. Pending
    // orders count as cancellable, so they have to be left out explicitly.
    if (o.orderStatus != 'p' && OrderHasNumber(o) && IsOrderCancellable(o)) ++sent;
  }
  // With nothing to send, the wait below would succeed at once and prove nothing.
  ASSERT_GT(sent, 0u);
  panel_->SetPageId(kPageTodayOrders);
  driver_.Pump();
  ASSERT_TRUE(Lists().XPButton3->Visible());
  // Leaves just the requests made from here on, so the cancels can be counted exactly.
  peer_.ClearRequestLog();
  driver_.Click(Lists().XPButton3);
  // The plug-in hands each cancel to its request thread and returns: the last one reaches
  // the peer after the click.
  EXPECT_TRUE(PumpUntil([&] { return peer_.RequestsOf("6022").size() >= sent; }))
      << "the peer saw " << peer_.RequestsOf("6022").size() << " of " << sent << " cancels";
  // The wait ends as soon as enough cancels have arrived; this also catches one too many among
  // those seen so far.
  EXPECT_EQ(peer_.RequestsOf("6022").size(), sent);
  // The reference still names the engine's live array, so size and statuses are read as they stand
  // after the cancelling.
  for (int i = 0; i < orders.GetSize(); ++i) EXPECT_NE(orders.GetItems()[i].orderStatus, 'p');
  EXPECT_EQ(panel_->Label13->Caption(), "提示: 双击未完成的委托即可撤单");
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
}

TEST_F(ListsTest, CancelSelectedRefusals) {
  panel_->SetPageId(kPageTodayOrders);
  driver_.Pump();
  panel_->OnOrderRadioClick();
  TXPListView *list = panel_->XPListView1;
  // Clears any selection left by filling the list, so that the first click really has nothing
  // selected.
  for (int r = 0; r < list->Items()->Count(); ++r) list->Items()->Item(r)->SetSelected(false);
  peer_.ClearRequestLog();
  // Nothing selected.
  platform::MessageBoxScript::QueueAnswer(IDOK);
  driver_.Click(Lists().XPButton1);
  ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "请先选择需要撤单的委托。  ");
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].caption, "提示");
  // Only a filled order selected: refused without a request.
  int filled = -1;
  for (int r = 0; r < list->Items()->Count(); ++r) {
    if (Cell(list, r, 7) == "已成交") filled = r;
  }
  ASSERT_GE(filled, 0);
  list->Items()->Item(filled)->SetSelected(true);
  platform::MessageBoxScript::QueueAnswer(IDOK);
  driver_.Click(Lists().XPButton1);
  // The records add up over the test, so the second refusal is number 2 and sits at index 1.
  ASSERT_EQ(platform::MessageBoxScript::Count(), 2u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[1].text, "撤单失败，委托号为空或处于不可撤状态。  ");
  EXPECT_EQ(platform::MessageBoxScript::Records()[1].caption, "失败");
  // The log was cleared before the first click, so this covers both refusals.
  EXPECT_TRUE(peer_.RequestsOf("6022").empty());
}

// The trading page's orders follow its "可撤单" on every page: left for another page (and
// through the orders page, whose own filter is "全部"), a fill that takes an order out of
// the cancellable ones, and back on 交易 the list holds exactly the cancellable orders;
// the orders page still shows them all.
TEST_F(ListsTest, TheTradingPageShowsOnlyCancellableOrdersAfterAFillElsewhere) {
  // Clicks the middle of an entry in the navigation tree, as a user would, instead of setting the
  // page directly. Entry 0 leads to the trading page, 1 to today's orders and 3 to the positions.
  auto navigate = [&](int entry) {
    const RECT r = panel_->XPTreeView1->Items()->Item(entry)->DisplayRect(true);
    driver_.Click(panel_->XPTreeView1, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    driver_.Pump();
  };
  // Finds an order by its reference, or gives -1. The position is looked up anew after the fill
  // instead of being kept, as updates may change the array.
  auto index = [&](const char *ref) {
    const EArray<CNorvOrderField> &orders = engine_->Arrays().orders;
    for (int i = 0; i < orders.GetSize(); ++i)
      if (std::strcmp(orders.GetItems()[i].orderRef, ref) == 0) return i;
    return -1;
  };
  TXPListView *list = panel_->XPListView1;
  struct Route {
    std::vector<int> entries;  // navigation entries taken before the fill
    const char *filled;
  };
  // The first route goes straight to the positions, the second passes through the orders page.
  // They run on the same panel, so each has to end on the trading page with "可撤单" chosen for the
  // next to start, and each fills a different order.
  const Route routes[] = {{{3}, "1002"}, {{1, 3}, "1004"}};
  for (const Route &route : routes) {
    SCOPED_TRACE(route.filled);
    ASSERT_EQ(panel_->PageId(), kPageTrading);
    ASSERT_TRUE(Lists().XPRadioButton2->Checked());
    const int i = index(route.filled);
    ASSERT_GE(i, 0);
    // A copy, so that the volumes used for the fill are those from before it. The open remainder,
    // volume less traded volume, is what completes the order.
    const CNorvOrderField before = engine_->Arrays().orders.GetItems()[i];
    ASSERT_TRUE(IsOrderCancellable(before));
    for (int entry : route.entries) navigate(entry);
    ASSERT_EQ(panel_->PageId(), kPagePositions);
    ASSERT_TRUE(peer_.FillOrder(route.filled, before.volume - before.tradedVolume));
    // The fill arrives asynchronously. Status '0' in the engine's array shows that it has been
    // taken in.
    ASSERT_TRUE(PumpUntil([&] {
      const int k = index(route.filled);
      return k >= 0 && engine_->Arrays().orders.GetItems()[k].orderStatus == '0';
    }));
    // Works off what is still queued while the positions page is showing, so that the fill is
    // dealt with away from the trading page, which is the case under test.
    platform::PumpUntilIdle();
    navigate(0);
    ASSERT_EQ(panel_->PageId(), kPageTrading);
    EXPECT_TRUE(Lists().XPRadioButton2->Checked());
    const EArray<CNorvOrderField> &orders = engine_->Arrays().orders;
    int cancellable = 0;
    for (int k = 0; k < orders.GetSize(); ++k) cancellable += IsOrderCancellable(orders.GetItems()[k]) ? 1 : 0;
    // No radio handler is run by hand here: going back to the page must itself leave the list
    // right.
    ASSERT_EQ(list->Items()->Count(), cancellable);
    for (int r = 0; r < list->Items()->Count(); ++r) {
      // Goes through the row's stored index, so a row left over from before the fill shows up as
      // an order that can no longer be cancelled.
      EXPECT_TRUE(IsOrderCancellable(orders.GetItems()[Data(list, r)])) << Cell(list, r, kOrderNumber);
      EXPECT_NE(Cell(list, r, kOrderNumber), route.filled);
    }
  }
  driver_.SavePng(panel_->Panel7, Png("tradepanel_lists_cancellable_after_fill.png"));
  navigate(1);
  ASSERT_EQ(panel_->PageId(), kPageTodayOrders);
  EXPECT_TRUE(Lists().XPRadioButton1->Checked());
  EXPECT_EQ(list->Items()->Count(), engine_->Arrays().orders.GetSize());
}

}  // namespace
