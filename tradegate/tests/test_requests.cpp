// The request worker and the queries against the simulated back office: the exact request
// strings (read back from the peer's request log), the row loop with its end message and
// its quiet stop, the exchange table, the choice of the funds function, positions, the
// quote block, and the refusal of arguments that cannot travel as request fields.
#include <cmath>
#include <map>

#include "tradegate/BrokerRequest.h"
#include "tradegate/QueryRequests.h"
#include "tradegate/TradeGateSession.h"
#include "tradegate/tests/TradeGateTestSupport.h"

namespace {

using namespace tgtest;
using tradegate::kResultBadArgument;
using tradegate::kResultOk;

class RequestTest : public BrokerTest {
 protected:
  // The common head of a request: "R|<station>||<function>|||<account>|<password>|".
  std::string Head(const std::string &function) const {
    // Ends with '|', so the head alone is the complete request of a function without arguments.
    // Account and password are read at the call, so account_ must agree with the peer by then.
    return "R|" + std::string(kStationCode) + "||" + function + "|||" + account_.account + "|" + account_.password +
           "|";
  }
  // The exchange must exist in account_, because the result is followed without a check.
  std::string Seat(const std::string &exchange) const { return account_.FindExchange(exchange)->firstSeat; }
  const std::string &Date() const { return account_.tradingDate; }

