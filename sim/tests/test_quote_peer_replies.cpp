// The quote-server peer's replies to the data requests, read by a raw blocking client:
// framing (type, parts, the head every part repeats), record sizes and counts, the
// resumption from what the terminal holds, paging of the news list, and the faults that
// apply to every reply. Loopback only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "sim/quote/GeneratedQuoteData.h"
#include "sim/quote/QuotePeer.h"
#include "sim/quote/QuoteReplies.h"
#include "sim/tests/QuoteTestClient.h"

using namespace sim::quote;
using namespace sim::quote::testing;

namespace {

// Midnight of that day, with no time bits set. It therefore serves as the value PackDate results
// are compared with, as the inclusive lower bound of bar requests and as the base for AtMinute.
constexpr PackedTime kToday = PackTime(2024, 5, 6);  // a Monday; the peer's default clock

// Fills the 14-byte request shared by ticks (mode 0) and by trade details and trends (mode 1).
// What value means depends on the request: ticks held, minutes held or a packed date. The zero
// initialisation matters because replies repeat these bytes and the tests compare them byte by
// byte.
std::vector<uint8_t> InstrumentBody(uint8_t mode, uint8_t market, const std::string &code, uint32_t value) {
  WireInstrumentRequest r{};
  r.mode = mode;
  r.market = market;
  CopyField(r.code, sizeof r.code, code);
  r.value = value;
  return Bytes(r);
}

// Serves both the weights and the whole base text request; their replies repeat its first 13
// bytes.
std::vector<uint8_t> ValueCodeBody(uint8_t market, const std::string &code, uint32_t value = 0) {
  WireValueCodeRequest r{};
  r.market = market;
  r.value = value;
  CopyField(r.code, sizeof r.code, code);
  return Bytes(r);
}

// The bounds from and to are packed times, and 0 leaves that end open: (kToday, 0) asks for
// everything from today on, (0, yesterday) for everything up to then.
std::vector<uint8_t> BarBody(uint8_t kind, uint8_t market, const std::string &code, uint32_t from, uint32_t to) {
  WireBarRequest r{};
  r.fileKind = kind;
  r.market = market;
  CopyField(r.code, sizeof r.code, code);
  r.from = from;
  r.to = to;
  return Bytes(r);
}

// Replies to this request repeat a 98-byte head, the key included. A start of 0xFFFFFFFF with
// length 0 asks for the whole section instead of a range.
std::vector<uint8_t> BaseTextBody(uint8_t market, const std::string &code, uint8_t section, uint32_t start,
                                  uint32_t length) {
  WireBaseTextRequest r{};
  r.market = market;
  CopyField(r.code, sizeof r.code, code);
  r.section = section;
  CopyField(r.key, sizeof r.key, code + ":1:1");
  r.start = start;
  r.length = length;
  return Bytes(r);
}

// The leading 0 asks for a list; the item text request carries 2 there. Direction 0 pages upward
// from id, direction 1 takes the items up to and including id. Kind 0 means all kinds.
std::vector<uint8_t> NewsListBody(uint8_t kind, uint32_t direction, uint32_t id) {
  WireNewsListRequest r{0, kind, direction, id};
  return Bytes(r);
}

// With byBlock set, count carries the block number and items stays empty; otherwise it is the
// number of entries in items. The caller keeps the two consistent and passes no more items than
// the request's fixed array holds.
std::vector<uint8_t> SortBody(uint8_t selector, bool byBlock, uint16_t count, const std::vector<WireStkMs> &items) {
  WireSortRequest r{};
  r.selector = selector;
  r.byBlock = byBlock ? 1 : 0;
  r.count = count;
  for (size_t i = 0; i < items.size(); ++i) r.items[i] = items[i];
  return Bytes(r);
}

// The data of a message: every part's body after the head it repeats, joined.
std::vector<uint8_t> Joined(const std::vector<Frame> &frames, size_t head) {
  std::vector<uint8_t> out;
  for (const Frame &f : frames) {
    // A part shorter than the head contributes nothing, because begin() + head would lie past its
    // end. Tests that care about such a part check its size themselves.
    if (f.body.size() >= head) out.insert(out.end(), f.body.begin() + static_cast<std::ptrdiff_t>(head), f.body.end());
  }
  return out;
}

// Each test gets its own peer and connection, so faults, reply options, clock changes and edited
// data never reach the next test. Expected values are mostly read from the peer's own generated
// data, which lets a test compare replies with their source instead of with copied constants.
class QuotePeerRepliesTest : public ::testing::Test {
 protected:
  // The peer has to be started before its port is asked for. A failed assertion here keeps the
  // test body from running without a connection.
  void SetUp() override {
    ASSERT_TRUE(peer.Start());
    ASSERT_TRUE(client.Connect(peer.Port(Role::Info)));
  }
  // Returns a reference into the peer's data, not a snapshot, so a value read after an edit or a
  // clock change reflects it.
  GeneratedQuoteData &data() { return *peer.Generated(); }
  // Declared before the client, so it is destroyed after it: the connection closes while the peer
  // still exists.
  QuotePeer peer;
  QuoteTestClient client;
};

// ---- Framing of every request kind ----

TEST_F(QuotePeerRepliesTest, EveryDataRequestGetsItsReplyTypeHeadAndRecords) {
  WireQuotesRequest quotes{};
  quotes.items[0] = {0, 0};
  quotes.items[1] = {0, 3};
  quotes.items[2] = {9, 0};  // no such market: no record
  quotes.items[3] = {3, 0};
  // Four instruments are asked for and three records expected: the unknown market is left out
  // rather than answered with a blank record.
  quotes.count = 4;
  WireAdviceRequest advice{};
  advice.market = 1;
  CopyField(advice.code, sizeof advice.code, "m2405");
  WireBaseIndexRequest index{};
  index.market = 0;
  CopyField(index.code, sizeof index.code, "cu2405");
  index.section = 1;
  WireExtraRequest extra{};
  extra.market = 2;
  CopyField(extra.code, sizeof extra.code, "SR2405");
  WireNntRequest nnt{};
  nnt.market = 0;
  CopyField(nnt.code, sizeof nnt.code, "al2405");
  nnt.value = 10;
  const uint32_t slow = 3;

  // One row describes a request and the shape of its reply. The head expected in every part is the
  // first head bytes of the request, unless ownHead is given, which then takes precedence.
  // firstExtra counts in part 0 only.
  struct Case {
    const char *what;
    uint8_t type;
    std::vector<uint8_t> body;
    uint8_t replyType;
    size_t head;        // bytes every part repeats from the request (or its own head)
    std::vector<uint8_t> ownHead;  // when the head is not the request's first bytes
    size_t firstExtra;  // further bytes in front of the first part's records
    size_t recordSize;
    long records;       // expected count, -1: at least one
  };
  const size_t trendPoints = 465 + 1;  // metals: 240 + 75 + 60 + 90 trading minutes, plus the opening point
  // Text replies use a record size of 1, so their records column counts bytes: the base text
  // section asks for length 100 and expects 100. Counts such as 120 day bars or 40 news items
  // depend on the generated data and page size and must change with them.
  const Case cases[] = {
      {"snapshot", kReqQuotes, Bytes(quotes), kRepQuotes, 0, {}, 0, 28, 3},
      {"ticks", kReqTicks, InstrumentBody(0, 0, "cu2405", 0), kRepTicks, 14, {}, 0, 20, -1},
      {"trade details", kReqTrades, InstrumentBody(1, 0, "cu2405", 0), kRepTrades, 14, {}, 16, 28, static_cast<long>(trendPoints)},
      {"latest deals", kReqNnt, Bytes(nnt), kRepNnt, 13, {}, 0, 20, 10},
      {"day bars", kReqBars, BarBody(8, 0, "cu2405", 0, 0), kRepBars, 14, {}, 0, 32, 120},
      {"news list", kReqNews, NewsListBody(0, 0, 0), kRepNews, 0, {0, 0}, 0, 90, 40},
      {"notes list", kReqNotes, {0, 2, 0, 0, 0, 0, 0, 0, 0, 0}, kRepNotes, 0, {0, 2}, 0, 108, 12},
      {"weights", kReqWeights, ValueCodeBody(3, "CI2405"), kRepWeights, 13, {}, 0, 36, 2},
      {"whole base text", kReqBaseText, ValueCodeBody(0, "au2405"), kRepBaseText, 13, {}, 0, 1, -1},
      {"trend of a day", kReqTrend, InstrumentBody(1, 0, "cu2405", kToday), kRepTrend, 14, {}, 0, 12,
       static_cast<long>(trendPoints)},
      {"advice", kReqAdvice, Bytes(advice), kRepAdvice, 9, {}, 0, 108, 3},
      {"base index", kReqBaseIndex, Bytes(index), kRepBaseIndex, 14, {}, 0, 256, 6},
      {"base text section", kReqBaseSection, BaseTextBody(0, "cu2405", 1, 0, 100), kRepBaseSection, 98, {}, 0, 1,
       100},
      {"sort by market block", kReqSort, SortBody(15, true, 0, {}), kRepSort, 0, {15}, 0, 11, 8},
      {"extra record", kReqStockExtra, Bytes(extra), kRepStockExtra, 9, {}, 0, 244, 1},
      {"system messages", kReqSysMessages, Bytes(uint32_t{0}), kRepSysMessages, 4, {}, 0, 1, -1},
      {"instant messages", kReqRtMessages, Bytes(slow), kRepRtMessages, 4, {}, 0, 1,
       static_cast<long>(data().slowNetworkMessage.size())},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Frame> frames = client.Ask(c.type, c.body);
    // Fatal, because a missing reply would leave the checks below with nothing to look at and hide
    // the cause.
    ASSERT_FALSE(frames.empty());
    const std::vector<uint8_t> head = c.ownHead.empty() ? std::vector<uint8_t>(c.body.begin(), c.body.begin() + c.head)
                                                        : c.ownHead;
    size_t records = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
      const Frame &f = frames[i];
      EXPECT_EQ(f.head.mark, kMarkData);
      EXPECT_EQ(f.head.type, c.replyType);
      EXPECT_EQ(f.head.totalParts, frames.size());
      EXPECT_EQ(f.head.partIndex, i);
      EXPECT_EQ(f.head.compressed, 0);
      EXPECT_LE(f.body.size(), kMaxBody);
      // Must stay fatal and come before the next lines: std::equal would read past a shorter body,
      // and the unsigned subtraction for the data size would wrap to a huge number.
      ASSERT_GE(f.body.size(), head.size() + (i == 0 ? c.firstExtra : 0));
      EXPECT_TRUE(std::equal(head.begin(), head.end(), f.body.begin()));
      // This local hides the fixture's data() for the rest of the loop body.
      const size_t data = f.body.size() - head.size() - (i == 0 ? c.firstExtra : 0);
      // Checked per part, not on the total: a record may not be split across two parts. A reader
      // can thus decode each part on its own.
      EXPECT_EQ(data % c.recordSize, 0u);
      records += data / c.recordSize;
    }
    if (c.records < 0) {
      EXPECT_GT(records, 0u);
    } else {
      EXPECT_EQ(records, static_cast<size_t>(c.records));
    }
  }
  // A request kind without a reply of its own (type 7) is logged and left unanswered.
  ASSERT_TRUE(client.Send(kReqMarket7, {0}));
  // Replies arrive in order on the one connection, so if type 7 had been answered, that reply
  // would be read here first and its type would not match.
  EXPECT_EQ(client.Ask(kReqVersion, Bytes(uint32_t{0}))[0].head.type, kRepVersion);
}

