// The exported interface: the shared library loaded by name with its 36 exports and
// nothing else, the names and version, the answers without a session, the busy rule of
// the queries, and a whole login through the loaded library.
#include <dlfcn.h>

#include "platform/Library.h"
#include "tradegate/TradeGateSession.h"
#include "tradegate/tests/TradeGateTestSupport.h"

namespace {

using namespace tgtest;
using tradegate::kResultNoSession;
using tradegate::kResultOk;

// Tests the plug-in's interface from two sides: through the shared library loaded by name, and
// through the same core linked into this program. The two keep separate sessions, so a login
// through one leaves the other without a session. Several tests take the session's idleEvent,
// which stands for a free worker, either to make the worker look busy or to wait for the end of a
// request; each of them must set it again before the next request can run. Results reach the host
// window as events, whose blocks have to be given back.
const char *const kExportNames[] = {
    "GetTraderDllVersion", "GetNameOfTradeSystem", "GetShortNameOfTradeSystem", "GetServerCount",
    "GetServerName", "TradeInitialize", "TradeFinalize", "TraderDllFree", "GetTradeDate", "GetInvestor",
    "GetExchangeID", "ProcessCloseToday", "QuerySettlementInfo", "SettlementInfoConfirm", "QueryContract",
    "QueryMaxOrderVolume", "OrderInsert", "OrderAction", "QueryTradingAccount", "QueryInvestorPosition",
    "QueryTrade", "QueryOrder", "QuerySingleOrder", "ChangePassword", "QueryMoneyHistory",
    "QueryTradeStatistics", "QuerySinglePosition", "QueryQuote", "QueryInvestorPositionDetail",
    "QueryBrokerNotice", "QueryBank", "QueryFutureToBankLimit", "QueryBankBalance", "QueryBankTransferDetail",
    "TransferBankToFuture", "TransferFutureToBank"};

// The library is loaded on the first call and not unloaded here, so the addresses obtained through
// Export stay valid for later tests. A failed load is remembered as null and not tried again.
HMODULE Plugin() {
  static HMODULE module = LoadLibrary("TradeGate.dll");
  return module;
}

// Nothing checks F against the exported function, so the type given must be the one declared for
// that very name; a wrong one compiles and fails only when called.
template <typename F>
F Export(const char *name) {
  return reinterpret_cast<F>(GetProcAddress(Plugin(), name));
}

TEST(ExportTest, LibraryExportsTheInterfaceAndNothingElse) {
  ASSERT_NE(Plugin(), nullptr);
  // The count is written out apart from the list, so a name added or dropped by accident is
  // noticed.
  EXPECT_EQ(std::size(kExportNames), 36u);
  for (const char *name : kExportNames) EXPECT_NE(GetProcAddress(Plugin(), name), nullptr) << name;
  // The optional operations this back-end does not offer, the old names, the core's own
  // functions and the library's copy of the cipher stay inside.
  for (const char *name : {"QueryBankAccount", "QueryCFMMC", "Initialize", "Finalize", "LoginToBroker",
                           "_ZN9tradegate15TradeInitializeEP6HWND__jiPKcS3_S3_", "_ZN9tradegate7SessionEv",
                           "_ZN7CDesEnc6SetKeyEPKc", "_ZNK7CDesEnc7EncryptEPvPKvi"})
    EXPECT_EQ(dlsym(Plugin(), name), nullptr) << name;

  EXPECT_EQ(Export<GetTraderDllVersionFn>("GetTraderDllVersion")(), 16);
  char name[16];
  // The fill shows how far the call writes: three characters of two bytes and the terminator make
  // seven bytes, so the eighth must still be x.
  std::memset(name, 'x', sizeof(name));
  EXPECT_EQ(Export<GetNameOfTradeSystemFn>("GetNameOfTradeSystem")(name), name);
  EXPECT_EQ(std::memcmp(name, "金仕达", 7), 0);
  EXPECT_EQ(name[7], 'x');
  auto shortName = Export<GetShortNameOfTradeSystemFn>("GetShortNameOfTradeSystem");
  EXPECT_EQ(shortName(nullptr), 1);
  EXPECT_EQ(shortName(name), 1);
  EXPECT_STREQ(name, "JSD");
  EXPECT_EQ(Export<TraderDllFreeFn>("TraderDllFree")(nullptr), 0);
  int local = 0;
  // An address that did not come from the pool gets the same answer as null, and the call must not
  // treat it as a block.
  EXPECT_EQ(Export<TraderDllFreeFn>("TraderDllFree")(&local), 0);
  EXPECT_EQ(Export<QuerySingleOrderFn>("QuerySingleOrder")(0), -1);
}

TEST(ExportTest, WithoutASessionTheBrokerExportsAnswerNoSession) {
  // The calls run while the table is built. OrderAction gets a null record and OrderInsert null
  // output buffers, so the session has to be checked before the arguments are used. Queries asked
  // to wait for the worker must return at once too, as there is no worker to wait for.
  const std::vector<std::pair<const char *, int>> results = {
      {"QuerySettlementInfo", tradegate::QuerySettlementInfo("20110307", 0, 0)},
      {"SettlementInfoConfirm", tradegate::SettlementInfoConfirm()},
      {"QueryContract", tradegate::QueryContract()},
      {"QueryMaxOrderVolume", tradegate::QueryMaxOrderVolume("cu1105", "SHFE", 1, 1, 0, 1)},
      {"OrderInsert", tradegate::OrderInsert("cu1105", "SHFE", 1, 1, 1, 0, 1, nullptr, nullptr)},
      {"OrderAction", tradegate::OrderAction(nullptr, 0)},
      {"QueryTradingAccount", tradegate::QueryTradingAccount("", 1)},
      {"QueryInvestorPosition", tradegate::QueryInvestorPosition(1)},
      {"QueryTrade", tradegate::QueryTrade(nullptr, nullptr, 1)},
      {"QueryOrder", tradegate::QueryOrder(0)},
      {"ChangePassword", tradegate::ChangePassword(0, "a", "b")},
      {"QueryMoneyHistory", tradegate::QueryMoneyHistory("a", "b")},
      {"QueryTradeStatistics", tradegate::QueryTradeStatistics("a", "b")},
      {"QuerySinglePosition", tradegate::QuerySinglePosition("cu1105", '2', '1', 1)},
      {"QueryQuote", tradegate::QueryQuote("cu1105", "SHFE", 1)},
      {"QueryInvestorPositionDetail", tradegate::QueryInvestorPositionDetail()},
      {"QueryBrokerNotice", tradegate::QueryBrokerNotice()},
      {"QueryBank", tradegate::QueryBank()},
      {"QueryBankBalance", tradegate::QueryBankBalance("a", "b", "c", "d")},
      {"QueryBankTransferDetail", tradegate::QueryBankTransferDetail(nullptr, nullptr)},
      {"TransferBankToFuture", tradegate::TransferBankToFuture("a", "b", "c", "d", 1)},
      {"TransferFutureToBank", tradegate::TransferFutureToBank("a", "b", "c", "d", 1)},
  };
  for (const auto &[name, result] : results) EXPECT_EQ(result, kResultNoSession) << name;
  // This call answers ok even without a session, which is why it is not in the table above.
  EXPECT_EQ(tradegate::QueryFutureToBankLimit(nullptr, nullptr), kResultOk);
  // The x shows that an empty string is really written and the buffer not just left alone.
  char buf[8] = "x";
  tradegate::GetExchangeID(0, buf);
  EXPECT_STREQ(buf, "");
  tradegate::GetExchangeID(8, buf);
  EXPECT_STREQ(buf, "");
  // The close-today exchange outlives sessions; in a library that has not yet queried
  // contracts it is empty.
  std::memset(tradegate::Session().closeTodayExchange, 0, sizeof(tradegate::Session().closeTodayExchange));
  EXPECT_EQ(tradegate::ProcessCloseToday("SHFE"), 0);
  // The stored exchange is empty at this point, so a bare comparison would find an empty argument
  // equal; the answer must still be 0.
  EXPECT_EQ(tradegate::ProcessCloseToday(""), 0);
}

// Adds nothing to BrokerTest; the type gives these tests a suite name of their own. Each test logs
// in itself if it needs a session.
class SessionExportTest : public BrokerTest {};

TEST_F(SessionExportTest, ServerListComesFromTheSharedConsignIni) {
  // The third entry has no name and ends the list, so the fourth is not counted although it has
  // one: the count is 2.
  WriteServers({{"电信主站", "127.0.0.1", 1, 0}, {"网通", "127.0.0.1", 2, 0}, {"", "127.0.0.1", 3, 0},
                {"不可见", "127.0.0.1", 4, 0}});
  EXPECT_EQ(tradegate::GetServerCount(), 2);
  char name[64];
  // The result is the length in bytes without the terminator: four characters of two bytes each.
  EXPECT_EQ(tradegate::GetServerName(0, name, sizeof(name)), 8);
  EXPECT_STREQ(name, "电信主站");
  // A size of 4 leaves three bytes beside the terminator, enough for one character and half of the
  // next. The half is dropped, so 2 is returned and not 3.
  EXPECT_EQ(tradegate::GetServerName(1, name, 4), 2);  // cut, never inside a character
  EXPECT_STREQ(name, "网");
  // An index past the end returns 0 and also empties the buffer, which still held the previous
  // name.
  EXPECT_EQ(tradegate::GetServerName(5, name, sizeof(name)), 0);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(tradegate::GetServerName(-1, name, sizeof(name)), 0);
}

TEST_F(SessionExportTest, BusyWorkerRefusesQueriesThatOnlyTryWithTheirCodeAndTag) {
  ASSERT_EQ(Login(), kResultOk);
  platform::PumpUntilIdle();
  FreeBlocks();
  // Hold the worker as a running request would.
  ASSERT_EQ(WaitForSingleObject(tradegate::Session().idleEvent, 20000), WAIT_OBJECT_0);

  struct Case {
    const char *name;
    std::function<int()> call;
    uint16_t code;
    const char *tag;
  };
  // The codes are written as numbers, so a changed constant shows up here. Several queries share
  // code 10, and only the tag in the text tells them apart. QueryTrade is the reverse case: one
  // tag, but code 10 with dates and 12 for today.
  const Case cases[] = {
      {"QuerySettlementInfo", [] { return tradegate::QuerySettlementInfo("20110307", 0, 0); }, 4, "1"},
      {"QueryMaxOrderVolume", [] { return tradegate::QueryMaxOrderVolume("cu1105", "SHFE", 1, 1, 0, 1); }, 15, "2"},
      {"QueryTradingAccount", [] { return tradegate::QueryTradingAccount("20110307", 0); }, 10, "3"},
      {"QueryInvestorPosition", [] { return tradegate::QueryInvestorPosition(0); }, 11, "4"},
      {"QuerySinglePosition", [] { return tradegate::QuerySinglePosition("cu1105", '2', '1', 0); }, 16, "5"},
      {"QueryMoneyHistory", [] { return tradegate::QueryMoneyHistory("20110301", "20110307"); }, 10, "6"},
      {"QueryTradeStatistics", [] { return tradegate::QueryTradeStatistics("20110301", "20110307"); }, 10, "7"},
      {"QueryTrade (dates)", [] { return tradegate::QueryTrade("20110301", "20110307", 0); }, 10, "8"},
      {"QueryTrade (today)", [] { return tradegate::QueryTrade(nullptr, nullptr, 0); }, 12, "8"},
      {"QueryOrder", [] { return tradegate::QueryOrder(0); }, 13, "9"},
      {"QueryQuote", [] { return tradegate::QueryQuote("cu1105", "SHFE", 0); }, 31, "10"},
      {"QueryBankBalance", [] { return tradegate::QueryBankBalance("ICB", "6222", "111", "222"); }, 24, "A"},
      {"QueryBankTransferDetail", [] { return tradegate::QueryBankTransferDetail(nullptr, nullptr); }, 25, "B"},
      {"TransferBankToFuture", [] { return tradegate::TransferBankToFuture("ICB", "6222", "1", "2", 5); }, 26, "C"},
      {"TransferFutureToBank", [] { return tradegate::TransferFutureToBank("ICB", "6222", "1", "2", 5); }, 27, "D"},
  };
  for (const Case &c : cases) {
    Events().clear();
    // The call itself reports ok although the worker is busy; the refusal comes as an event with a
    // failure status and a text.
    EXPECT_EQ(c.call(), kResultOk) << c.name;
    platform::PumpUntilIdle();
    ASSERT_EQ(Events().size(), 1u) << c.name;
    const TradeEvent e = Events()[0];
    EXPECT_EQ(e.code, c.code) << c.name;
    EXPECT_EQ(e.status, tradegate::kStatusFailure) << c.name;
    ASSERT_NE(e.lParam, 0) << c.name;
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(e.lParam)),
              std::string("前次查询尚未完成，请稍后重试（P") + c.tag + "）。")
        << c.name;
    // Each refusal text takes a block of the pool, so it is given back before the next case clears
    // the event list.
    FreeBlocks();
  }
  // Nothing was queued: the worker is still held, and no transfer report was started.
  EXPECT_EQ(tradegate::Session().requestType.load(), tradegate::kRequestNone);
  EXPECT_FALSE(NativeExists(ReportFile("Money.txt")));

  // Given back, a query that tries obtains the worker and queues its request (no refusal;
  // its rows come only with the broker's answer, held until the check is made).
  SetEvent(tradegate::Session().idleEvent);
  peer_.HoldReplies("6019");
  EXPECT_EQ(tradegate::QueryOrder(0), kResultOk);
  platform::PumpUntilIdle();
  EXPECT_TRUE(EventsOf(tradegate::kEventOrder).empty());
  peer_.ReleaseReplies();
  // This wait ends when the worker has finished the request, and it takes the worker once more, so
  // nothing changes the request type while it is read. The type of a finished request stays in
  // place.
  EXPECT_EQ(WaitForSingleObject(tradegate::Session().idleEvent, 20000), WAIT_OBJECT_0);
  EXPECT_EQ(tradegate::Session().requestType.load(), tradegate::kRequestOrders);
  SetEvent(tradegate::Session().idleEvent);
}

