// The push handling: order, cancel and trade returns put in sequence by ReturnOrderCheck,
// system and seat notices, connection states; every block copied before it is posted; and
// a property over random interleavings of many orders' returns: nothing is lost, nothing
// leaks, and with the accepted return first the main program's view never goes backwards.
#include <algorithm>
#include <map>
#include <random>

#include "sim/broker/BrokerPeer.h"
#include "tradegate/PushHandler.h"
#include "tradegate/TradeGateSession.h"
#include "tradegate/tests/TradeGateTestSupport.h"

namespace {

using tradegate::kEventOrderReturn;
using tradegate::kEventSeatState;
using tradegate::kEventSystemMessage;

const char *const kAccount = "80012345";

// Collects what the handler posts and logs, as the main program would see it. A posted
// block is read at once, then spoiled and given back, as a host that frees it right away.
class CaptureSink : public tradegate::PushSink {
 public:
  struct Post {
    uint16_t code;
    uint16_t status;
    bool hadBlock;
    intptr_t number;
    CNorvOrderField order;
    std::string text;
  };
  void PostBlock(uint16_t code, uint16_t status, void *block) override {
    Post p{code, status, block != nullptr, 0, {}, {}};
    if (block) {
      std::memcpy(&p.order, block, sizeof(p.order));
      p.text = static_cast<const char *>(block);
      std::memset(block, 0xEE, tradegate::kBlockSize);
      tradegate::Pool().Free(block);
    }
    posts.push_back(p);
  }
  void PostNumber(uint16_t code, uint16_t status, intptr_t number) override {
    posts.push_back({code, status, false, number, {}, {}});
  }
  void Log(std::string_view line) override { logs.emplace_back(line); }

  std::vector<Post> OrderPosts() const {
    std::vector<Post> out;
    for (const Post &p : posts)
      if (p.code == kEventOrderReturn) out.push_back(p);
    return out;
  }
  size_t LogsStartingWith(const std::string &prefix) const {
    return static_cast<size_t>(
        std::count_if(logs.begin(), logs.end(), [&](const std::string &l) { return l.rfind(prefix, 0) == 0; }));
  }

  std::vector<Post> posts;
  std::vector<std::string> logs;
};

sim::BrokerOrder Order(const std::string &ref, int volume, int traded, int remaining, char letter) {
  return sim::SampleOrder(ref, volume, traded, remaining, letter);
}

std::string Accepted(const std::string &ref, int volume) {
  return sim::BrokerPeer::OrderReturnText(kAccount, Order(ref, volume, 0, volume, 'a'), '2');
}
// A trade return: fill of `fill` leaving `remaining` (all traded when it is 0).
std::string Fill(const std::string &ref, int volume, int fill, int remaining, int tradeNo) {
  sim::BrokerOrder o = Order(ref, volume, volume - remaining, remaining, remaining == 0 ? 'c' : 'p');
  sim::BrokerTrade t;
  t.tradeNo = "T" + std::to_string(tradeNo);
  t.ref = ref;
  t.sysNo = o.sysNo;
  t.exchange = o.exchange;
  t.contract = o.contract;
  t.volume = fill;
  t.price = 61000;
  t.time = "09:31:00";
  return sim::BrokerPeer::TradeReturnText(kAccount, o, t);
}
std::string Cancelled(const std::string &ref, int volume, int traded, int remaining) {
  return sim::BrokerPeer::OrderReturnText(kAccount, Order(ref, volume, traded, remaining, 'd'), '4');
}

size_t LiveBlocks() { return tradegate::Pool().Capacity() - tradegate::Pool().FreeBlocks(); }

class PushTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tradegate::Pool().Create());
    live_ = LiveBlocks();
    tradegate::TradeGateSession &s = tradegate::Session();
    std::memcpy(s.tradingDate, "20110307", 9);
    std::memset(s.exchangeTable, 0, sizeof(s.exchangeTable));
    std::memcpy(s.exchangeTable[0].code, "SHFE", 5);
    std::memcpy(s.exchangeTable[0].firstSeat, "S01", 4);
    std::memcpy(s.exchangeTable[1].code, "DCE", 4);
    std::memcpy(s.exchangeTable[1].firstSeat, "S02", 4);
  }
  void TearDown() override {
    handler_.Check().ReleaseAll();
    EXPECT_EQ(LiveBlocks(), live_);
    tradegate::TradeGateSession &s = tradegate::Session();
    std::memset(s.tradingDate, 0, sizeof(s.tradingDate));
    std::memset(s.exchangeTable, 0, sizeof(s.exchangeTable));
  }

  void Push(const std::string &message) { handler_.HandleMessage(message); }
  std::vector<int> PostedRemaining() const {
    std::vector<int> out;
    for (const auto &p : sink_.OrderPosts()) out.push_back(p.order.remainingVolume);
    return out;
  }

  CaptureSink sink_;
  tradegate::PushHandler handler_{sink_};
  size_t live_ = 0;
};