TEST_F(QuotePeerRepliesTest, SnapshotRecordsNameTheRequestedInstruments) {
  WireQuotesRequest q{};
  q.items[0] = {3, 0};
  q.items[1] = {0, 7};
  q.items[2] = {0, 8};  // past the name table
  q.count = 3;
  const std::vector<Frame> frames = client.Ask(kReqQuotes, Bytes(q));
  ASSERT_EQ(frames.size(), 1u);
  const auto records = RecordsOf<WireDayRecord>(frames[0].body, 0);
  ASSERT_EQ(records.size(), 2u);
  // The unary plus turns a packed field into a temporary value. The gtest macros take their
  // arguments by reference, which must not bind to a misaligned field; it also makes a uint8_t
  // print as a number.
  EXPECT_EQ(+records[0].market, 3);
  EXPECT_EQ(+records[1].market, 0);
  EXPECT_EQ(+records[1].index, 7);
  for (const WireDayRecord &r : records) {
    EXPECT_GT(+r.balance, 0u);
    EXPECT_LT(+r.longStop, +r.balance);
    EXPECT_GT(+r.longProfit, +r.balance);
    EXPECT_GT(+r.refVolume, 0.0f);
  }
}

// ---- Ticks and trade details ----

TEST_F(QuotePeerRepliesTest, TicksComeInThreePartsAndResumeFromTheCountHeld) {
  const std::vector<WireTick> all = data().Ticks(0, 0);
  // (kMaxBody - 14) / 20 is the number of whole 20-byte ticks that fit in a part after its head.
  // More than twice that many cannot fit in two parts, which is the precondition for the three
  // frames expected below.
  ASSERT_GT(all.size(), 2 * ((kMaxBody - 14) / 20)) << "a whole day of ticks needs three parts";
  std::vector<Frame> frames = client.Ask(kReqTicks, InstrumentBody(0, 0, "cu2405", 0));
  ASSERT_EQ(frames.size(), 3u);
  const auto ticks = RecordsOf<WireTick>(Joined(frames, 14), 0);
  ASSERT_EQ(ticks.size(), all.size());
  EXPECT_EQ(std::memcmp(ticks.data(), all.data(), all.size() * sizeof(WireTick)), 0);
  for (size_t i = 1; i < ticks.size(); ++i) {
    // Equal neighbours are allowed, as several deals can carry the same time. The volume is a
    // running total of the day, so it may not fall either.
    EXPECT_LE(+ticks[i - 1].time, +ticks[i].time);
    EXPECT_LE(+ticks[i - 1].volume, +ticks[i].volume);
  }
  EXPECT_EQ(PackDate(ticks.front().time), kToday);

  // Only what the terminal does not hold yet; nothing when it holds more than there is.
  frames = client.Ask(kReqTicks, InstrumentBody(0, 0, "cu2405", static_cast<uint32_t>(all.size() - 5)));
  ASSERT_EQ(frames.size(), 1u);
  const auto tail = RecordsOf<WireTick>(frames[0].body, 14);
  ASSERT_EQ(tail.size(), 5u);
  EXPECT_EQ(std::memcmp(tail.data(), &all[all.size() - 5], 5 * sizeof(WireTick)), 0);
  frames = client.Ask(kReqTicks, InstrumentBody(0, 0, "cu2405", static_cast<uint32_t>(all.size() + 9)));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].body.size(), 14u);
  // An unknown code is answered like an up-to-date one, with the bare 14-byte head and not with an
  // error message.
  frames = client.Ask(kReqTicks, InstrumentBody(0, 0, "xx9999", 0));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].body.size(), 14u);

  // Mid-session the day runs up to the market clock: SHFE's clock is UTC+11, 01:00 there
  // is minute 60 of its night session.
  peer.EditData([](GeneratedQuoteData &d) { d.SetServerTime(PackTime(2024, 5, 5, 14, 0)); });
  frames = client.Ask(kReqTicks, InstrumentBody(0, 0, "cu2405", 0));
  const auto morning = RecordsOf<WireTick>(Joined(frames, 14), 0);
  ASSERT_FALSE(morning.empty());
  EXPECT_LT(MinuteOfDay(morning.back().time), 60);
  // 14:00 on 5 May plus eleven hours is 01:00 on 6 May: ticks are dated by the market's clock, not
  // by the server's, whose date is still the day before.
  EXPECT_EQ(PackDate(morning.back().time), kToday);
}