  // Events of a code that carry a record (status 0, lParam not 0).
  template <typename T>
  std::vector<T> Rows(uint16_t code) const {
    // End messages have lParam 0 and failures another status, so both are skipped. The cast is not
    // checked: T has to be the record type that the code posts.
    std::vector<T> out;
    for (const TradeEvent &e : EventsOf(code))
      if (e.status == 0 && e.lParam) out.push_back(*reinterpret_cast<const T *>(e.lParam));
    return out;
  }
};

TEST_F(RequestTest, EveryQuerySendsItsExactRequestString) {
  LoginAndClear();
  // The code is the event to wait for, and single tells AwaitEnd that one event is the whole
  // answer instead of rows with an end message. The function selects the entries of the peer's log
  // that are compared with the expected strings.
  struct Case {
    const char *name;
    std::function<int()> call;
    uint16_t code;
    bool single;
    const char *function;
    std::vector<std::string> expected;
  };
  const std::string d = Date();
  // A contract query also asks for the seats, one request per exchange in the account's order,
  // which is why it has two entries below.
  std::vector<std::string> seatRequests;
  for (const auto &e : account_.exchanges) seatRequests.push_back(Head("6040") + e.code + "||");
  // The function depends on the arguments. Funds for the trading date 20110307 go to 6012, for
  // another or an empty date to 6032. Trades without dates go to 6013 and come as records, with
  // dates to 6053 and come as a report. An open asks 6044, a close 6068, which adds the seat,
  // found for "shfe" in spite of its case. Buy 1 is sent as '0'. A single position sends the same
  // request as the full list, so its filter works on the answer. The confirmation has no bar after
  // the password.
  const std::vector<Case> cases = {
      {"settlement", [] { return tradegate::QuerySettlementInfo("20110304", 1, 1); }, 4, true, "6072",
       {Head("6072") + "1|20110304|"}},
      {"confirmation", [] { return tradegate::SettlementInfoConfirm(); }, 5, true, "6071",
       {"R|" + std::string(kStationCode) + "||6071|||" + account_.account + "|" + account_.password}},
      {"contracts", [] { return tradegate::QueryContract(); }, 8, false, "6018", {Head("6018")}},
      {"contract seats", [] { return tradegate::QueryContract(); }, 8, false, "6040", seatRequests},
      {"max volume open", [] { return tradegate::QueryMaxOrderVolume("cu1105", "SHFE", 61000.5, 1, 0, 1); }, 15,
       true, "6044", {Head("6044") + "cu1105|SHFE|61000.50|0|0|"}},
      {"max volume close today", [] { return tradegate::QueryMaxOrderVolume("cu1105", "shfe", 61000, 0, 2, 0); },
       15, true, "6068", {Head("6068") + "cu1105|shfe|61000.00|1|1|" + Seat("SHFE") + "||"}},
      {"funds today", [] { return tradegate::QueryTradingAccount("20110307", 1); }, 10, true, "6012",
       {Head("6012") + "20110307||"}},
      {"funds earlier", [] { return tradegate::QueryTradingAccount("20110304", 1); }, 10, true, "6032",
       {Head("6032") + "20110304||"}},
      {"funds without a date", [] { return tradegate::QueryTradingAccount("", 1); }, 10, true, "6032",
       {Head("6032") + "||"}},
      {"positions", [] { return tradegate::QueryInvestorPosition(1); }, 11, false, "6014",
       {Head("6014") + d + "|" + d + "|"}},
      {"one position", [] { return tradegate::QuerySinglePosition("cu1105", '2', '1', 1); }, 16, false, "6014",
       {Head("6014") + d + "|" + d + "|"}},
      {"trades today", [] { return tradegate::QueryTrade(nullptr, nullptr, 1); }, 12, false, "6013",
       {Head("6013") + d + "|" + d + "|"}},
      {"trades by dates", [] { return tradegate::QueryTrade("20110301", "20110307", 1); }, 10, true, "6053",
       {Head("6053") + "20110301|20110307|||1|"}},
      {"orders", [] { return tradegate::QueryOrder(1); }, 13, false, "6019", {Head("6019") + d + "|" + d + "|"}},
      {"money movements", [] { return tradegate::QueryMoneyHistory("20110301", "20110307"); }, 10, true, "6016",
       {Head("6016") + "20110301|20110307|"}},
      {"trade statistics", [] { return tradegate::QueryTradeStatistics("20110301", "20110307"); }, 10, true,
       "6015", {Head("6015") + "20110301|20110307|"}},
      {"quote", [] { return tradegate::QueryQuote("cu1105", "SHFE", 1); }, 31, true, "6017",
       {Head("6017") + "SHFE|cu1105|"}},
      {"banks", [] { return tradegate::QueryBank(); }, 23, false, "6042", {Head("6042")}},
  };
  for (const Case &c : cases) {
    // Events and log are emptied per case: an old event could end the wait too soon, and old
    // requests would spoil the comparison.
    FreeBlocks();
    peer_.ClearRequestLog();
    ASSERT_EQ(c.call(), kResultOk) << c.name;
    ASSERT_TRUE(AwaitEnd(c.code, c.single)) << c.name;
    const std::vector<TradeEvent> events = EventsOf(c.code);
    EXPECT_EQ(events.back().status, tradegate::kStatusSuccess) << c.name;
    EXPECT_EQ(peer_.RequestsOf(c.function), c.expected) << c.name;
    // Rows are fetched one by one with the row request.
    for (const std::string &row : peer_.RequestsOf("0")) EXPECT_EQ(row, Head("0")) << c.name;
  }
}

TEST_F(RequestTest, RowLoopEndsWithItsEndMessageAndStopsQuietlyOnAFailedFetch) {
  // Orders without rows: only the end message.
  peer_.Edit([](sim::BrokerAccount &a) { a.orders.clear(); });
  LoginAndClear();
  ASSERT_EQ(tradegate::QueryOrder(1), kResultOk);
  ASSERT_TRUE(AwaitEnd(tradegate::kEventOrder));
  ASSERT_EQ(EventsOf(tradegate::kEventOrder).size(), 1u);
  EXPECT_EQ(EventsOf(tradegate::kEventOrder)[0].lParam, 0);
  EXPECT_EQ(EventsOf(tradegate::kEventOrder)[0].status, 0);
  // With no rows announced, the row request is not sent even once.
  EXPECT_TRUE(peer_.RequestsOf("0").empty());

  // A row fetch that fails ends the loop without a failure: the end message still comes.
  FreeBlocks();
  peer_.FailNext("0", -3, "网络读超时");
  ASSERT_EQ(tradegate::QueryContract(), kResultOk);
  ASSERT_TRUE(AwaitEnd(tradegate::kEventContract));
  std::vector<TradeEvent> contracts = EventsOf(tradegate::kEventContract);
  for (const TradeEvent &e : contracts) EXPECT_EQ(e.status, 0);
  EXPECT_EQ(contracts.back().lParam, 0);
  // A full run posts one record per contract and then the end message, N + 1 events; fewer shows
  // that the failed fetch cut the loop short.
  EXPECT_LT(contracts.size(), account_.contracts.size() + 1);

  // A refused query posts the broker's text with status 4 and nothing else.
  FreeBlocks();
  // The failure event is itself the end of the query: no end message follows it, so a receiver
  // must take either one as the end.
  peer_.RefuseNext("6014", 1003, "尚未登录");
  ASSERT_EQ(tradegate::QueryInvestorPosition(1), kResultOk);
  ASSERT_TRUE(AwaitEnd(tradegate::kEventPosition));
  ASSERT_EQ(EventsOf(tradegate::kEventPosition).size(), 1u);
  EXPECT_EQ(EventsOf(tradegate::kEventPosition)[0].status, tradegate::kStatusFailure);
  EXPECT_STREQ(reinterpret_cast<const char *>(EventsOf(tradegate::kEventPosition)[0].lParam), "尚未登录");
}

TEST_F(RequestTest, ContractQueryKeepsTheFirstEightExchangesAndTheirSeats) {
  peer_.Edit([](sim::BrokerAccount &a) {
    a.exchanges.clear();
    a.contracts.clear();
    // Nine exchanges are one more than the table holds. Codes and seats are numbered so that a
    // mixed-up entry shows.
    for (int i = 0; i < 9; ++i) {
      const std::string code = "EX" + std::to_string(i);
      a.exchanges.push_back({code, "S" + std::to_string(100 + i), code + "-SEAT"});
      a.contracts.push_back({code, "ct" + std::to_string(i), "合约" + std::to_string(i), 10, 1.0, 100.0});
    }
    // A second contract of the first exchange adds no entry.
    a.contracts.push_back({"ex0", "zn1109", "锌1109", 5, 5.0, 20000.0});
  });
  account_ = peer_.Account();
  // The session outlives a single test, so a close-today exchange noted earlier could otherwise
  // still be there.
  std::memset(tradegate::Session().closeTodayExchange, 0, sizeof(tradegate::Session().closeTodayExchange));
  LoginAndClear();
  ASSERT_EQ(tradegate::QueryContract(), kResultOk);
  ASSERT_TRUE(AwaitEnd(tradegate::kEventContract));

  // Every contract is posted, those of the ninth exchange too.
  const auto contracts = Rows<CNorvContractField>(tradegate::kEventContract);
  ASSERT_EQ(contracts.size(), 10u);
  EXPECT_STREQ(contracts[8].contract, "ct8");
  EXPECT_EQ(contracts[8].tradable, 1);
  char id[8];
  for (unsigned i = 0; i < 8; ++i) {
    tradegate::GetExchangeID(i, id);
    EXPECT_EQ(std::string(id), "EX" + std::to_string(i));
    EXPECT_EQ(std::string(tradegate::Session().exchangeTable[i].firstSeat), "S" + std::to_string(100 + i));
    EXPECT_EQ(std::string(tradegate::Session().exchangeTable[i].secondSeat), "EX" + std::to_string(i) + "-SEAT");
  }
  // An index past the table gives an empty text.
  tradegate::GetExchangeID(8, id);
  EXPECT_STREQ(id, "");
  // One seat request per table entry: none for the ninth exchange, and none for "ex0", which
  // counts as EX0 because the codes are compared without case.
  EXPECT_EQ(peer_.RequestsOf("6040").size(), 8u);
  // "zn" made its exchange (as the row spells it) the close-today exchange.
  EXPECT_EQ(tradegate::ProcessCloseToday("EX0"), 1);
  // The row spelled the exchange "ex0", yet EX0 matches above. EX1 has just "ct1", which is no
  // close-today pair.
  EXPECT_EQ(tradegate::ProcessCloseToday("EX1"), 0);
}

TEST(CloseTodayRuleTest, PairsOfOneCase) {
  // The first two characters decide, and both must be of the same case.
  for (const char *yes : {"cu1105", "al1107", "AU1106", "FU1108", "ru1105", "ZN1109"})
    EXPECT_TRUE(tradegate::IsCloseTodayContract(yes)) << yes;
  // Mixed case, a digit in second place, a pair outside the list, and texts too short to hold a
  // pair.
  for (const char *no : {"Cu1105", "aL1107", "c1104", "IF1107", "", "z"})
    EXPECT_FALSE(tradegate::IsCloseTodayContract(no)) << no;
}

TEST_F(RequestTest, FundsBlockCarriesTheAvailableFundsOnlyForTheTradingDate) {
  peer_.Edit([](sim::BrokerAccount &a) { a.funds.available = 123456.78; });
  LoginAndClear();
  struct Case {
    const char *date;
    double expected;
  };
  // An empty date is not taken as today: it gives 0.0 like another day does.
  for (const Case &c : {Case{"20110307", 123456.78}, Case{"20110306", 0.0}, Case{"", 0.0}}) {
    FreeBlocks();
    ASSERT_EQ(tradegate::QueryTradingAccount(c.date, 1), kResultOk);
    ASSERT_TRUE(AwaitEnd(tradegate::kEventReport, true));
    const TradeEvent e = EventsOf(tradegate::kEventReport).at(0);
    ASSERT_EQ(e.status, 0) << c.date;
    const char *block = reinterpret_cast<const char *>(e.lParam);
    EXPECT_EQ(std::string(block), ReportName("Account.txt"));
    // Two doubles follow the terminator of the file name directly, so their offset varies with the
    // name's length and may be unaligned. That is why they are copied out instead of read through
    // a double pointer.
    double values[2];
    std::memcpy(values, block + std::strlen(block) + 1, sizeof(values));
    EXPECT_DOUBLE_EQ(values[0], c.expected) << c.date;
    EXPECT_DOUBLE_EQ(values[1], c.expected) << c.date;
  }
}

TEST_F(RequestTest, PositionSidesAndTheSinglePositionFilter) {
  peer_.Edit([](sim::BrokerAccount &a) {
    a.positions.clear();
    // After the hedge code come the long volume, its part opened today, the short volume and its
    // part opened today, then the two average prices.
    a.positions.push_back({"SHFE", "cu1105", '0', 0, 0, 3, 1, 61200.0, 61100.0});
    a.positions.push_back({"DCE", "m1105", '1', 4, 2, 2, 0, 3100.0, 3050.0});
  });
  LoginAndClear();
  ASSERT_EQ(tradegate::QueryInvestorPosition(1), kResultOk);
  ASSERT_TRUE(AwaitEnd(tradegate::kEventPosition));
  auto sides = Rows<CNorvPositionField>(tradegate::kEventPosition);
  // Of the four sides in two rows, three have a volume. Within a row the long side comes before
  // the short one.
  ASSERT_EQ(sides.size(), 3u);
  EXPECT_STREQ(sides[0].contract, "cu1105");
  EXPECT_EQ(sides[0].direction, '3');  // the long volume 0 gives no record
  EXPECT_EQ(sides[0].hedge, '1');
  EXPECT_EQ(sides[0].volume, 3);
  EXPECT_DOUBLE_EQ(sides[0].firstAveragePrice, 61200.0);
  EXPECT_DOUBLE_EQ(sides[0].secondAveragePrice, 61100.0);
  EXPECT_EQ(sides[1].direction, '2');
  EXPECT_EQ(sides[1].hedge, '3');
  EXPECT_EQ(sides[2].direction, '3');

  struct Case {
    const char *contract;
    int direction, hedge;
    size_t count;
  };
  // The contract is compared without case, direction and hedge exactly. A filter that matches
  // nothing still gets its end message, so the caller sees the query finish without a record.
  for (const Case &c : {Case{"CU1105", '3', '1', 1}, Case{"cu1105", '2', '1', 0}, Case{"m1105", '2', '3', 1},
                        Case{"m1105", '2', '1', 0}}) {
    FreeBlocks();
    ASSERT_EQ(tradegate::QuerySinglePosition(c.contract, c.direction, c.hedge, 1), kResultOk);
    ASSERT_TRUE(AwaitEnd(tradegate::kEventSinglePosition));
    EXPECT_EQ(Rows<CNorvPositionField>(tradegate::kEventSinglePosition).size(), c.count) << c.contract;
  }
}

// The order panel's "可开/可平/可平今" figure: an open asks the openable volume, a close adds
// up the closable volume of the side that the direction closes, a close-today the part of it
// opened today; the block names what was asked. Another open/close value asks nothing and
// hands the worker back.
TEST_F(RequestTest, MaxOrderVolumeOfOpenCloseAndCloseToday) {
  peer_.Edit([](sim::BrokerAccount &a) {
    a.positions.clear();
    a.positions.push_back({"SHFE", "cu1105", '0', 5, 2, 4, 1, 61200.0, 61100.0});
  });
  LoginAndClear();
  struct Case {
    int buy, openClose;
    char blockOpenClose;
    int expected;  // -1: only positive
  };
  // The argument 2 appears in the block as '3', the record code for close today, while 0 and 1
  // keep their digits. The last entry asks just for a positive figure, since the test sets up
  // nothing that fixes the openable volume.
  const Case cases[] = {
      {0, 1, '1', 5},  // a sell closes the long side
      {0, 2, '3', 2},  // of which 2 were opened today
      {1, 1, '1', 4},  // a buy closes the short side
      {1, 2, '3', 1},
      {1, 0, '0', -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "buy " << c.buy << " openClose " << c.openClose);
    FreeBlocks();
    ASSERT_EQ(tradegate::QueryMaxOrderVolume("cu1105", "SHFE", 61000, c.buy, c.openClose, 1), kResultOk);
    ASSERT_TRUE(AwaitEnd(tradegate::kEventMaxVolume, true));
    const auto blocks = Rows<MaxVolumeBlock>(tradegate::kEventMaxVolume);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_STREQ(blocks[0].contract, "cu1105");
    EXPECT_EQ(blocks[0].direction, c.buy ? '0' : '1');
    EXPECT_EQ(blocks[0].openClose, c.blockOpenClose);
    EXPECT_EQ(blocks[0].hedge, '1');
    if (c.expected >= 0) {
      EXPECT_EQ(blocks[0].maxVolume, c.expected);
    } else {
      EXPECT_GT(blocks[0].maxVolume, 0);
    }
  }

  // Open/close 3 sends nothing and posts nothing; the worker takes the next query.
  FreeBlocks();
  peer_.ClearRequestLog();
  // The call returns kResultOk although nothing will be sent, so the caller cannot tell from the
  // result that no event will come.
  ASSERT_EQ(tradegate::QueryMaxOrderVolume("cu1105", "SHFE", 61000, 0, 3, 1), kResultOk);
  // The condition stays false, so the pump runs for the full time; silence can be shown just by
  // waiting.
  platform::PumpUntil([] { return false; }, 300);
  EXPECT_TRUE(EventsOf(tradegate::kEventMaxVolume).empty());
  bool answered = false;
  // A try may still be answered with a status other than success, so it is repeated up to 100
  // times, with the previous events freed first.
  for (int i = 0; i < 100 && !answered; ++i) {
    platform::PumpUntil([] { return false; }, 50);
    FreeBlocks();
    ASSERT_EQ(tradegate::QueryMaxOrderVolume("cu1105", "SHFE", 61000, 0, 1, 1), kResultOk);
    ASSERT_TRUE(AwaitEnd(tradegate::kEventMaxVolume, true));
    answered = EventsOf(tradegate::kEventMaxVolume).back().status == tradegate::kStatusSuccess;
  }
  EXPECT_TRUE(answered);
  EXPECT_TRUE(peer_.RequestsOf("6044").empty());
  // One 6068 for the whole loop: tries that were answered without success sent nothing to the
  // broker.
  EXPECT_EQ(peer_.RequestsOf("6068").size(), 1u);
}

TEST(QuoteBlockTest, FieldsAtTheirOffsets) {
  std::map<int, std::string> f;
  // Field n holds n + 0.5 unless it is set below, so a value in the block tells which field it
  // came from. The odd fields from 29 to 43 get the whole number 100 + n instead.
  for (int i = 9; i <= 44; ++i) f[i] = std::to_string(i) + ".5";
  f[7] = "cu1105";
  f[9] = "61234.567";
  f[17] = "-1.25";
  f[19] = "812";
  for (int i = 29; i <= 43; i += 2) f[i] = std::to_string(100 + i);
  f[20] = "77";
  std::string text;
  for (int i = 1; i <= 44; ++i) text += (f.count(i) ? f[i] : std::string(i == 4 ? "Y" : "")) + "|";
  unsigned char block[tradegate::kQuoteBlockSize + 8];
  // The fill is not zero, so the zeros expected at 0, 42, 50 and 62 must be written by the
  // function, and the 8 spare bytes reveal a write past the end.
  std::memset(block, 0xCC, sizeof(block));
  tradegate::FillQuoteBlock(tradegate::BrokerReply(text), block);

  // The block is packed: integers start at offsets such as 10, which are not multiples of 4, so
  // they are read through memcpy.
  auto i32 = [&](size_t at) {
    int32_t v;
    std::memcpy(&v, block + at, 4);
    return v;
  };
  // The small addend lifts a product that lands just under a whole number in binary, before the
  // cut towards zero.
  auto thousandths = [](double v) { return static_cast<int32_t>(std::trunc(v * 1000 + 0.000001)); };
  EXPECT_EQ(block[0], 0);
  EXPECT_EQ(block[1], 0);
  EXPECT_STREQ(reinterpret_cast<const char *>(block + 2), "cu1105");
  EXPECT_EQ(i32(10), 61234567);
  EXPECT_EQ(i32(14), thousandths(23.5));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(i32(18 + 4 * k), thousandths(10.5 + k));
  EXPECT_EQ(i32(34), thousandths(21.5));
  EXPECT_EQ(i32(38), thousandths(22.5));
  EXPECT_EQ(i32(42), 0);
  EXPECT_EQ(i32(46), thousandths(24.5));
  EXPECT_EQ(i32(50), 0);
  float f14, f27;
  std::memcpy(&f14, block + 54, 4);
  std::memcpy(&f27, block + 58, 4);
  EXPECT_FLOAT_EQ(f14, 14.5f);
  EXPECT_FLOAT_EQ(f27, 27.5f);
  EXPECT_EQ(i32(62), 0);
  double f15;
  std::memcpy(&f15, block + 66, 8);
  EXPECT_DOUBLE_EQ(f15, 15.5);
  // -1.25 times 1000 plus 0.000001 is -1249.999999, which is cut towards zero to -1249, not -1250.
  // Shifted one bit left it reads as -2498; the shift is done unsigned because the value is
  // negative.
  EXPECT_EQ(static_cast<uint32_t>(i32(74)), static_cast<uint32_t>(-1249) << 1);  // packed: bit 0 stays 0
  EXPECT_EQ(i32(78), 812);
  const int pairs[9][2] = {{30, 29}, {32, 31}, {34, 33}, {36, 35}, {18, 20}, {38, 37}, {40, 39}, {42, 41}, {44, 43}};
  for (int k = 0; k < 9; ++k) {
    // Pair k starts at byte 82 + 8k. For k = 0, field 30 holds 30.5, so 30500 is shifted to 61000,
    // and field 29 gives 129. The fifth pair breaks the pattern and takes fields 18 and 20.
    EXPECT_EQ(i32(82 + 8 * k), thousandths(pairs[k][0] + 0.5) << 1) << k;
    EXPECT_EQ(i32(86 + 8 * k), std::stoi(f[pairs[k][1]])) << k;
  }
  EXPECT_EQ(i32(154), -4096);
  EXPECT_EQ(block[tradegate::kQuoteBlockSize], 0xCC);  // nothing beyond the 158 bytes
}

TEST(QuoteBlockTest, ThousandthsStayInRange) {
  EXPECT_EQ(tradegate::ThousandthsOf(1.0005), 1000);  // 1000.5 cut towards zero
  EXPECT_EQ(tradegate::ThousandthsOf(0.001), 1);
  // Values beyond 32 bits are held at the limit and NaN becomes 0, because converting such a
  // double to an integer is undefined in C++.
  EXPECT_EQ(tradegate::ThousandthsOf(1e12), INT32_MAX);
  EXPECT_EQ(tradegate::ThousandthsOf(-1e12), INT32_MIN);
  EXPECT_EQ(tradegate::ThousandthsOf(std::nan("")), 0);
}

TEST_F(RequestTest, QuoteQueryPostsTheQuoteBlock) {
  LoginAndClear();
  ASSERT_EQ(tradegate::QueryQuote("cu1105", "SHFE", 1), kResultOk);
  ASSERT_TRUE(AwaitEnd(tradegate::kEventQuote, true));
  const TradeEvent e = EventsOf(tradegate::kEventQuote).at(0);
  ASSERT_EQ(e.status, 0);
  const auto *block = reinterpret_cast<const unsigned char *>(e.lParam);
  EXPECT_STREQ(reinterpret_cast<const char *>(block + 2), "cu1105");
  int32_t last, marker;
  std::memcpy(&last, block + 10, 4);
  std::memcpy(&marker, block + 154, 4);
  EXPECT_EQ(last, tradegate::ThousandthsOf(account_.FindContract("SHFE", "cu1105")->price));
  EXPECT_EQ(marker, -4096);
}

TEST_F(RequestTest, TextsThatCannotTravelAsOneFieldAreRefused) {
  LoginAndClear();
  const std::string tooLong(64, '1');
  // One bad argument per call. A bar inside a text would split it into two fields and shift those
  // after it, and an infinite price has no number to send.
  const std::vector<std::pair<const char *, std::function<int()>>> calls = {
      {"bar", [] { return tradegate::QueryQuote("cu1105|SHFE", "SHFE", 1); }},
      {"CR", [] { return tradegate::QueryTradingAccount("20110307\r", 1); }},
      {"LF", [] { return tradegate::QueryTrade("20110301", "2011\n0307", 1); }},
      {"long", [&] { return tradegate::QueryMoneyHistory(tooLong.c_str(), "20110307"); }},
      {"order", [] { return tradegate::OrderInsert("cu1105|", "SHFE", 1, 1, 1, 0, 1, nullptr, nullptr); }},
      {"bank", [] { return tradegate::TransferBankToFuture("001", "6222|1", "1", "2", 5); }},
      {"password", [] { return tradegate::ChangePassword(1, "a|b", "c"); }},
      {"price", [] { return tradegate::QueryMaxOrderVolume("cu1105", "SHFE", HUGE_VAL, 1, 0, 1); }},
  };
  for (const auto &[name, call] : calls) EXPECT_EQ(call(), kResultBadArgument) << name;
  platform::PumpUntilIdle();
  // The refusal happens in the call itself: no request goes out and no event follows, so the
  // return value is the caller's one sign of it.
  EXPECT_TRUE(Events().empty());
  EXPECT_TRUE(peer_.RequestLog().empty());
  // A 63-byte text still fits.
  EXPECT_EQ(tradegate::QueryTradingAccount(std::string(63, '2').c_str(), 1), kResultOk);
  EXPECT_TRUE(AwaitEnd(tradegate::kEventReport, true));
}

}  // namespace