TEST_F(PushTest, LateAcceptedReturnIsDropped) {
  Push(Accepted("X1", 5));
  Push(Accepted("X1", 5));
  ASSERT_EQ(sink_.OrderPosts().size(), 1u);
  const CNorvOrderField o = sink_.OrderPosts()[0].order;
  EXPECT_STREQ(o.orderRef, "X1");
  EXPECT_EQ(o.submitStatus, '3');
  EXPECT_EQ(o.orderStatus, '3');
  EXPECT_EQ(o.remainingVolume, 5);
  EXPECT_EQ(sink_.logs, std::vector<std::string>{"委托回报次序颠倒，丢弃"});
}

TEST_F(PushTest, EarlyTradeIsHeldAndReleasedAfterTheOneBeforeIt) {
  Push(Accepted("X1", 5));
  Push(Fill("X1", 5, 2, 1, 2));  // 1 + 2 = 3, below the noted 5: it waits
  EXPECT_EQ(handler_.Check().HeldReturns(), 1u);
  EXPECT_EQ(sink_.logs, std::vector<std::string>{"成交回报次序颠倒"});
  Push(Fill("X1", 5, 2, 3, 1));  // 3 + 2 = 5: in sequence, and releases the held one
  EXPECT_EQ(PostedRemaining(), (std::vector<int>{5, 3, 1}));
  EXPECT_EQ(handler_.Check().HeldReturns(), 0u);
  EXPECT_STREQ(sink_.OrderPosts()[2].order.tradeNo, "T2");
  ASSERT_EQ(sink_.logs.size(), 2u);
  EXPECT_EQ(sink_.logs[1], "重发回报：委托号-X1、委托数量-0、成交数量-2、剩余数量-1");
}

// With every place of the table taken, a return that would wait is forwarded at once:
// out of sequence, but never lost.
TEST_F(PushTest, AReturnThatWouldWaitIsForwardedWhenTheTableIsFull) {
  for (size_t i = 0; i < tradegate::ReturnOrderCheck::kEntries; ++i) Push(Accepted("F" + std::to_string(i), 5));
  ASSERT_TRUE(handler_.Check().IsFull());
  sink_.posts.clear();
  sink_.logs.clear();
  Push(Fill("F7", 5, 2, 1, 2));  // would wait for the fill before it
  EXPECT_EQ(handler_.Check().HeldReturns(), 0u);
  EXPECT_EQ(sink_.logs, std::vector<std::string>{"成交回报次序颠倒"});
  ASSERT_EQ(PostedRemaining(), std::vector<int>{1});
  EXPECT_TRUE(sink_.OrderPosts()[0].hadBlock);
  EXPECT_STREQ(sink_.OrderPosts()[0].order.tradeNo, "T2");
  // An early cancel of another order likewise.
  Push(Cancelled("F9", 5, 0, 3));
  EXPECT_EQ(handler_.Check().HeldReturns(), 0u);
  EXPECT_EQ(PostedRemaining(), (std::vector<int>{1, 3}));
}

TEST_F(PushTest, EarlyCancelIsHeldUntilTheTradeBeforeIt) {
  Push(Accepted("X1", 5));
  Push(Cancelled("X1", 5, 0, 3));
  EXPECT_EQ(sink_.logs, std::vector<std::string>{"撤单回报次序颠倒"});
  EXPECT_EQ(sink_.OrderPosts().size(), 1u);
  Push(Fill("X1", 5, 2, 3, 1));
  EXPECT_EQ(PostedRemaining(), (std::vector<int>{5, 3, 3}));
  EXPECT_EQ(sink_.OrderPosts()[2].order.orderStatus, '5');
  EXPECT_EQ(sink_.LogsStartingWith("重发回报："), 1u);
  // The same with the order's total traded volume in the cancel return: still released.
  Push(Accepted("X2", 5));
  Push(Cancelled("X2", 5, 2, 3));
  Push(Fill("X2", 5, 2, 3, 2));
  EXPECT_EQ(sink_.OrderPosts().back().order.orderStatus, '5');
  EXPECT_EQ(handler_.Check().HeldReturns(), 0u);
}