TEST_F(QuotePeerRepliesTest, TradeDetailsStartWithTheHeadAndRepeatTheLastMinuteHeld) {
  WireTrdHead head;
  std::vector<WireMinute> minutes;
  ASSERT_TRUE(data().TradeDetails(1, 0, &head, &minutes));
  std::vector<Frame> frames = client.Ask(kReqTrades, InstrumentBody(1, 1, "m2405", 0));
  ASSERT_FALSE(frames.empty());
  WireTrdHead got;
  // Copied out because the record starts 14 bytes into the body, right after the repeated head,
  // where it need not be aligned.
  std::memcpy(&got, frames[0].body.data() + 14, sizeof got);
  EXPECT_EQ(+got.fallbackPrice, +head.fallbackPrice);
  EXPECT_GT(got.buyVolume + got.sellVolume, 0.0f);
  // With 100 minutes held the reply starts at index 99, not 100: the last minute held is sent
  // again. That gives minutes.size() - 99 records, and a client has to overwrite its last one
  // instead of appending.
  frames = client.Ask(kReqTrades, InstrumentBody(1, 1, "m2405", 100));
  ASSERT_EQ(frames.size(), 1u);
  const auto rest = RecordsOf<WireMinute>(frames[0].body, 14 + sizeof(WireTrdHead));
  ASSERT_EQ(rest.size(), minutes.size() - 99);
  EXPECT_EQ(std::memcmp(&rest[0], &minutes[99], sizeof(WireMinute)), 0);
  for (size_t i = 1; i < rest.size(); ++i) EXPECT_GE(+rest[i].volume, +rest[i - 1].volume);
}