TEST_F(SessionExportTest, RequestTextsAreWipedOnceTheWorkerIsDone) {
  ASSERT_EQ(Login(), kResultOk);
  EXPECT_EQ(tradegate::TransferBankToFuture("ICB", "6222020200112233", "fund-secret", "bank-secret", 100), kResultOk);
  // The worker hands itself back when the request is done.
  ASSERT_EQ(WaitForSingleObject(tradegate::Session().idleEvent, 20000), WAIT_OBJECT_0);
  const tradegate::TradeRequestArea &r = tradegate::Session().request;
  // Every byte is checked and not just the first of each text, because a terminator at the front
  // would leave the rest of a password in memory.
  for (const auto &text : r.text)
    for (char c : text) ASSERT_EQ(c, 0);
  // The amount is not wiped. Finding it here shows that the area just checked is the one this
  // transfer filled.
  EXPECT_EQ(r.amount, 100);
  SetEvent(tradegate::Session().idleEvent);
}

TEST_F(SessionExportTest, TransferDetailStartsItsReportAndOrderInsertHandsTheWorkerBack) {
  ASSERT_EQ(Login(), kResultOk);
  // The rows are appended by the worker once the broker answers: with the answer held, the
  // report holds what the export itself wrote.
  peer_.HoldReplies("6043");
  EXPECT_EQ(tradegate::QueryBankTransferDetail(nullptr, nullptr), kResultOk);
  // A held reply proves that the worker has sent its request and is waiting for the answer, so no
  // row can be added while the report is read.
  EXPECT_TRUE(peer_.WaitForHeldReplies(1, 20000));
  const std::string money = ReadFileBytes(ReportFile("Money.txt"));
  EXPECT_EQ(money.rfind("\r\n     流水号     |   银行简称   |", 0), 0u);
  const std::string end = "|              |              |\r\n";  // the heading and nothing more
  ASSERT_GE(money.size(), end.size());
  // The report must end with the last line of the heading; a row written too early would stand
  // after it.
  EXPECT_EQ(money.substr(money.size() - end.size()), end);
  peer_.ReleaseReplies();
  // OrderInsert waits for the worker, then for its answer, and gives the worker back.
  char ref[13] = "unchanged", text[256] = "unchanged";
  EXPECT_EQ(tradegate::OrderInsert("cu1105", "SHFE", 61000, 1, 1, 0, 1, ref, text), kResultOk);
  EXPECT_STRNE(ref, "unchanged");
  // For an accepted order the text buffer keeps its marker, while ref has been overwritten with
  // the order's reference.
  EXPECT_STREQ(text, "unchanged");
  platform::PumpUntilIdle();
  FreeBlocks();
  // The worker is free again: a query that only tries obtains it, so no refusal arrives.
  // Its own rows come only with the broker's answer, held until the check is made.
  peer_.HoldReplies("6019");
  EXPECT_EQ(tradegate::QueryOrder(0), kResultOk);
  platform::PumpUntilIdle();
  EXPECT_TRUE(EventsOf(tradegate::kEventOrder).empty());
  peer_.ReleaseReplies();
  ASSERT_TRUE(AwaitEnd(tradegate::kEventOrder));
  // A refusal would carry the failure status, so its absence confirms that the query ran.
  for (const TradeEvent &e : EventsOf(tradegate::kEventOrder)) EXPECT_NE(e.status, tradegate::kStatusFailure);
  FreeBlocks();
}

