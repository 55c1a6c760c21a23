// The trading records: the order merge rule, TradeToLite, positions from the plug-in's
// rows, the sort orders with long references, stop-entry order, frozen volumes, order
// status texts and the short codes.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/tests/ScratchFolder.h"
#include "trading/TradeGateEntries.h"
#include "trading/TradeRecords.h"

namespace {

// Checks the rules for orders, trades, positions, stop entries and short codes by building small
// records in memory and comparing the results with values worked out by hand. Order and Trade fill
// zeroed records with plain defaults, and each test changes only the fields its rule depends on.
// The position tests share a fixture that binds the plug-in and supplies two contracts, because
// splitting a row depends on the exchange and amounts need the multiplier. Contracts and short
// codes live in global tables, so the tests that fill them also empty them.
CNorvOrderField Order(const char *ref, char status = '3', int volume = 5, int traded = 0) {
  CNorvOrderField o;
  std::memset(&o, 0, sizeof o);
  std::strcpy(o.contract, "cu2601");
  std::strcpy(o.orderRef, ref);
  o.direction = '0';
  o.openClose = '0';
  o.hedge = '1';
  o.orderStatus = status;
  o.submitStatus = '3';
  o.priceType = '2';
  o.price = 100;
  o.volume = volume;
  o.tradedVolume = traded;
  return o;
}

// The record is zeroed first, so fields not set here, such as the order references, are empty
// strings. The defaults for time and number suit tests in which the order of trades does not
// matter.
Trade_Lite Trade(const char *contract, char direction, char openClose, int volume, double price,
                 const char *time = "09:30:00", const char *number = "1") {
  Trade_Lite t;
  std::memset(&t, 0, sizeof t);
  std::strcpy(t.contract, contract);
  t.direction = direction;
  t.openClose = openClose;
  t.hedge = '1';
  t.volume = volume;
  t.price = price;
  std::strcpy(t.tradeTime, time);
  std::strcpy(t.tradeNo, number);
  return t;
}

TEST(OrderMerge, RuleTable) {
  CNorvOrderField stored = Order("12");
  std::strcpy(stored.exchange, "SHFE");
  std::strcpy(stored.insertTime, "09:01:02");
  std::strcpy(stored.statusText, "old");
  std::strcpy(stored.tradeNo, "T1");
  // The values 7 and 99 are there to be overwritten: one case expects both to be 0 after the
  // merge.
  stored.remainingVolume = 7;
  stored.hostValue = 99;

  // A case edits a copy of the stored order as the incoming block, then checks the merged result.
  // The members are plain function pointers, so the lambdas cannot capture anything; values must
  // come through the parameter or be literals.
  struct Case {
    const char *name;
    void (*change)(CNorvOrderField *);
    void (*check)(const CNorvOrderField &);
  };
  const Case cases[] = {
      {"empty texts keep the stored ones",
       [](CNorvOrderField *b) {
         // Each text is cleared over its full width, so the block carries an empty string there
         // and the merge has to keep the stored text.
         std::memset(b->exchange, 0, 8);
         std::memset(b->insertTime, 0, 9);
         std::memset(b->statusText, 0, 64);
         std::memset(b->tradeNo, 0, 21);
       },
       [](const CNorvOrderField &m) {
         EXPECT_STREQ(m.exchange, "SHFE");
         EXPECT_STREQ(m.insertTime, "09:01:02");
         EXPECT_STREQ(m.statusText, "old");
         EXPECT_STREQ(m.tradeNo, "T1");
       }},
      {"non-empty texts are copied",
       [](CNorvOrderField *b) {
         std::strcpy(b->exchange, "DCE");
         std::strcpy(b->statusText, "new");
       },
       [](const CNorvOrderField &m) {
         EXPECT_STREQ(m.exchange, "DCE");
         EXPECT_STREQ(m.statusText, "new");
       }},
      {"price 0 with a limit type is not copied",
       [](CNorvOrderField *b) {
         // A limit order cannot have price 0, so the zero counts as "not given" and the stored 100
         // stays.
         b->price = 0;
         b->priceType = '2';
       },
       [](const CNorvOrderField &m) {
         EXPECT_EQ(m.price, 100);
         EXPECT_EQ(m.priceType, '2');
       }},
      {"price 0 of a market order is copied",
       [](CNorvOrderField *b) {
         // For a market order 0 is a real value, so it replaces the stored 100 together with the
         // price type.
         b->price = 0;
         b->priceType = '1';
       },
       [](const CNorvOrderField &m) {
         EXPECT_EQ(m.price, 0);
         EXPECT_EQ(m.priceType, '1');
       }},
      {"plain fields always, volume left cleared",
       [](CNorvOrderField *b) {
         b->orderStatus = '0';
         b->tradedVolume = 5;
         b->hostValue = 0;
         b->brokerOrderNumber = 42;
         // Neither the block's 3 nor the stored 7 survives: the merge leaves the remaining volume
         // at 0. The host value differs, since its 0 is copied over the stored 99.
         b->remainingVolume = 3;
       },
       [](const CNorvOrderField &m) {
         EXPECT_EQ(m.orderStatus, '0');
         EXPECT_EQ(m.tradedVolume, 5);
         EXPECT_EQ(m.hostValue, 0);
         EXPECT_EQ(m.brokerOrderNumber, 42);
         EXPECT_EQ(m.remainingVolume, 0);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Both copies start from the same stored order, so any difference after the merge comes from
    // the case's own change.
    CNorvOrderField block = stored;
    c.change(&block);
    CNorvOrderField merged = stored;
    MergeOrder(&merged, block);
    c.check(merged);
  }

  EArray<CNorvOrderField> orders(128);
  CNorvOrderField incoming = Order("7");
  incoming.remainingVolume = 3;
  // AddOrder returns the index of the new order, and clears the remaining volume just as the merge
  // does.
  ASSERT_EQ(AddOrder(orders, incoming), 0);
  EXPECT_EQ(orders.GetItems()[0].remainingVolume, 0);
}

TEST(OrderLookup, PendingOrdersNeverMatchAndReferencesIgnoreCase) {
  EArray<CNorvOrderField> orders(128);
  CNorvOrderField pending = Order("10000001", 'p');
  std::strcpy(pending.systemOrderNo, "PENDING");
  orders.Add(pending);
  CNorvOrderField real = Order("10000001");
  std::strcpy(real.systemOrderNo, "S77");
  orders.Add(real);
  // Both orders carry the same reference and the pending one stands first, yet the search passes
  // over it and returns index 1.
  EXPECT_EQ(FindOrderIndex(orders, "10000001"), 1);
  char out[21];
  FindOrderRef(orders, "10000001", out);
  EXPECT_STREQ(out, "S77");
  // The buffer still holds S77 from the call before, so the empty result shows that a failed
  // lookup clears it.
  FindOrderRef(orders, "nope", out);
  EXPECT_STREQ(out, "");
  EXPECT_STREQ(StripSpaces("  12 3 "), "123");
}

TEST(OrderStatus, TextsAndCancellable) {
  // Status alone does not fix the text. Submit status '1' adds the cancel request and ends
  // cancelling, and '4' turns status '4' into a refusal. The traded volume tells a partly filled
  // cancelled order from an untouched one. An unknown status stays cancellable.
  struct Case {
    char status, submit;
    int traded;
    const char *text;
    bool cancellable;
  };
  const Case cases[] = {{'0', '3', 5, "已成交", false},         {'1', '1', 1, "部分成交，申请撤单", false},
                        {'1', '3', 1, "部分成交", true},          {'3', '0', 0, "正在申报", true},
                        {'3', '4', 0, "未成交 (Q)", true},        {'4', '4', 0, "拒绝申报", false},
                        {'4', '3', 0, "未成交 (NQ)", true},       {'5', '3', 2, "部分成交，已撤单", false},
                        {'5', '3', 0, "未成交，已撤单", false},   {'p', 0, 0, "等待申报", true},
                        {'x', 0, 0, "未知", true}};
  for (const Case &c : cases) {
    CNorvOrderField o = Order("1", c.status, 5, c.traded);
    // Order sets submit status '3', so the case's own value has to be put in afterwards.
    o.submitStatus = c.submit;
    EXPECT_STREQ(OrderStatusText(o), c.text) << c.status << c.submit;
    EXPECT_EQ(IsOrderCancellable(o), c.cancellable) << c.status << c.submit;
  }
}

TEST(TradeRecord, TradeToLiteTakesEachFieldFromItsOffset) {
  CNorvTradeField t;
  std::memset(&t, 0, sizeof t);
  // The fields are written by byte offset and not by name, so a member that moves or changes size
  // in the plug-in's layout makes this test fail.
  auto raw = reinterpret_cast<char *>(&t);
  std::memcpy(raw + 0, "rb2605\0", 8);
  // Twelve digits and the terminating zero fill bytes 8 to 20 exactly; the trade number starts
  // right behind at 21.
  std::memcpy(raw + 8, "123456789012", 13);
  std::memcpy(raw + 21, "TN00000000000000009", 20);
  raw[42] = '1';
  std::memcpy(raw + 43, "SYS0000000000000001", 20);
  raw[64] = '3';
  raw[65] = '1';
  const double price = 3001.5;
  // The price sits at 72, a multiple of 8, so bytes 66 to 71 are padding after the single
  // characters.
  std::memcpy(raw + 72, &price, 8);
  const int32_t volume = 4;
  std::memcpy(raw + 80, &volume, 4);
  std::memcpy(raw + 84, "10:11:12", 9);
  // Left uninitialised, so each field checked below has to be written by TradeToLite itself.
  Trade_Lite lite;
  TradeToLite(t, &lite);
  EXPECT_STREQ(lite.contract, "rb2605");
  EXPECT_STREQ(lite.orderRef, "123456789012");
  EXPECT_STREQ(lite.tradeNo, "TN00000000000000009");
  EXPECT_STREQ(lite.systemOrderNo, "SYS0000000000000001");
  EXPECT_EQ(lite.direction, '1');
  EXPECT_EQ(lite.openClose, '3');
  EXPECT_EQ(lite.hedge, '1');
  EXPECT_EQ(lite.price, 3001.5);
  EXPECT_EQ(lite.volume, 4);
  EXPECT_STREQ(lite.tradeTime, "10:11:12");
}

TEST(SortOrders, TwelveDigitReferencesAndTradesByTimeThenNumber) {
  EArray<CNorvOrderField> orders(128);
  // 2147483648 is one more than a signed 32-bit number can hold, and 999999999999 does not fit in
  // 32 bits at all, so the references need a 64-bit comparison.
  for (const char *ref : {"999999999999", "3000000000", "2", "2147483648"}) orders.Add(Order(ref));
  SortOrders(orders);
  std::string sorted;
  for (int i = 0; i < orders.GetSize(); ++i) sorted += std::string(orders.GetItems()[i].orderRef) + " ";
  EXPECT_EQ(sorted, "2 2147483648 3000000000 999999999999 ");

  EArray<Trade_Lite> trades(256);
  trades.Add(Trade("a", '0', '0', 1, 1, "09:31:00", "5"));
  trades.Add(Trade("a", '0', '0', 1, 1, "09:30:00", "900000000000"));
  trades.Add(Trade("a", '0', '0', 1, 1, "09:30:00", "8"));
  SortTrades(trades);
  // Time decides first: number 5 at 09:31:00 comes last, although it is the smallest number. The
  // two trades at 09:30:00 are then ordered by number.
  EXPECT_STREQ(trades.GetItems()[0].tradeNo, "8");
  EXPECT_STREQ(trades.GetItems()[1].tradeNo, "900000000000");
  EXPECT_STREQ(trades.GetItems()[2].tradeNo, "5");
  // A trade appended to the sorted array goes to the same place as with a full sort.
  trades.Add(Trade("a", '0', '0', 1, 1, "09:30:00", "9"));
  // Only the last element is moved, so the ones before it must already be in order. Here 9 goes
  // between 8 and 900000000000.
  SortLastTrade(trades);
  EXPECT_STREQ(trades.GetItems()[1].tradeNo, "9");
  EXPECT_STREQ(trades.GetItems()[2].tradeNo, "900000000000");
  trades.Add(Trade("a", '0', '0', 1, 1, "09:31:00", "5"));
  SortLastTrade(trades);
  // An exact repeat of the last trade stays at the end, at index 4 of five.
  EXPECT_STREQ(trades.GetItems()[4].tradeNo, "5");
}

// A trading day begins with the evening before it: its trades from 18:00 on come first,
// then those after midnight and the day session; within each part by time, then number.
TEST(SortOrders, ANightSessionDaysTradesBeginInTheEvening) {
  struct Case {
    const char *earlier, *later;
  };
  // The pairs sit on both sides of the turning points: 18:00:00 opens the trading day and 17:59:59
  // closes it, while 23:59:59 comes just before 00:00:00. An empty time sorts before the day
  // session.
  const Case cases[] = {
      {"21:00:00", "09:00:00"}, {"23:59:59", "00:00:00"}, {"18:00:00", "17:59:59"},
      {"20:59:59", "21:00:01"}, {"00:30:00", "02:29:59"}, {"02:30:00", "09:00:01"},
      {"10:15:00", "14:59:59"}, {"21:05:00", "21:05:01"}, {"", "09:00:00"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.earlier) + " before " + c.later);
    // The earlier trade has the higher number, 7 against 2, so a comparison that looked at numbers
    // first would fail in every case.
    const Trade_Lite a = Trade("a", '0', '0', 1, 1, c.earlier, "7"), b = Trade("a", '0', '0', 1, 1, c.later, "2");
    EXPECT_LT(CompareTradeTime(a, b), 0);
    // Checked both ways round, because a sort needs a comparison that changes sign when its
    // arguments are swapped.
    EXPECT_GT(CompareTradeTime(b, a), 0);
  }
  // The same time: by trade number.
  EXPECT_LT(CompareTradeTime(Trade("a", '0', '0', 1, 1, "21:30:00", "8"), Trade("a", '0', '0', 1, 1, "21:30:00", "10")), 0);

  // The day's trades in another order: the evening's first after a sort, and an evening
  // trade appended goes among the evening's.
  EArray<Trade_Lite> trades(256);
  trades.Add(Trade("a", '0', '0', 1, 1, "09:10:00", "3"));
  trades.Add(Trade("a", '0', '0', 1, 1, "21:05:00", "1"));
  trades.Add(Trade("a", '0', '0', 1, 1, "00:20:00", "2"));
  trades.Add(Trade("a", '0', '0', 1, 1, "13:45:00", "4"));
  SortTrades(trades);
  std::string sorted;
  for (int i = 0; i < trades.GetSize(); ++i) sorted += std::string(trades.GetItems()[i].tradeNo) + " ";
  // By clock time 00:20:00 would lead; by trading day it is 21:05, 00:20, 09:10 and 13:45, which
  // gives 1 2 3 4.
  EXPECT_EQ(sorted, "1 2 3 4 ");
  trades.Add(Trade("a", '0', '0', 1, 1, "22:00:00", "5"));
  SortLastTrade(trades);
  sorted.clear();
  for (int i = 0; i < trades.GetSize(); ++i) sorted += std::string(trades.GetItems()[i].tradeNo) + " ";
  // The trade at 22:00 follows the one at 21:05 and goes ahead of 00:20, so it moves from the last
  // place to the second.
  EXPECT_EQ(sorted, "1 5 2 3 4 ");
}

TEST(StopEntries, OrderOfALongAndAShortList) {
  InvestorPosition_Lite longPos{}, shortPos{};
  longPos.direction = '2';
  shortPos.direction = '3';
  // A price of 0 means that side is not set, so each entry here is either a stop or a take-profit.
  StopEntry stop95{}, stop99{}, tp104{}, tp110{};
  stop95.stopLoss = 95;
  stop99.stopLoss = 99;
  tp104.takeProfit = 104;
  tp110.takeProfit = 110;
  EXPECT_LT(CompareStopEntries(longPos, stop99, stop95), 0);   // highest stop first
  EXPECT_LT(CompareStopEntries(shortPos, stop95, stop99), 0);  // lowest stop first
  EXPECT_LT(CompareStopEntries(longPos, stop95, tp104), 0);    // a stop before a take-profit
  // The target that the market reaches first leads: 104 before 110 for a long position with the
  // price rising, and 110 before 104 for a short one with it falling.
  EXPECT_LT(CompareStopEntries(longPos, tp104, tp110), 0);
  EXPECT_LT(CompareStopEntries(shortPos, tp110, tp104), 0);
  EXPECT_EQ(CompareStopEntries(longPos, stop95, stop95), 0);
}

// A fixture with the small plug-in bound (SHFE needs close-today orders) and a table of
// two tradable contracts.
class PositionRows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(BindTradePlugin(nullptr, "GateFull.dll"), 1);
    // The block is not deleted here: Take receives it, and TearDown releases it through the
    // table's Free.
    auto *block = new CContractInfo[2]{};
    std::strcpy(block[0].contract, "cu2601");
    std::strcpy(block[0].exchange, "SHFE");
    block[0].multiplier = 5;
    std::strcpy(block[1].contract, "m2605");
    std::strcpy(block[1].exchange, "DCE");
    block[1].multiplier = 10;
    TradableContracts().Take(block, 2);
  }
  void TearDown() override {
    TradableContracts().Free();
    TradeGate.Clear();
  }
  // The two prices end up as the open and the hold average of the position. They are prices per
  // unit unless a test sets spare[0], which marks them as amounts.
  static CNorvPositionField Row(const char *contract, char direction, int volume, double p1, double p2) {
    CNorvPositionField r;
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.contract, contract);
    r.direction = direction;
    r.hedge = '1';
    r.volume = volume;
    r.firstAveragePrice = p1;
    r.secondAveragePrice = p2;
    return r;
  }
  EArray<InvestorPosition_Lite> positions{16};
  EArray<Trade_Lite> trades{256};
};