// ---- Bars and trends ----

// The previous open interest of a contract's day record is where its day starts: the
// opening record of its trade details changes nothing against it, and no deal or minute
// changes the interest by more than the lots it trades (no negative open or close count).
TEST_F(QuotePeerRepliesTest, TheDayStartsFromThePreviousOpenInterestAndNoChangePassesItsLots) {
  // Counts the contracts really checked. The loop skips missing ones and those without open
  // interest, so without the final check the test could pass having compared nothing.
  int contracts = 0;
  for (int market = 0; market < data().MarketCount(); ++market) {
    for (int index = 0; index < 4; ++index) {
      SCOPED_TRACE(std::to_string(market) + "/" + std::to_string(index));
      WireDayRecord day{};
      WireTrdHead head{};
      std::vector<WireMinute> minutes;
      if (!data().DayRecord(market, index, &day) || !data().TradeDetails(market, index, &head, &minutes)) continue;
      if (head.fallbackThird == 0.0f || minutes.empty()) continue;  // no open interest
      ++contracts;
      EXPECT_EQ(+minutes.front().third, +day.refVolume);
      EXPECT_EQ(+minutes.front().volume, 0.0f);
      // Both fields are running totals, so each step compares differences with the record before.
      // If third goes from 1000 to 1006 while volume goes from 50 to 60, a change of 6 against 10
      // lots passes. The first record has volume 0 and so must equal refVolume.
      float interest = day.refVolume, volume = 0;
      for (const WireMinute &m : minutes) {
        ASSERT_LE(std::fabs(m.third - interest), m.volume - volume) << "a minute's change passes its lots";
        interest = m.third;
        volume = m.volume;
      }
      // The ticks cover the same day again from its start, so the running values go back to the
      // day's opening state.
      interest = day.refVolume;
      volume = 0;
      for (const WireTick &t : data().Ticks(market, index)) {
        ASSERT_LE(std::fabs(t.third - interest), t.volume - volume) << "a deal's change passes its lots";
        interest = t.third;
        volume = t.volume;
      }
    }
  }
  EXPECT_GT(contracts, 4);
}