TEST_F(PushTest, AllTradedInSequenceRemovesTheOrderAndGivesBackWhatWasHeld) {
  Push(Accepted("X1", 5));
  Push(Fill("X1", 5, 1, 2, 9));  // out of any sequence: held
  ASSERT_EQ(handler_.Check().HeldReturns(), 1u);
  Push(Fill("X1", 5, 5, 0, 1));  // all traded in sequence
  EXPECT_EQ(handler_.Check().UsedEntries(), 0u);
  EXPECT_EQ(PostedRemaining(), (std::vector<int>{5, 0}));
  EXPECT_EQ(sink_.OrderPosts()[1].order.orderStatus, '0');
  EXPECT_EQ(sink_.logs.back(), "异常：移除了委托-X1、委托数量-0、成交数量-1、剩余数量-2");
}

TEST_F(PushTest, SeatNoticesAndNewTradingDay) {
  struct Case {
    std::string message;
    std::vector<intptr_t> posted;
    std::vector<std::string> logs;
  };
  const Case cases[] = {
      {sim::BrokerPeer::SeatNoticeText("S99", "开盘"), {}, {}},  // no exchange has that seat
      {sim::BrokerPeer::SeatNoticeText("s02", "暂停交易"), {1 << 16 | 2}, {"席位 s02 收盘。"}},
      {sim::BrokerPeer::SeatNoticeText("S01", "上午开盘"), {1}, {"席位 S01 开盘。"}},
      {sim::BrokerPeer::SeatNoticeText("S01", "收盘"), {2}, {"席位 S01 收盘。"}},
      {sim::BrokerPeer::SeatNoticeText("S01", "其他"), {}, {}},
      {sim::BrokerPeer::NewTradingDayText("20110307"), {}, {}},  // the session's own date
      {sim::BrokerPeer::NewTradingDayText("20110308"), {0}, {}},
  };
  for (const Case &c : cases) {
    sink_.posts.clear();
    sink_.logs.clear();
    Push(c.message);
    std::vector<intptr_t> posted;
    for (const auto &p : sink_.posts) {
      EXPECT_EQ(p.code, kEventSeatState);
      posted.push_back(p.number);
    }
    EXPECT_EQ(posted, c.posted) << c.message;
    EXPECT_EQ(sink_.logs, c.logs) << c.message;
  }
}

TEST_F(PushTest, SystemMessagesAndIgnoredPushes) {
  Push(sim::BrokerPeer::SystemMessageText(kAccount, "今日交割，请注意风险"));
  ASSERT_EQ(sink_.posts.size(), 1u);
  EXPECT_EQ(sink_.posts[0].code, kEventSystemMessage);
  EXPECT_EQ(sink_.posts[0].text, "今日交割，请注意风险");
  // A long message keeps up to 575 bytes, never half of a character.
  std::string longText = "a";
  while (longText.size() < 700) longText += "风险";
  Push(sim::BrokerPeer::SystemMessageText(kAccount, longText));
  ASSERT_EQ(sink_.posts.size(), 2u);
  EXPECT_EQ(sink_.posts[1].text, longText.substr(0, 575));
  sink_.posts.pop_back();
  // Other push functions, a function longer than five characters, and returns without
  // field 8 are ignored.
  for (const std::string &message :
       {std::string("P|||16003||||8001|X1|"), std::string("P|||160022||||8001|X1|"), std::string("P|||16002|||||X1|"),
        std::string(""), std::string("|||||||||||||")})
    Push(message);
  EXPECT_EQ(sink_.posts.size(), 1u);
}

