// The bank requests against the simulated back office, with time on the test clock: the
// banks of the account, transfers and the balance query polled by their serial number
// (in progress then success, failure, time-out, an answer that is final at once), and the
// transfer history of the last 30 days.
#include <cstdio>

#include "platform/Clock.h"
#include "tradegate/BankRequests.h"
#include "tradegate/TradeGateSession.h"
#include "tradegate/TradeRequestWorker.h"
#include "tradegate/tests/TradeGateTestSupport.h"

namespace {

using namespace tgtest;
using tradegate::kResultOk;

// Drives the bank requests and checks both the events that reach the host window and the request
// lines the broker received. With BankTest a test logs in to the simulated back office, sets the
// outcome of the next transfer, starts a request and steps the test clock until the event arrives.
// ScriptedBankTest skips the login: it fills the session by hand, puts canned replies in place of
// the broker library and calls the request code directly. The remaining tests cover the date
// arithmetic of the history query and the wording that counts as success.
class BankTest : public BrokerTest {
 protected:
  void SetUp() override {
    BrokerTest::SetUp();
    const SYSTEMTIME t = platform::MakeSystemTime(2011, 3, 7, 10);
    // The start lies 4096 ms below 2^32, so eight steps of 500 ms stay under the limit and the
    // ninth crosses it. Elapsed time computed without regard to the wrap would break the time-out
    // tests.
    platform::UseTestClock(0xFFFFF000ull, t);  // the tick count wraps during the polls
  }
  // The base tear-down runs first, so it still sees test time; the real clock comes back only
  // afterwards.
  void TearDown() override {
    BrokerTest::TearDown();
    platform::UseRealClock();
  }

  // Builds the part shared by requests that carry the trading password; a 6043 poll appends only
  // the serial number. Function 6041 carries the fund and bank passwords instead, so the tests
  // write that request out in full.
  std::string Head(const std::string &function) const {
    return "R|" + std::string(kStationCode) + "||" + function + "|||" + account_.account + "|" + account_.password +
           "|";
  }
  // Reads the fixture's copy of the account, so a test that edits the peer's account has to
  // refresh account_ before it relies on this.
  const sim::BrokerBank &Bank() const { return account_.banks.at(0); }