TEST_F(QuotePeerRepliesTest, BarsOfEveryPeriodWithinTheAskedTimes) {
  struct Case {
    uint8_t fileKind;
    size_t barsToday;  // metals: sessions 0-240, 720-795, 810-870, 990-1080
  };
  // The kinds are one minute, five minutes, one hour and one day. Sessions are cut separately and
  // a short rest makes a bar of its own: for hours, 240 minutes give 4, 75 give 2, 60 give 1 and
  // 90 give 2. In five-minute bars the 75 minutes give 15.
  const Case cases[] = {{1, 465}, {4, 48 + 15 + 12 + 18}, {7, 4 + 2 + 1 + 2}, {8, 1}};
  const PackedTime yesterday = PackTime(2024, 5, 3, 23, 59);  // the Friday before
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fileKind));
    std::vector<Frame> frames = client.Ask(kReqBars, BarBody(c.fileKind, 0, "cu2405", 0, 0));
    auto bars = RecordsOf<WireBar>(Joined(frames, 14), 0);
    ASSERT_FALSE(bars.empty());
    EXPECT_LE(bars.size(), 1000u);
    // Strictly rising, so a bar sent twice, for instance at the seam between two parts, fails as
    // well.
    for (size_t i = 1; i < bars.size(); ++i) ASSERT_LT(+bars[i - 1].time, +bars[i].time);
    for (const WireBar &b : bars) {
      const uint32_t open = b.open, close = b.close, high = b.high, low = b.low;  // copies: packed
      ASSERT_LE(low, open);
      ASSERT_LE(low, close);
      ASSERT_GE(high, std::max(open, close));
      if (c.fileKind == 8) {
        // The low 11 bits hold the time of day, six for the minute and five for the hour. A day
        // bar is stamped with its date alone.
        ASSERT_EQ(b.time & 0x7FF, 0u);
      }
    }
    EXPECT_EQ(PackDate(bars.back().time), kToday);

    // From today on: today's bars; up to yesterday: none of today's; from tomorrow: none.
    frames = client.Ask(kReqBars, BarBody(c.fileKind, 0, "cu2405", kToday, 0));
    // The lower bound is inclusive: the day bar is stamped exactly kToday and still has to be
    // counted.
    EXPECT_EQ(RecordsOf<WireBar>(Joined(frames, 14), 0).size(), c.barsToday);
    frames = client.Ask(kReqBars, BarBody(c.fileKind, 0, "cu2405", 0, yesterday));
    bars = RecordsOf<WireBar>(Joined(frames, 14), 0);
    ASSERT_FALSE(bars.empty());
    EXPECT_LE(+bars.back().time, yesterday);
    const std::vector<uint8_t> tomorrow = BarBody(c.fileKind, 0, "cu2405", PackTime(2024, 5, 7), 0);
    frames = client.Ask(kReqBars, tomorrow);
    ASSERT_EQ(frames.size(), 1u);
    // Nothing in range is still a reply: one part holding only the head, the request's first 14
    // bytes.
    EXPECT_EQ(frames[0].body, std::vector<uint8_t>(tomorrow.begin(), tomorrow.begin() + 14));
  }
  // The newest maxBars of a long history, over several parts.
  ReplyOptions options;
  // 700 one-minute bars are more than today's 465, so the limit cuts into earlier days. At 32
  // bytes each they make 22400 bytes, hence the three parts expected.
  options.maxBars = 700;
  peer.SetReplyOptions(options);
  const std::vector<Frame> frames = client.Ask(kReqBars, BarBody(1, 0, "cu2405", 0, 0));
  EXPECT_EQ(frames.size(), 3u);
  const auto bars = RecordsOf<WireBar>(Joined(frames, 14), 0);
  ASSERT_EQ(bars.size(), 700u);
  // The limit drops the oldest bars and keeps the newest. Bars are stamped with the minute they
  // end at, so today's last is 1080, the end of the last session.
  EXPECT_EQ(+bars.back().time, AtMinute(kToday, 1080));
}

// During the session the bar files hold today's finished bars only: no day bar, and no
// bar whose period the market clock (02:07, inside the first session) has not passed.
TEST_F(QuotePeerRepliesTest, BarsOfTheDayInProgressAreTheFinishedOnes) {
  const int shift = data().markets[0].hourShift * 60;
  // SetServerTime takes the server's clock, so the market's offset is subtracted: minute 127 less
  // 660 is 15:07 on the day before.
  data().SetServerTime(AddMinutes(AtMinute(kToday, 127), -shift));
  struct Case {
    uint8_t fileKind;
    size_t barsToday;
    uint32_t lastEnd;  // minute of day the last bar of today ends at
  };
  // At minute 127 there are 127 finished one-minute bars. 127 / 5 gives 25 whole bars, the last
  // ending at 125, and 127 / 60 gives 2, ending at 120. The day bar is not finished, so none is
  // expected.
  const Case cases[] = {{1, 127, 127}, {4, 25, 125}, {7, 2, 120}, {8, 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fileKind));
    const auto bars = RecordsOf<WireBar>(Joined(client.Ask(kReqBars, BarBody(c.fileKind, 0, "cu2405", 0, 0)), 14), 0);
    ASSERT_FALSE(bars.empty());
    size_t today = 0;
    for (const WireBar &b : bars) today += PackDate(b.time) == kToday;
    EXPECT_EQ(today, c.barsToday);
    // Skipped for day bars, where the last bar belongs to an earlier day.
    if (c.barsToday > 0) EXPECT_EQ(+bars.back().time, AtMinute(kToday, c.lastEnd));
  }
}