TEST_F(PositionRows, AllTodayOnACloseTodayExchangeGivesOnePartTwoRecord) {
  trades.Add(Trade("cu2601", '0', '0', 2, 100));
  trades.Add(Trade("cu2601", '0', '0', 1, 103));
  // The 2 + 1 lots opened today equal the 3 held, so nothing older is left and there is no part 1
  // record. The open average is (2 * 100 + 103) / 3 = 101.
  ASSERT_TRUE(AddPositionRow(positions, trades, Row("cu2601", '2', 3, 101, 101)));
  ASSERT_EQ(positions.GetSize(), 1);
  const InvestorPosition_Lite &p = positions.GetItems()[0];
  EXPECT_EQ(p.part, 2);
  EXPECT_EQ(p.volume, 3);
  EXPECT_DOUBLE_EQ(p.openAverage, 101);
  EXPECT_DOUBLE_EQ(p.oldHoldPrice, 101);
  EXPECT_EQ(p.market, 255);
}

TEST_F(PositionRows, SplitWithOlderPartAndCloseTodayTrades) {
  // 5 held: 2 opened before today, today 2 @ 100 + 2 @ 110 opened and 1 closed today.
  trades.Add(Trade("cu2601", '0', '0', 2, 100, "09:01:00", "1"));
  trades.Add(Trade("cu2601", '0', '0', 2, 110, "09:02:00", "2"));
  // A sell with offset '3' closes a lot opened today, so 4 - 1 = 3 of today's lots remain and 5 -
  // 3 = 2 are older.
  trades.Add(Trade("cu2601", '1', '3', 1, 120, "09:03:00", "3"));
  ASSERT_TRUE(AddPositionRow(positions, trades, Row("cu2601", '2', 5, 102, 104)));
  ASSERT_EQ(positions.GetSize(), 2);
  const InvestorPosition_Lite &old = positions.GetItems()[0], &today = positions.GetItems()[1];
  EXPECT_EQ(old.part, 1);
  EXPECT_EQ(old.volume, 2);
  EXPECT_EQ(today.part, 2);
  EXPECT_EQ(today.volume, 3);
  // The close takes the earliest of today's lots first, so one lot at 100 and two at 110 remain:
  // 320 / 3, about 106.67.
  const double a = (100.0 + 2 * 110.0) / 3;
  EXPECT_DOUBLE_EQ(today.openAverage, a);
  // The older part gets what is left of the row's total: (510 - 320) / 2 = 95 for the open price,
  // and (520 - 320) / 2 = 100 for the hold price.
  EXPECT_DOUBLE_EQ(old.openAverage, (5 * 102 - 3 * a) / 2);
  EXPECT_DOUBLE_EQ(old.oldHoldPrice, (5 * 104 - 3 * a) / 2);
}