TEST_F(SessionExportTest, ImmediateAnswersOfTheSession) {
  ASSERT_EQ(Login(), kResultOk);
  platform::PumpUntilIdle();
  FreeBlocks();
  EXPECT_EQ(tradegate::QueryInvestorPositionDetail(), kResultOk);
  EXPECT_EQ(tradegate::QueryBrokerNotice(), kResultOk);
  EXPECT_EQ(tradegate::QueryFutureToBankLimit(nullptr, nullptr), kResultOk);
  platform::PumpUntilIdle();
  // The events arrive in the order of the three calls above, so the index tells which call an
  // event belongs to.
  ASSERT_EQ(Events().size(), 3u);
  EXPECT_EQ(Events()[0].code, tradegate::kEventReport);
  EXPECT_EQ(Events()[0].status, tradegate::kStatusFailure);
  EXPECT_STREQ(reinterpret_cast<const char *>(Events()[0].lParam), "暂不支持此功能。");
  EXPECT_EQ(Events()[1].code, tradegate::kEventBrokerNotice);
  EXPECT_EQ(Events()[1].status, tradegate::kStatusFailure);
  // This failure comes without a block, so a host has to test lParam before it reads a text.
  EXPECT_EQ(Events()[1].lParam, 0);
  EXPECT_EQ(Events()[2].code, tradegate::kEventFutureToBankLimit);
  EXPECT_EQ(Events()[2].status, tradegate::kStatusSuccess);
  // The limit arrives as a 32-bit zero inside a block. A zero placed directly in lParam would look
  // like an event without data.
  ASSERT_NE(Events()[2].lParam, 0);
  EXPECT_EQ(*reinterpret_cast<const int32_t *>(Events()[2].lParam), 0);
}