TEST_F(PushTest, ConnectionStateChangesOnly) {
  struct Step {
    int state;
    std::vector<intptr_t> posted;
  };
  const Step steps[] = {{3, {}}, {5, {}}, {6, {-1}}, {6, {}}, {7, {}}, {4, {1}}, {9, {-2}}, {3, {1}}};
  for (const Step &s : steps) {
    sink_.posts.clear();
    handler_.HandleConnectionState(s.state);
    std::vector<intptr_t> posted;
    for (const auto &p : sink_.posts) posted.push_back(p.number);
    EXPECT_EQ(posted, s.posted) << s.state;
  }
  EXPECT_EQ(sink_.logs, (std::vector<std::string>{"网络故障，与服务器的连接已断开。", "连接服务器成功。",
                                                  "已被交易服务器断开。", "连接服务器成功。"}));
}

// One order's returns in their true sequence.
struct OrderStory {
  std::string ref;
  std::vector<std::string> messages;
  int finalRemaining;
  char finalStatus;
};

OrderStory MakeStory(std::mt19937 &rng, int index, int *tradeNo) {
  OrderStory story;
  story.ref = "R" + std::to_string(index);
  const int volume = 1 + static_cast<int>(rng() % 6);
  story.messages.push_back(Accepted(story.ref, volume));
  int remaining = volume;
  const bool cancels = rng() % 2 == 0;
  const int stopAt = cancels ? 1 + static_cast<int>(rng() % volume) : 0;  // remaining when cancelled
  while (remaining > stopAt) {
    int fill = 1 + static_cast<int>(rng() % (remaining - stopAt));
    remaining -= fill;
    story.messages.push_back(Fill(story.ref, volume, fill, remaining, ++*tradeNo));
  }
  if (cancels) story.messages.push_back(Cancelled(story.ref, volume, volume - remaining, remaining));
  story.finalRemaining = remaining;
  story.finalStatus = cancels ? '5' : '0';
  return story;
}

TEST_F(PushTest, RandomInterleavingsLoseNothingAndLeakNothing) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    const bool acceptedFirst = seed % 2 == 0;
    int tradeNo = 0;
    std::vector<OrderStory> stories;
    std::vector<std::pair<size_t, size_t>> sequence;  // (story, message)
    for (int i = 0; i < 6; ++i) {
      stories.push_back(MakeStory(rng, i, &tradeNo));
      for (size_t m = acceptedFirst ? 1 : 0; m < stories.back().messages.size(); ++m) sequence.push_back({i, m});
    }
    std::shuffle(sequence.begin(), sequence.end(), rng);
    if (acceptedFirst)
      for (size_t i = 0; i < stories.size(); ++i) sequence.insert(sequence.begin(), {i, 0});

    CaptureSink sink;
    {
      tradegate::PushHandler handler(sink);
      for (const auto &[s, m] : sequence) handler.HandleMessage(stories[s].messages[m]);
      handler.Check().ReleaseAll();
    }
    const auto posts = sink.OrderPosts();
    // Every return is posted, dropped as a late accepted one, or given back with its line.
    EXPECT_EQ(posts.size() + sink.LogsStartingWith("委托回报次序颠倒，丢弃") + sink.LogsStartingWith("异常：移除了委托"),
              sequence.size())
        << seed;
    // No trade reaches the main program twice.
    std::map<std::string, int> trades;
    for (const auto &p : posts)
      if (p.order.tradeNo[0]) {
        EXPECT_EQ(++trades[p.order.tradeNo], 1) << seed;
      }
    EXPECT_EQ(LiveBlocks(), live_) << seed;
    if (!acceptedFirst) continue;
    // With the accepted return first, every return arrives once and in sequence, and the
    // last of each order is its final state.
    EXPECT_EQ(posts.size(), sequence.size()) << seed;
    for (const OrderStory &story : stories) {
      std::vector<CNorvOrderField> mine;
      for (const auto &p : posts)
        if (story.ref == p.order.orderRef) mine.push_back(p.order);
      ASSERT_EQ(mine.size(), story.messages.size()) << seed;
      for (size_t i = 1; i < mine.size(); ++i)
        EXPECT_LE(mine[i].remainingVolume, mine[i - 1].remainingVolume) << seed << " " << story.ref;
      EXPECT_EQ(mine.back().remainingVolume, story.finalRemaining) << seed;
      EXPECT_EQ(mine.back().orderStatus, story.finalStatus) << seed << " " << story.ref;
    }
  }
}

}  // namespace