  // Lets test time pass in steps of 500 ms until the request of code has answered; returns
  // the test time that passed.
  uint64_t AwaitBankAnswer(uint16_t code) {
    // Each round pumps messages before it moves the clock, so the worker can react to the last
    // step. The limit of 60000 allows 120 steps, after which a missing answer fails the
    // expectation below instead of looping for ever.
    uint64_t passed = 0;
    while (EventsOf(code).empty() && passed < 60000) {
      platform::PumpUntil([&] { return !EventsOf(code).empty(); }, 20);
      if (!EventsOf(code).empty()) break;
      platform::AdvanceTestClock(500);
      passed += 500;
    }
    EXPECT_FALSE(EventsOf(code).empty());
    return passed;
  }
  // A bank request must end in exactly one event. If none came, an empty event is returned, so the
  // caller's checks can go on without indexing an empty vector.
  TradeEvent Answer(uint16_t code) {
    AwaitBankAnswer(code);
    auto events = EventsOf(code);
    EXPECT_EQ(events.size(), 1u);
    return events.empty() ? TradeEvent{} : events[0];
  }
  // Only for events whose block holds text, and only while that block has not been given back. An
  // event without a block gives an empty string.
  static std::string Text(const TradeEvent &e) {
    return e.lParam ? std::string(reinterpret_cast<const char *>(e.lParam)) : std::string();
  }
  // Both directions take the same arguments in the same order, so only the function differs. The
  // fund password comes before the bank password here and in the request line.
  int Transfer(bool toFuture, double amount) {
    auto call = toFuture ? tradegate::TransferBankToFuture : tradegate::TransferFutureToBank;
    return call(Bank().id.c_str(), Bank().account.c_str(), account_.fundPassword.c_str(), Bank().password.c_str(),
                amount);
  }
};

TEST_F(BankTest, TransferInProgressThenSuccessfulIsPolledBySerial) {
  LoginAndClear();
  // Two answers in progress and then the final one make the three 6043 requests counted below.
  peer_.SetTransferOutcome(2, true, "转账成功");
  ASSERT_EQ(Transfer(true, 100), kResultOk);
  const TradeEvent e = Answer(tradegate::kEventBankToFuture);
  EXPECT_EQ(e.status, tradegate::kStatusSuccess);
  EXPECT_EQ(Text(e), "银行资金转期货成功。");

  // The transfer request carries the fund and bank passwords, not the trading password.
  EXPECT_EQ(peer_.RequestsOf("6041"),
            std::vector<std::string>{"R|" + std::string(kStationCode) + "||6041|||" + account_.account + "|" +
                                     account_.fundPassword + "|" + Bank().password + "|100.00|01|" + Bank().id + "|" +
                                     Bank().account + "|"});
  const auto polls = peer_.RequestsOf("6043");
  ASSERT_EQ(polls.size(), 3u);
  // What follows the common head is the serial number with its closing bar. The back office
  // chooses the serial, so the test asks only that it is present and that all polls repeat it.
  const std::string serial = polls[0].substr(Head("6043").size());
  EXPECT_EQ(polls[0].rfind(Head("6043"), 0), 0u);
  EXPECT_FALSE(serial.empty());
  EXPECT_EQ(serial.back(), '|');
  for (const std::string &poll : polls) EXPECT_EQ(poll, polls[0]);
}

TEST_F(BankTest, FailedTransferReportsTheResultText) {
  LoginAndClear();
  peer_.SetTransferOutcome(1, false, "银行账户余额不足");
  ASSERT_EQ(Transfer(false, 50.5), kResultOk);
  const TradeEvent e = Answer(tradegate::kEventFutureToBank);
  EXPECT_EQ(e.status, tradegate::kStatusFailure);
  EXPECT_EQ(Text(e), "银行账户余额不足");
  // The amount goes out with two decimals, 50.5 as 50.50. The code after it gives the direction:
  // 02 towards the bank, 01 towards the futures account.
  EXPECT_NE(peer_.RequestsOf("6041").at(0).find("|50.50|02|"), std::string::npos);
}

TEST_F(BankTest, TransferStillInProgressAfterTwentySecondsTimesOutAsUnknown) {
  LoginAndClear();
  // A thousand answers in progress are far more than the request will poll for, so only its time
  // limit can end it.
  peer_.SetTransferOutcome(1000, true, "");
  ASSERT_EQ(Transfer(true, 100), kResultOk);
  const uint64_t passed = AwaitBankAnswer(tradegate::kEventBankToFuture);
  const TradeEvent e = EventsOf(tradegate::kEventBankToFuture).at(0);
  EXPECT_EQ(e.status, tradegate::kStatusFailure);
  // The outcome is unknown: the user is sent to the transfer history, not told it failed.
  EXPECT_NE(Text(e).find("结果未知"), std::string::npos) << Text(e);
  EXPECT_NE(Text(e).find("转账明细"), std::string::npos);
  // The upper bounds leave room for the 500 ms steps of the clock. Between 8 and 11 polls in some
  // 20 seconds means about one poll every two seconds.
  EXPECT_GE(passed, 20000u);
  EXPECT_LE(passed, 24000u);
  const size_t polls = peer_.RequestsOf("6043").size();
  EXPECT_GE(polls, 8u);
  EXPECT_LE(polls, 11u);
  // The worker is free again.
  FreeBlocks();
  // With 0 the query only tries for the worker. If the timed-out transfer still held it, a refusal
  // would arrive in place of the orders.
  EXPECT_EQ(tradegate::QueryOrder(0), kResultOk);
  EXPECT_TRUE(AwaitEnd(tradegate::kEventOrder));
  EXPECT_EQ(EventsOf(tradegate::kEventOrder).back().status, 0);
}

TEST_F(BankTest, BalanceQueryTimesOutWithItsOwnText) {
  LoginAndClear();
  peer_.SetTransferOutcome(1000, true, "");
  ASSERT_EQ(tradegate::QueryBankBalance(Bank().id.c_str(), Bank().account.c_str(), account_.fundPassword.c_str(),
                                        Bank().password.c_str()),
            kResultOk);
  const TradeEvent e = Answer(tradegate::kEventBankBalance);
  EXPECT_EQ(e.status, tradegate::kStatusFailure);
  // A balance query moves no money, so its time-out text does not speak of an unknown outcome as
  // the transfer's does.
  EXPECT_EQ(Text(e), "查询超时。请在交易时段执行银期转账操作。");
}

TEST_F(BankTest, FirstAnswerAlreadyFailedIsNotPolled) {
  LoginAndClear();
  // The last argument makes the answer to 6041 itself final, so a 6043 request would be one too
  // many.
  peer_.SetTransferOutcome(0, false, "银行密码错误", true);
  ASSERT_EQ(Transfer(true, 10), kResultOk);
  const TradeEvent e = Answer(tradegate::kEventBankToFuture);
  EXPECT_EQ(e.status, tradegate::kStatusFailure);
  EXPECT_EQ(Text(e), "银行密码错误");
  EXPECT_TRUE(peer_.RequestsOf("6043").empty());
}

TEST_F(BankTest, BalanceComesFromThePolledRow) {
  peer_.Edit([](sim::BrokerAccount &a) { a.banks.at(0).balance = 98765.43; });
  // The copy is taken again after the edit, so that the fixture and the peer agree on the account.
  account_ = peer_.Account();
  LoginAndClear();
  peer_.SetTransferOutcome(1, true, "");
  ASSERT_EQ(tradegate::QueryBankBalance(Bank().id.c_str(), Bank().account.c_str(), account_.fundPassword.c_str(),
                                        Bank().password.c_str()),
            kResultOk);
  const TradeEvent e = Answer(tradegate::kEventBankBalance);
  ASSERT_EQ(e.status, tradegate::kStatusSuccess) << Text(e);
  const auto *block = reinterpret_cast<const BankBalanceBlock *>(e.lParam);
  ASSERT_NE(block, nullptr);
  EXPECT_DOUBLE_EQ(block->balance, 98765.43);
  // The spare bytes reach the host with the rest of the block, so they must be zero and not
  // leftovers of an earlier use.
  for (char c : block->spare1) EXPECT_EQ(c, 0);
  // A balance query goes out under the same function as a transfer, told apart by the code 05 and
  // an amount of zero.
  EXPECT_NE(peer_.RequestsOf("6041").at(0).find("|0.00|05|" + Bank().id + "|"), std::string::npos);
  EXPECT_EQ(peer_.RequestsOf("6043").size(), 2u);
}

// The broker's answers scripted call by call in place of the library (the back office
// never answers a first request with a final success, which a bank may do).
class ScriptedBroker {
 public:
  // The script and the record of requests are static because the broker functions are installed as
  // plain addresses, with no object to carry state. They outlive a test, so SetUp of the fixture
  // clears both.
  static std::vector<std::string> &Replies() {
    static std::vector<std::string> replies;
    return replies;
  }
  static std::vector<std::string> &Requests() {
    static std::vector<std::string> requests;
    return requests;
  }
  // Records the request before looking for a reply, so a call beyond the script still shows in the
  // request list. Such a call gets -7 and leaves reply untouched; otherwise the front reply is
  // copied, cut to the reply size if need be, and removed.
  static int Send(const char *request, char *reply) {
    Requests().emplace_back(request);
    if (Replies().empty()) return -7;
    std::snprintf(reply, tradegate::kBrokerReplySize, "%s", Replies().front().c_str());
    Replies().erase(Replies().begin());
    return 0;
  }
  // Gives the same text for every error number; snprintf keeps it within size, terminator
  // included.
  static int ErrorText(int, char *text, int size) {
    std::snprintf(text, static_cast<size_t>(size), "%s", "无更多数据");
    return 0;
  }
};

// Fills by hand the session fields that the scripted requests use, with no login. The session is
// one object shared by the tests of this program, so TearDown must undo each of these settings or
// a later test would start with the scripted broker or this window.
class ScriptedBankTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    ASSERT_TRUE(tradegate::Pool().Create());
    window_ = CreateHostWindow();
    tradegate::TradeGateSession &s = tradegate::Session();
    tradegate::BrokerFunctions f;
    f.SendToServer = &ScriptedBroker::Send;
    f.GetErrorMessage = &ScriptedBroker::ErrorText;
    s.library.UseFunctions(f);
    s.mainWindow = window_;
    s.message = kTradeMessage;
    // The station code is put back from this copy in TearDown, whereas account and password are
    // simply zeroed.
    std::memcpy(savedStation_, s.stationCode, sizeof(savedStation_));
    std::strcpy(s.stationCode, "ST1");
    std::strcpy(s.account, "80012345");
    std::strcpy(s.password, "111111");
    ScriptedBroker::Replies().clear();
    ScriptedBroker::Requests().clear();
  }
  void TearDown() override {
    tradegate::TradeGateSession &s = tradegate::Session();
    s.library.Bind("");  // unbound again; the next login binds the library
    s.mainWindow = nullptr;
    s.message = 0;
    std::memcpy(s.stationCode, savedStation_, sizeof(savedStation_));
    std::memset(s.account, 0, sizeof(s.account));
    std::memset(s.password, 0, sizeof(s.password));
    // A set idle event means a free worker. This fixture leaves no session behind, so the event
    // must not stay set.
    ResetEvent(s.idleEvent);
    // Messages still waiting are delivered first, so that their blocks are in the list when it is
    // freed and the window still exists to receive them.
    platform::PumpUntilIdle();
    for (const TradeEvent &e : Events())
      if (e.lParam) tradegate::TraderDllFree(reinterpret_cast<void *>(e.lParam));
    Events().clear();
    DestroyWindow(window_);
    SandboxTest::TearDown();
  }
  TradeEvent Run(int32_t type) {
    tradegate::TradeRequestArea &r = tradegate::Session().request;
    // Clearing the area removes the texts of an earlier request before the new ones are copied in.
    std::memset(&r, 0, sizeof(r));
    // The slots are bank, bank account, fund password and bank password. The request line orders
    // them differently: both passwords first, then amount and code, then bank and account.
    std::strcpy(r.text[0], "001");
    std::strcpy(r.text[1], "6222020055717432");
    std::strcpy(r.text[2], "222222");
    std::strcpy(r.text[3], "333333");
    r.amount = 500;
    // The request runs inside this call, with no worker thread to wait for; pumping afterwards
    // delivers the event it posted. The block of the returned event stays valid until TearDown
    // frees it.
    tradegate::RunRequest(type);
    platform::PumpUntilIdle();
    EXPECT_EQ(Events().size(), 1u);
    return Events().empty() ? TradeEvent{} : Events()[0];
  }
  HWND window_ = nullptr;
  char savedStation_[13] = {};
};