TEST_F(PositionRows, NotSplitOldPartPricesAndAmountRows) {
  // DCE: one record of part 0; 4 held, 3 opened today of which 1 beyond... none closed.
  trades.Add(Trade("m2605", '1', '0', 1, 3000));
  ASSERT_TRUE(AddPositionRow(positions, trades, Row("m2605", '3', 4, 3010, 3010)));
  ASSERT_EQ(positions.GetSize(), 1);
  EXPECT_EQ(positions.GetItems()[0].part, 0);
  // One of the four short lots was opened today at 3000, so the three older ones share 12040 -
  // 3000 = 9040, about 3013.33 each.
  EXPECT_DOUBLE_EQ(positions.GetItems()[0].oldOpenPrice, (4 * 3010.0 - 3000) / 3);

  // Amount rows: divided by volume and multiplier; untradable contract gives 0.
  CNorvPositionField amounts = Row("m2605", '2', 2, 60000, 62000);
  // This flag makes the row's two values amounts: 60000 / (2 * 10) = 3000 and 62000 / (2 * 10) =
  // 3100.
  amounts.spare[0] = 1;
  CNorvPositionField unknown = Row("zz999", '2', 2, 60000, 62000);
  unknown.spare[0] = 1;
  positions.RemoveAll();
  ASSERT_TRUE(AddPositionRow(positions, trades, amounts));
  ASSERT_TRUE(AddPositionRow(positions, trades, unknown));
  // A row with volume 0 is accepted but adds no record, which is why the size below is 2 after
  // three calls.
  ASSERT_TRUE(AddPositionRow(positions, trades, Row("m2605", '2', 0, 1, 1)));
  ASSERT_EQ(positions.GetSize(), 2);
  EXPECT_DOUBLE_EQ(positions.GetItems()[0].openAverage, 3000);
  EXPECT_DOUBLE_EQ(positions.GetItems()[0].holdAverage, 3100);
  // Without a tradable contract there is no multiplier to divide by, so the prices are 0 and the
  // record is still kept.
  EXPECT_EQ(positions.GetItems()[1].openAverage, 0);
  EXPECT_EQ(positions.GetItems()[1].oldHoldPrice, 0);
}

