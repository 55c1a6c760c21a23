// Order insert (synchronous, with its results), both cancel forms and the password changes
// against the simulated back office.
#include <cmath>
#include <cstring>

#include "tradegate/TradeGateSession.h"
#include "tradegate/WorkerRequests.h"
#include "tradegate/tests/TradeGateTestSupport.h"

namespace {

using namespace tgtest;
using tradegate::kResultBadArgument;
using tradegate::kResultOk;

class OrderTest : public BrokerTest {
 protected:
  std::string Head(const std::string &function, const std::string &password = std::string()) const {
    return "R|" + std::string(kStationCode) + "||" + function + "|||" + account_.account + "|" +
           (password.empty() ? account_.password : password) + "|";
  }
  void QueryContracts() {
    ASSERT_EQ(tradegate::QueryContract(), kResultOk);
    ASSERT_TRUE(AwaitEnd(tradegate::kEventContract));
    FreeBlocks();
  }
  // The order rows of the order query.
  std::vector<CNorvOrderField> QueryOrders() {
    FreeBlocks();
    EXPECT_EQ(tradegate::QueryOrder(1), kResultOk);
    EXPECT_TRUE(AwaitEnd(tradegate::kEventOrder));
    std::vector<CNorvOrderField> rows;
    for (const TradeEvent &e : EventsOf(tradegate::kEventOrder))
      if (e.lParam) rows.push_back(*reinterpret_cast<const CNorvOrderField *>(e.lParam));
    FreeBlocks();
    return rows;
  }
  int Insert(double price, char *ref, char *text, int openClose = 0) {
    return tradegate::OrderInsert("cu1105", "SHFE", price, 2, 1, openClose, 1, ref, text);
  }
};

TEST_F(OrderTest, OrderInsertAnswersSynchronously) {
  peer_.SetMatchMode(sim::MatchMode::Hold);
  LoginAndClear();

  // Before the contract query the exchange has no seats: both seat texts are empty.
  char ref[13] = {}, text[256] = "untouched";
  ASSERT_EQ(Insert(61000, ref, text), kResultOk);
  EXPECT_STRNE(ref, "");
  EXPECT_STREQ(text, "untouched");
  EXPECT_EQ(peer_.RequestsOf("6021").at(0), Head("6021") + "SHFE|cu1105|0|0|0|2|61000.00|||");
  // The accepted order was posted before OrderInsert returned.
  platform::PumpUntilIdle();
  auto returns = EventsOf(tradegate::kEventOrderReturn);
  ASSERT_FALSE(returns.empty());
  const auto *order = reinterpret_cast<const CNorvOrderField *>(returns[0].lParam);
  ASSERT_NE(order, nullptr);
  EXPECT_STREQ(order->orderRef, ref);
  EXPECT_STREQ(order->contract, "cu1105");
  EXPECT_EQ(order->direction, '0');
  EXPECT_EQ(order->priceType, '2');
  EXPECT_DOUBLE_EQ(order->price, 61000);
  EXPECT_EQ(order->volume, 2);
  FreeBlocks();

  // After it, the seats follow the price; a negative price is an order at any price (0),
  // and a positive price never becomes one.
  QueryContracts();
  const auto *shfe = account_.FindExchange("SHFE");
  struct Case {
    double price;
    int openClose;
    const char *sent;
  };
  for (const Case &c : {Case{-1.0, 0, "0|0|0|2|0.00|"}, Case{61000.456, 1, "0|1|0|2|61000.46|"},
                        Case{0.001, 2, "0|2|0|2|0.01|"}, Case{-0.0, 0, "0|0|0|2|0.00|"}}) {
    peer_.ClearRequestLog();
    Insert(c.price, ref, text, c.openClose);  // closing may be refused: the request is what counts
    EXPECT_EQ(peer_.RequestsOf("6021").at(0),
              Head("6021") + "SHFE|cu1105|" + c.sent + shfe->secondSeat + "|" + shfe->firstSeat + "|")
        << c.price;
  }
  // Prices that are no number, and open/close kinds that do not exist, are refused.
  peer_.ClearRequestLog();
  EXPECT_EQ(Insert(std::nan(""), ref, text), kResultBadArgument);
  EXPECT_EQ(Insert(INFINITY, ref, text), kResultBadArgument);
  EXPECT_EQ(Insert(61000, ref, text, 3), kResultBadArgument);
  EXPECT_TRUE(peer_.RequestLog().empty());
}

TEST_F(OrderTest, RefusalsReturnTheBrokersNumberAndText) {
  LoginAndClear();
  struct Case {
    std::function<void()> script;
    int result;
    const char *text;
  };
  const Case cases[] = {
      {[&] { peer_.RefuseNext("6021", 2004, "价格超出涨跌停板"); }, 2004, "价格超出涨跌停板"},
      {[&] { peer_.RefuseNext("6021", 0, "委托被拒绝"); }, -1, "委托被拒绝"},
      {[&] { peer_.FailNext("6021", -5, "发送请求失败"); }, -5, "发送请求失败"},
  };
  for (const Case &c : cases) {
    FreeBlocks();
    c.script();
    char ref[13] = "keep", text[256] = {};
    EXPECT_EQ(Insert(61000, ref, text), c.result);
    EXPECT_STREQ(text, c.text);
    EXPECT_STREQ(ref, "keep");
    platform::PumpUntilIdle();
    EXPECT_TRUE(EventsOf(tradegate::kEventOrderReturn).empty());
  }
  // Either out pointer may be null.
  peer_.RefuseNext("6021", 2004, "x");
  EXPECT_EQ(Insert(61000, nullptr, nullptr), 2004);
  EXPECT_EQ(Insert(61000, nullptr, nullptr), kResultOk);
}

class CancelFormTest : public OrderTest, public ::testing::WithParamInterface<int> {};

TEST_P(CancelFormTest, CancelRequestOfTheSessionsFormAndItsAnswer) {
  const int version = GetParam();
  peer_.Edit([&](sim::BrokerAccount &a) { a.cancelFormVersion = version; });
  peer_.SetMatchMode(sim::MatchMode::Hold);
  LoginAndClear();
  char ref[13] = {};
  ASSERT_EQ(Insert(61000, ref, nullptr), kResultOk);
  CNorvOrderField working{};
  for (const CNorvOrderField &o : QueryOrders())
    if (std::string(o.orderRef) == ref) working = o;
  ASSERT_STREQ(working.orderRef, ref);
  ASSERT_STRNE(working.systemOrderNo, "");

  peer_.ClearRequestLog();
  ASSERT_EQ(tradegate::OrderAction(&working, 0), kResultOk);
  // Two records of the cancelled order come back, in either order: the cancel's answer
  // and the broker's push. The insert's own records may still be arriving too.
  auto cancelled = [&] {
    std::vector<const CNorvOrderField *> out;
    for (const TradeEvent &e : EventsOf(tradegate::kEventOrderReturn)) {
      const auto *o = reinterpret_cast<const CNorvOrderField *>(e.lParam);
      if (e.status == 0 && o && std::string(o->statusText) != working.statusText) out.push_back(o);
    }
    return out;
  };
  ASSERT_TRUE(platform::PumpUntil([&] { return cancelled().size() >= 2; }, 20000));
  std::string expected = Head("6022") + "SHFE|cu1105|0|0|0|2|61000.00|" + ref + "|" +
                         std::to_string(working.remainingVolume) + "|" + working.systemOrderNo + "|" +
                         working.brokerText + "|";
  if (version >= 8) expected += std::to_string(working.brokerOrderNumber) + "|";
  EXPECT_EQ(peer_.RequestsOf("6022").at(0), expected);

  // Both are the order given, with the statuses and status text of the broker.
  for (const CNorvOrderField *answer : cancelled()) {
    EXPECT_STREQ(answer->orderRef, ref);
    EXPECT_EQ(answer->volume, working.volume);
    EXPECT_TRUE(answer->submitStatus == '1' || answer->orderStatus == '5') << answer->submitStatus << answer->orderStatus;
  }

  // A refused cancel: code 7 with the reference and the broker's text.
  FreeBlocks();
  peer_.RefuseNext("6022", 3004, "委托已成交或已撤销");
  ASSERT_EQ(tradegate::OrderAction(&working, 0), kResultOk);
  ASSERT_TRUE(AwaitEnd(tradegate::kEventCancelRefused, true));
  const TradeEvent refused = EventsOf(tradegate::kEventCancelRefused).at(0);
  EXPECT_EQ(refused.status, tradegate::kStatusFailure);
  const auto *block = reinterpret_cast<const CancelErrorBlock *>(refused.lParam);
  EXPECT_STREQ(block->orderRef, ref);
  EXPECT_STREQ(block->text, "委托已成交或已撤销");
  EXPECT_TRUE(EventsOf(tradegate::kEventOrderReturn).empty());

  // An order record whose texts could not travel as request fields is refused.
  CNorvOrderField bad = working;
  std::memcpy(bad.brokerText, "a|b", 4);
  EXPECT_EQ(tradegate::OrderAction(&bad, 0), kResultBadArgument);
  bad = working;
  std::memset(bad.orderRef, '7', sizeof(bad.orderRef));  // not terminated within its width
  EXPECT_EQ(tradegate::OrderAction(&bad, 0), kResultBadArgument);
}

INSTANTIATE_TEST_SUITE_P(Versions, CancelFormTest, ::testing::Values(7, 8));

TEST_F(OrderTest, PasswordKinds) {
  LoginAndClear();
  auto change = [&](int kind, const std::string &old, const std::string &fresh) {
    FreeBlocks();
    EXPECT_EQ(tradegate::ChangePassword(kind, old.c_str(), fresh.c_str()), kResultOk);
    EXPECT_TRUE(AwaitEnd(tradegate::kEventPasswordChanged, true));
    return EventsOf(tradegate::kEventPasswordChanged).at(0);
  };
  auto text = [](const TradeEvent &e) { return std::string(reinterpret_cast<const char *>(e.lParam)); };

  // Kinds other than 0 and 1, and a wrong current password, never reach the broker.
  for (int kind : {2, 7, -1}) {
    const TradeEvent e = change(kind, account_.password, "123456");
    EXPECT_EQ(e.status, tradegate::kStatusFailure) << kind;
    EXPECT_EQ(text(e), "需修改的密码的类型不正确。  ") << kind;
  }
  TradeEvent e = change(0, account_.password + "x", "123456");
  EXPECT_EQ(e.status, tradegate::kStatusFailure);
  EXPECT_EQ(text(e), "输入的“当前密码”不正确。  ");
  EXPECT_TRUE(peer_.RequestLog().empty());

  // A refusal leaves the session's password as it was.
  peer_.RefuseNext("6023", 1002, "密码不符合要求");
  e = change(0, account_.password, "1");
  EXPECT_EQ(e.status, tradegate::kStatusFailure);
  EXPECT_EQ(text(e), "密码不符合要求");

  // The fund password (kind 1).
  peer_.ClearRequestLog();
  e = change(1, account_.fundPassword, "777888");
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(e.lParam, 1);
  EXPECT_EQ(peer_.RequestsOf("6024").at(0), Head("6024", account_.fundPassword) + "777888|");

  // The trading password (kind 0): later requests and GetInvestor use the new one.
  e = change(0, account_.password, "246810");
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(e.lParam, 0);
  EXPECT_EQ(peer_.RequestsOf("6023").back(), Head("6023") + "246810|");
  char pw[41] = {};
  tradegate::GetInvestor(nullptr, nullptr, pw);
  EXPECT_STREQ(pw, "246810");
  peer_.ClearRequestLog();
  QueryOrders();
  EXPECT_EQ(peer_.RequestsOf("6019").at(0).find(Head("6019", "246810")), 0u);
  // A new trading password longer than the session keeps is refused at once.
  EXPECT_EQ(tradegate::ChangePassword(0, "246810", std::string(41, '9').c_str()), kResultBadArgument);
}

}  // namespace

namespace {

// An accepted order gives its order reference from the broker's answer, whether or not a
// block was free for the order record posted with it.
TEST(OrderInsertAnswer, TheOrderReferenceComesFromTheAnswerAlsoWithoutABlock) {
  const tradegate::BrokerReply reply("A||6021|Y|000123|||||||");
  for (bool withBlock : {true, false}) {
    SCOPED_TRACE(withBlock ? "a block was free" : "no block was free");
    tradegate::TradeRequestArea out;
    std::memset(&out, 0, sizeof out);
    out.result = -5;
    alignas(8) char block[576];
    std::memset(block, 0x7F, sizeof block);
    tradegate::TakeInsertAnswer(reply, withBlock ? block : nullptr, &out);
    EXPECT_EQ(out.result, 0);
    EXPECT_STREQ(out.orderRef, "000123");
    if (withBlock) EXPECT_STREQ(reinterpret_cast<const CNorvOrderField *>(block)->orderRef, "000123");
  }
}

}  // namespace