TEST_F(ScriptedBankTest, FirstAnswerAlreadySuccessfulIsASuccess) {
  // A transfer whose first answer is final and successful is a success (it must not invite
  // the user to transfer again), and nothing is polled.
  ScriptedBroker::Replies() = {"A||6041|Y||SN0001|||||||处理成功|转账成功|"};
  const TradeEvent e = Run(tradegate::kRequestBankToFuture);
  EXPECT_EQ(e.code, tradegate::kEventBankToFuture);
  EXPECT_EQ(e.status, tradegate::kStatusSuccess);
  EXPECT_STREQ(reinterpret_cast<const char *>(e.lParam), "银行资金转期货成功。");
  // Comparing the whole list also proves that nothing was polled, since a 6043 request would be
  // recorded as a second entry even without a reply for it.
  EXPECT_EQ(ScriptedBroker::Requests(),
            std::vector<std::string>{"R|ST1||6041|||80012345|222222|333333|500.00|01|001|6222020055717432|"});
}

TEST_F(ScriptedBankTest, BalanceOfAFinalFirstAnswerIsReadFromItsRowAtOnce) {
  // The final first answer names the serial SN0002 but carries no balance, so the rows have to be
  // fetched. The 6043 reply announces two rows, and the first belongs to SN0001 with 111.11.
  // Taking the first row would therefore fail; matching the serial gives 4321.50.
  ScriptedBroker::Replies() = {
      "A||6041|Y||SN0002|||||||处理成功||",
      "A||6043|Y|2|",
      "0|1|2|SN0001||||||||111.11|处理成功||",
      "0|2|2|SN0002||||||||4321.50|处理成功||",
  };
  const TradeEvent e = Run(tradegate::kRequestBankBalance);
  EXPECT_EQ(e.code, tradegate::kEventBankBalance);
  ASSERT_EQ(e.status, tradegate::kStatusSuccess);
  EXPECT_DOUBLE_EQ(reinterpret_cast<const BankBalanceBlock *>(e.lParam)->balance, 4321.50);
  // One 6041, one 6043 and two row fetches with function 0. The fetches and the 6043 request carry
  // the trading password, the first request the fund and bank passwords.
  ASSERT_EQ(ScriptedBroker::Requests().size(), 4u);
  EXPECT_EQ(ScriptedBroker::Requests()[0], "R|ST1||6041|||80012345|222222|333333|0.00|05|001|6222020055717432|");
  EXPECT_EQ(ScriptedBroker::Requests()[1], "R|ST1||6043|||80012345|111111|SN0002|");
  EXPECT_EQ(ScriptedBroker::Requests()[2], "R|ST1||0|||80012345|111111|");
}