TEST_F(PositionRows, FrozenVolumesFromWorkingCloses) {
  ASSERT_TRUE(AddPositionRow(positions, trades, Row("m2605", '2', 5, 1, 1)));
  ASSERT_TRUE(AddPositionRow(positions, trades, Row("m2605", '3', 5, 1, 1)));
  EArray<CNorvOrderField> orders(128);
  // Of the 3 lots 1 is traded, so 2 are still working. A sell that closes freezes the long
  // position and leaves the short one at 0.
  CNorvOrderField sellClose = Order("1", '3', 3, 1);
  std::strcpy(sellClose.contract, "m2605");
  sellClose.direction = '1';
  sellClose.openClose = '3';  // close-today on DCE counts as a close
  orders.Add(sellClose);
  CNorvOrderField done = sellClose;
  // Status '0' means fully traded, so this order freezes nothing, although its volume fields still
  // differ by 2.
  done.orderStatus = '0';
  orders.Add(done);
  RecalcFrozenVolumes(positions, orders);
  EXPECT_EQ(positions.GetItems()[0].frozenVolume, 2);
  EXPECT_EQ(positions.GetItems()[1].frozenVolume, 0);
  // A wrong value is planted to show that the call for a single order counts the position afresh
  // instead of adding to it.
  positions.GetItems()[0].frozenVolume = 9;
  EXPECT_TRUE(RecalcFrozenVolume(positions, orders, sellClose));
  EXPECT_EQ(positions.GetItems()[0].frozenVolume, 2);
}