TEST_F(QuotePeerRepliesTest, TrendOfOneDayInPartsWithAShortLastPartOnDemand) {
  const std::vector<WireTrend> all = data().TrendDay(0, 0, kToday);
  ASSERT_EQ(all.size(), 466u);
  ReplyFault parts;
  parts.requestType = kReqTrend;
  // Room for the head and 200 points per part: 466 points make parts of 200, 200 and 66, and the
  // extra short one below is the fourth.
  parts.partPayload = 14 + 12 * 200;
  parts.extraLastPart = 6;  // a last part too short to hold a point
  peer.AddFault(parts);
  // The request carries 10:00 in its time bits, yet all 466 points are expected: only the date
  // selects the trend.
  std::vector<Frame> frames = client.Ask(kReqTrend, InstrumentBody(1, 0, "cu2405", kToday | (10 << 6)));
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[3].body.size(), 14u + 6u);
  EXPECT_EQ(std::vector<uint8_t>(frames[3].body.begin(), frames[3].body.begin() + 14),
            std::vector<uint8_t>(frames[0].body.begin(), frames[0].body.begin() + 14));
  // The fourth part is left out, since its 6 bytes are no whole point and would only trail behind
  // the records.
  std::vector<uint8_t> joined = Joined({frames[0], frames[1], frames[2]}, 14);
  const auto points = RecordsOf<WireTrend>(joined, 0);
  ASSERT_EQ(points.size(), all.size());
  EXPECT_EQ(std::memcmp(points.data(), all.data(), all.size() * sizeof(WireTrend)), 0);
  EXPECT_EQ(+points[0].volume, 0.0f) << "the opening point";

  // A weekend day and a day still to come have no points.
  for (PackedTime day : {PackTime(2024, 5, 5), PackTime(2024, 5, 7)}) {
    frames = client.Ask(kReqTrend, InstrumentBody(1, 0, "cu2405", day));
    // A single part also shows that the fault added above applied to one reply only; otherwise the
    // short extra part would follow here too.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].body.size(), 14u);
  }
}

// ---- News and notes ----

TEST_F(QuotePeerRepliesTest, NewsListPagesEndWithAnErrorReplyOrNeverWhenEndless) {
  // All kinds, newer: 120 items in pages of 40, then the end.
  uint32_t next = 0;
  for (int page = 0; page < 3; ++page) {
    const std::vector<Frame> frames = client.Ask(kReqNews, NewsListBody(0, 0, next));
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].head.type, kRepNews);
    const auto items = RecordsOf<WireNewsRecord>(frames[0].body, 2);
    ASSERT_EQ(items.size(), 40u);
    EXPECT_EQ(+items.front().id, static_cast<uint32_t>(page * 40 + 1));
    // Asking from an id includes that id, so the next page starts one past the last one received:
    // 0, 41, 81 and finally 121, which is past the end.
    next = +items.back().id + 1;
  }
  std::vector<Frame> frames = client.Ask(kReqNews, NewsListBody(0, 0, next));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].head.type, kRepMessage);
  // Byte 2 of a message body is its level. Notices meant for the user are sent with 20 in these
  // tests, so the end of the list has to stay below that.
  EXPECT_LT(frames[0].body[2], 20) << "the end of the list is no notice for the user";

  // One kind; the older direction takes the items up to the id, newest page.
  frames = client.Ask(kReqNews, NewsListBody(2, 0, 0));
  auto items = RecordsOf<WireNewsRecord>(frames[0].body, 2);
  ASSERT_EQ(items.size(), 40u);
  for (const WireNewsRecord &r : items) EXPECT_EQ(+r.kind, 2);
  EXPECT_EQ(frames[0].body[1], 2);
  frames = client.Ask(kReqNews, NewsListBody(0, 1, 50));
  items = RecordsOf<WireNewsRecord>(frames[0].body, 2);
  ASSERT_EQ(items.size(), 40u);
  // Direction 1 with id 50 returns 11 to 50: the forty items nearest the id, still in ascending
  // order.
  EXPECT_EQ(+items.front().id, 11u);
  EXPECT_EQ(+items.back().id, 50u);
  EXPECT_EQ(client.Ask(kReqNews, NewsListBody(0, 1, 0))[0].head.type, kRepMessage);

  // Endless: empty pages, again and again.
  ReplyOptions endless;
  endless.newsEndless = true;
  peer.SetReplyOptions(endless);
  for (int i = 0; i < 3; ++i) {
    // The same request from id 121 was answered with a message before. Now it gets an empty page
    // of the list type, so a client that pages until the message arrives never stops.
    frames = client.Ask(kReqNews, NewsListBody(0, 0, next));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].head.type, kRepNews);
    EXPECT_EQ(frames[0].body, (std::vector<uint8_t>{0, 0}));
  }
}