TEST_F(BankTest, BanksOfTheAccountWithoutTheSummaryRow) {
  LoginAndClear();
  ASSERT_EQ(tradegate::QueryBank(), kResultOk);
  ASSERT_TRUE(AwaitEnd(tradegate::kEventBank));
  auto events = EventsOf(tradegate::kEventBank);
  // Two bank rows and the closing event, which has no block.
  ASSERT_EQ(events.size(), 3u);
  const auto *first = reinterpret_cast<const CNorvTransferBankField *>(events[0].lParam);
  EXPECT_EQ(std::string(first->bankId), account_.banks[0].id);
  EXPECT_EQ(std::string(first->bankName), account_.banks[0].name);
  EXPECT_EQ(std::string(first->bankAccount), account_.banks[0].account);
  EXPECT_EQ(first->hostFlag, 0);
  EXPECT_EQ(events[2].lParam, 0);
}

TEST(TransferDatesTest, PreviousDayAcrossMonthsYearsAndLeapDays) {
  using tradegate::PackDate;
  using tradegate::PackedDateNumber;
  using tradegate::PreviousDay;
  struct Case {
    int y, m, d;
    int expected;
  };
  // 2000 divides by 400 and is a leap year, 1900 divides only by 100 and is not, so these two
  // cases catch a rule that looks at every fourth year alone.
  for (const Case &c : {Case{2011, 3, 1, 20110228}, Case{2012, 3, 1, 20120229}, Case{2000, 3, 1, 20000229},
                        Case{1900, 3, 1, 19000228}, Case{2011, 1, 1, 20101231}, Case{2011, 5, 1, 20110430},
                        Case{2011, 3, 5, 20110304}})
    EXPECT_EQ(PackedDateNumber(PreviousDay(PackDate(c.y, c.m, c.d))), c.expected) << c.expected;
  // The year starts at bit 20, the month at bit 16 and the day at bit 11. The four bits of the
  // month can hold 13, which is how the next check forms a month that does not exist.
  EXPECT_EQ(PackDate(2011, 3, 5), (2011u << 20) | (3u << 16) | (5u << 11));
  EXPECT_EQ(PreviousDay(PackDate(2011, 13, 5)), PackDate(2011, 13, 5));  // no such month: unchanged
  // Five days back from 5 March 2011 is 28 February, and 25 more give 3 February. In 2012 the
  // first five lead to 29 February, so the result is 4 February.
  EXPECT_EQ(tradegate::DaysBefore("20110305", 30), 20110203);
  EXPECT_EQ(tradegate::DaysBefore("20120305", 30), 20120204);
  EXPECT_EQ(tradegate::DaysBefore("20110110", 30), 20101211);
}