TEST_F(SessionExportTest, WholeLoginThroughTheLoadedLibrary) {
  ASSERT_NE(Plugin(), nullptr);
  auto initialize = Export<TradeInitializeFn>("TradeInitialize");
  auto finalize = Export<TradeFinalizeFn>("TradeFinalize");
  auto getInvestor = Export<GetInvestorFn>("GetInvestor");
  auto traderFree = Export<TraderDllFreeFn>("TraderDllFree");
  auto queryOrder = Export<QueryOrderFn>("QueryOrder");

  ASSERT_EQ(initialize(window_, kTradeMessage, 0, account_.account.c_str(), account_.password.c_str(),
                       "..\\user\\Consign.ini"),
            kResultOk);
  platform::PumpUntilIdle();
  // The library posted to the host's window through the host's message layer.
  EXPECT_EQ(Attempts(), std::vector<int>{0});
  auto logins = EventsOf(tradegate::kEventLogin);
  ASSERT_EQ(logins.size(), 1u);
  // The report's name starts 32 bytes into the login block, so the pointer is moved on before the
  // comparison.
  EXPECT_STREQ(reinterpret_cast<const char *>(logins[0].lParam) + 32, ReportName(".txt").c_str());
  char acct[16] = {};
  // A caller may pass null for the values it does not want; here only the account is asked for.
  getInvestor(nullptr, acct, nullptr);
  EXPECT_EQ(std::string(acct), account_.account);
  // The core linked into this program has no session: the two are separate.
  EXPECT_EQ(tradegate::QueryOrder(1), kResultNoSession);
  EXPECT_EQ(queryOrder(1), kResultOk);

  // The block belongs to the pool of the loaded library, so it goes back through that library's
  // own function and not through the linked core's. The list is cleared right after, as its
  // pointer is no longer valid.
  EXPECT_EQ(traderFree(reinterpret_cast<void *>(logins[0].lParam)), 0);
  Events().clear();
  finalize();
  // Finalize must close the connections the library opened; the wait gives the peer time to
  // notice. After that the query that was accepted before is refused for want of a session.
  EXPECT_TRUE(peer_.WaitForConnections(0, 20000));
  EXPECT_EQ(queryOrder(1), kResultNoSession);
}

}  // namespace