TEST_F(QuotePeerRepliesTest, NewsTextFollowsTheItemAndNotesComeAsFiles) {
  // Item 7 sits at index 6, as ids start at 1. The text is long enough for several parts, and its
  // multi-byte ending shows whether the tail arrives whole.
  peer.EditData([](GeneratedQuoteData &d) { d.news[6].text = std::string(20000, 'x') + "末尾"; });
  const std::string text = data().news[6].text;
  WireNewsTextRequest ask{2, data().news[6].kind, 7};
  std::vector<Frame> frames = client.Ask(kReqNews, Bytes(ask));
  // The first part holds just the item's record; the text fills the other three. Each of the four
  // repeats the two-byte head.
  ASSERT_EQ(frames.size(), 4u);
  for (const Frame &f : frames) EXPECT_EQ(f.body[0], 2);
  const auto item = RecordsOf<WireNewsRecord>(frames[0].body, 2);
  ASSERT_EQ(item.size(), 1u);
  EXPECT_EQ(+item[0].id, 7u);
  EXPECT_EQ(FieldText(item[0].title, sizeof item[0].title), "新闻7");
  std::vector<uint8_t> rest = Joined({frames[1], frames[2], frames[3]}, 2);
  EXPECT_EQ(std::string(rest.begin(), rest.end()), text);
  ask.id = 9999;
  frames = client.Ask(kReqNews, Bytes(ask));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].head.type, kRepMessage);

  const std::vector<NoteEntry> notes = data().Notes(0);
  WireNoteRequest note{};
  // Mode 1 asks for one file by name, where mode 0 asks for the list.
  note.mode = 1;
  note.list = 0;
  // The whole fixed-size field is copied as the list delivered it, the way a client would pass a
  // listed name back.
  std::memcpy(note.fileName, notes[3].record.fileName, sizeof note.fileName);
  frames = client.Ask(kReqNotes, Bytes(note));
  ASSERT_EQ(frames[0].head.type, kRepNotes);
  EXPECT_EQ(frames[0].body[0], 1);
  rest = Joined(frames, 2);
  EXPECT_EQ(std::string(rest.begin(), rest.end()), notes[3].text);
  CopyField(note.fileName, sizeof note.fileName, "none.txt");
  EXPECT_EQ(client.Ask(kReqNotes, Bytes(note))[0].head.type, kRepMessage);
}

// ---- Base information and sort data ----

TEST_F(QuotePeerRepliesTest, BaseIndexRecordsPointIntoTheSectionText) {
  WireBaseIndexRequest ask{};
  ask.market = 0;
  CopyField(ask.code, sizeof ask.code, "al2405");
  ask.section = 1;
  std::vector<Frame> frames = client.Ask(kReqBaseIndex, Bytes(ask));
  const auto index = RecordsOf<WireBaseIndex>(frames[0].body, 14);
  ASSERT_EQ(index.size(), 6u);
  const std::string text = data().BaseText(0, 1, 1);
  const WireBaseIndex &r = index[2];
  // r refers into index, which holds its own copies, so it stays valid while frames is replaced by
  // this reply.
  frames = client.Ask(kReqBaseSection, BaseTextBody(0, "al2405", 1, static_cast<uint32_t>(r.start),
                                                    static_cast<uint32_t>(r.length)));
  std::vector<uint8_t> got = Joined(frames, 98);
  EXPECT_EQ(std::string(got.begin(), got.end()), text.substr(r.start, r.length));
  EXPECT_EQ(std::string(r.title), "交割规则");
  frames = client.Ask(kReqBaseSection, BaseTextBody(0, "al2405", 1, 0xFFFFFFFFu, 0));
  got = Joined(frames, 98);
  EXPECT_EQ(std::string(got.begin(), got.end()), text);

  // Section 3 is completed from the records held.
  ask.section = 3;
  // Two records are held, so the three that come back start with the third.
  ask.held = 2;
  frames = client.Ask(kReqBaseIndex, Bytes(ask));
  const auto newer = RecordsOf<WireBaseIndex>(frames[0].body, 14);
  ASSERT_EQ(newer.size(), 3u);
  EXPECT_EQ(std::string(newer[0].title), "快讯3");
}