TEST(ShortCutStore, LoadSkipsBadValuesAndSaveRoundTrips) {
  ScratchFolder scratch;
  ASSERT_TRUE(scratch.Make("norvon-shortcut"));
  const std::string native = scratch.root + "/Consign.ini";
  {
    std::ofstream out(native, std::ios::binary);
    // Entries 2 to 4 fail in turn for a missing comma, an empty contract and a code that is too
    // long. Entry 5 still loads, so a bad entry does not end the reading.
    out << "[ShortCut]\r\nsc1=cu,cu2601\r\nsc2=nocomma\r\nsc3=x,\r\nsc4=toolongcode,m2605\r\nsc5=m,m2605\r\n";
  }
  platform::FlushProfileCache();
  const std::string ini = platform::WindowsPathFromNative(native);
  // The pointer refers to the string's own buffer, so ini must stay alive and unchanged while path
  // is in use.
  const char *path = ini.c_str();
  ASSERT_EQ(LoadShortCuts(path), 1);
  ASSERT_EQ(ShortCuts().GetSize(), 2);
  EXPECT_STREQ(ShortCuts().GetItems()[0].shortCode, "cu");
  EXPECT_STREQ(ShortCuts().GetItems()[1].contract, "m2605");

  ShortCuts().RemoveAt(0);
  SaveShortCuts(path);
  platform::FlushProfileCache();
  ASSERT_EQ(LoadShortCuts(path), 1);
  // One entry comes back: the load replaces the list in memory, and the five old lines in the
  // section no longer count.
  ASSERT_EQ(ShortCuts().GetSize(), 1);
  EXPECT_STREQ(ShortCuts().GetItems()[0].shortCode, "m");
  ShortCuts().RemoveAll();
  SaveShortCuts(path);
  platform::FlushProfileCache();
  // An empty list also loads with result 1, so the result does not tell whether there are entries.
  ASSERT_EQ(LoadShortCuts(path), 1);
  EXPECT_EQ(ShortCuts().GetSize(), 0);
  scratch.Remove();
}

}  // namespace