TEST_F(BankTest, TransferHistoryAsksForTheLastThirtyDays) {
  // The trading date differs from the test clock, which stands at 7 March, so the request below
  // shows that the thirty days are counted from the trading date.
  peer_.Edit([](sim::BrokerAccount &a) { a.tradingDate = "20110305"; });
  account_ = peer_.Account();
  LoginAndClear();
  ASSERT_EQ(tradegate::QueryBankTransferDetail(nullptr, nullptr), kResultOk);
  ASSERT_TRUE(AwaitEnd(tradegate::kEventTransferDetail, true));
  // The history uses the function that also polls a transfer: here the serial field is empty and a
  // first and last date follow.
  EXPECT_EQ(peer_.RequestsOf("6043"), std::vector<std::string>{Head("6043") + "|20110203|20110305|"});
  const TradeEvent e = EventsOf(tradegate::kEventTransferDetail).at(0);
  EXPECT_EQ(e.status, 0);
  // The event carries the name of the report file, not the rows themselves.
  EXPECT_EQ(Text(e), ReportName("Money.txt"));
}

}  // namespace

namespace {

// A bank's final status counts as success only when it says so without denying or
// undoing it; anything else is reported as a failure.
TEST(BankStatus, SuccessOnlyWhenTheStatusSaysSoWithoutNegationOrReversal) {
  struct Case {
    const char *status;
    bool success;
  };
  // Blanks around the status are ignored, and the word for success has to stand at the end. A
  // prefix that negates, reverses or limits it turns the status into a failure, and so does text
  // after it, as in "成功处理中".
  const Case cases[] = {
      {"处理成功", true},   {"成功", true},        {"转账成功", true},   {" 处理成功 ", true},
      {"不成功", false},    {"处理不成功", false}, {"未成功", false},    {"冲正成功", false},
      {"撤销成功", false},  {"退回成功", false},   {"部分成功", false},  {"处理失败", false},
      {"成功处理中", false}, {"处理中", false},    {"", false},          {"OK", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(tradegate::IsSuccessStatus(c.status), c.success);
  }
  // "成功" must be a whole character pair at the end, not the tail of other GBK bytes.
  std::string odd = "\x81";
  // 0x81 is a GBK lead byte, so it takes the first byte of the word as its partner and shifts the
  // pairs that follow by one byte.
  odd += "成功";
  EXPECT_FALSE(tradegate::IsSuccessStatus(odd));
}

// The back office answers a transfer with a final status that is not a success although it
// holds "成功": the transfer is reported as failed with the result text, and no money moved.
TEST_F(BankTest, NegatedOrReversedSuccessIsAFailedTransfer) {
  struct Case {
    const char *status;
    bool inFirstAnswer;
    bool toFuture;
  };
  const Case cases[] = {{"不成功", false, true},  {"冲正成功", false, false},
                        {"不成功", true, false},  {"冲正成功", true, true}};
  LoginAndClear();
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.status) + (c.inFirstAnswer ? " in the first answer" : " after polling"));
    // Each direction occurs twice in the table, and Answer expects a single event of its code, so
    // the events of the previous case have to go first.
    FreeBlocks();
    // Both amounts are read from the peer and not from account_, a copy in which a wrong booking
    // would not show.
    const double available = peer_.Account().funds.available;
    const double bank = peer_.Account().banks.at(0).balance;
    // Either the first answer is already final, or one poll finds the transfer in progress before
    // the final status arrives.
    peer_.SetTransferOutcome(c.inFirstAnswer ? 0 : 1, false, "银行已冲正", c.inFirstAnswer, c.status);
    ASSERT_EQ(Transfer(c.toFuture, 100), kResultOk);
    const uint16_t code = c.toFuture ? tradegate::kEventBankToFuture : tradegate::kEventFutureToBank;
    const TradeEvent e = Answer(code);
    EXPECT_EQ(e.status, tradegate::kStatusFailure);
    EXPECT_EQ(Text(e), "银行已冲正");
    EXPECT_DOUBLE_EQ(peer_.Account().funds.available, available);
    EXPECT_DOUBLE_EQ(peer_.Account().banks.at(0).balance, bank);
  }
}

}  // namespace