TEST_F(QuotePeerRepliesTest, SortRepliesCarryOneRecordPerMemberInOrder) {
  // Category block 0 of market 0 (the blocks after the four market blocks).
  std::vector<Frame> frames = client.Ask(kReqSort, SortBody(16, true, 4, {}));  // field 13
  std::vector<uint8_t> bytes = Joined(frames, 1);
  ASSERT_EQ(bytes.size(), 4u * 11u);
  const uint16_t expected[] = {0, 1, 5, 6};  // cu and al of two months
  for (size_t i = 0; i < 4; ++i) {
    uint16_t index;
    // A record starts with one byte of market and two of index. At 11 bytes per record the index
    // falls on odd and even offsets alike, so it is copied out instead of being read through a
    // pointer.
    std::memcpy(&index, &bytes[i * 11 + 1], 2);
    EXPECT_EQ(bytes[i * 11], 0);
    EXPECT_EQ(index, expected[i]);
  }
  // A list with field 12 (high, low, reference) and field 14 (a leading benchmark record).
  const std::vector<WireStkMs> list = {{1, 2}, {0, 4}, {2, 1}};
  frames = client.Ask(kReqSort, SortBody(13, false, 3, list));
  bytes = Joined(frames, 1);
  // Three bytes naming the instrument plus three 4-byte floats make 15. The records follow the
  // order of the request, not that of the values.
  ASSERT_EQ(bytes.size(), 3u * 15u);
  for (size_t i = 0; i < 3; ++i) {
    float v[3];
    std::memcpy(v, &bytes[i * 15 + 3], sizeof v);
    EXPECT_EQ(bytes[i * 15], list[i].market);
    EXPECT_GE(v[0], v[1]);
    EXPECT_GT(v[2], 0.0f);
  }
  frames = client.Ask(kReqSort, SortBody(17, false, 3, list));
  // Three instruments give four records because of the leading benchmark, so a reader cannot match
  // records to the list by position alone.
  EXPECT_EQ(Joined(frames, 1).size(), 4u * 11u);
  frames = client.Ask(kReqSort, SortBody(27, false, 3, list));
  // A selector the peer does not serve gets a message instead of an empty sort reply.
  EXPECT_EQ(frames[0].head.type, kRepMessage);
}

// ---- Faults on data replies ----

TEST_F(QuotePeerRepliesTest, DataRepliesCanBeDroppedHeldRefusedOrMistypedAndNoticesCanCome) {
  const std::vector<uint8_t> ticks = InstrumentBody(0, 3, "CI2405", 0);
  const std::vector<uint8_t> weights = ValueCodeBody(3, "CI2405");

  ReplyFault drop;
  drop.requestType = kReqTicks;
  drop.action = ReplyFault::Action::Drop;
  // Each fault in this test is used up by one ticks request, so the next one added meets the next
  // request. The order of adding and asking therefore matters throughout.
  peer.AddFault(drop);
  ASSERT_TRUE(client.Send(kReqTicks, ticks));
  EXPECT_EQ(client.Ask(kReqWeights, weights)[0].head.type, kRepWeights) << "the dropped reply never comes";

  ReplyFault hold;
  hold.requestType = kReqTicks;
  hold.action = ReplyFault::Action::Hold;
  peer.AddFault(hold);
  ASSERT_TRUE(client.Send(kReqTicks, ticks));
  // Sending returns before the peer has handled the request. Without this wait the quiet check
  // could pass merely because nothing had happened yet, and ReleaseHeld could find nothing to
  // release.
  ASSERT_TRUE(peer.WaitFor([&] { return peer.HeldCount() == 1; }));
  EXPECT_TRUE(client.Quiet());
  peer.ReleaseHeld();
  EXPECT_EQ(client.ReadMessage()[0].head.type, kRepTicks);

  ReplyFault refuse;
  refuse.requestType = kReqTicks;
  refuse.action = ReplyFault::Action::Refuse;
  refuse.level = 20;
  refuse.text = "服务器忙。";
  peer.AddFault(refuse);
  std::vector<Frame> frames = client.Ask(kReqTicks, ticks);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].head.type, kRepMessage);
  EXPECT_EQ(MessageText(frames[0]), "服务器忙。");

  ReplyFault mistyped;
  mistyped.requestType = kReqTicks;
  mistyped.replyType = kRepBars;
  peer.AddFault(mistyped);
  frames = client.Ask(kReqTicks, ticks);
  EXPECT_EQ(frames[0].head.type, kRepBars);
  // Only the type in the frame head is changed; the body is still the ticks reply with the request
  // repeated in front.
  EXPECT_EQ(std::vector<uint8_t>(frames[0].body.begin(), frames[0].body.begin() + 14), ticks);

  ReplyFault packed;
  packed.requestType = kReqTicks;
  packed.compress = true;
  peer.AddFault(packed);
  frames = client.Ask(kReqTicks, ticks);
  ASSERT_FALSE(frames.empty());
  EXPECT_NE(frames[0].head.compressed, 0);
  // The repeated head is packed together with the data, so the body has to be unpacked before it
  // can be compared with the request.
  const std::vector<uint8_t> plain = PlainBody(frames[0]);
  EXPECT_EQ(std::vector<uint8_t>(plain.begin(), plain.begin() + 14), ticks);

  // A notice nobody asked for.
  EXPECT_EQ(peer.SendServerNotice(20, "行情服务器将于22:00维护。"), 1);
  Frame notice;
  ASSERT_TRUE(client.Read(&notice));
  EXPECT_EQ(notice.head.type, kRepMessage);
  EXPECT_EQ(notice.body[2], 20);
  EXPECT_EQ(MessageText(notice), "行情服务器将于22:00维护。");
}

}  // namespace
