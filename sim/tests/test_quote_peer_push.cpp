// The quote-server peer's push server, read by a raw blocking client: the 14-byte login
// and the 774-byte subscriptions are recorded per connection, heartbeats get no answer,
// and quotes, clock records, advice, news flashes and the instant-message hint arrive
// plain, LZW or zlib; slow-network frames, forced logouts and dropped connections.
// Loopback only.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sim/quote/GeneratedQuoteData.h"
#include "sim/quote/QuotePeer.h"
#include "sim/tests/QuoteTestClient.h"

using namespace sim::quote;
using namespace sim::quote::testing;

namespace {

// Each test gets its own started peer, and clients are locals of the test body, so they are
// destroyed before the peer. An ASSERT that fails inside Login or Subscribe leaves only that
// helper; the test body then carries on.
class QuotePeerPushTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(peer.Start()); }

  // A push connection that has logged in; waits until the peer counts it.
  void Login(QuoteTestClient &c) {
    // The count is read before connecting, because the wait below looks for exactly one more.
    // Clients therefore have to log in one after another, with no connection ending meanwhile.
    const int before = peer.PushConnections();
    ASSERT_TRUE(c.Connect(peer.Port(Role::Push)));
    ASSERT_TRUE(c.Send(kPushLogin, Bytes(uint32_t{4})));
    ASSERT_TRUE(peer.WaitFor([&] { return peer.PushConnections() == before + 1; }));
  }
  void Subscribe(QuoteTestClient &c, const std::vector<WireStkMs> &items, uint16_t newCount, uint16_t flag = 0) {
    // Subscriptions() is a log that grows with each request, even when the same client replaces
    // its list, so the size tells when this request has been taken in.
    const size_t before = peer.Subscriptions().size();
    ASSERT_TRUE(c.Send(kPushSubscribe, SubscriptionBody(items, newCount, flag)));
    ASSERT_TRUE(peer.WaitFor([&] { return peer.Subscriptions().size() == before + 1; }));
  }
  // The 128-byte records of the next frame.
  std::vector<std::vector<uint8_t>> NextRecords(QuoteTestClient &c, Frame *frame = nullptr) {
    Frame f;
    // EXPECT is used here because ASSERT cannot appear in a function that returns a value. After a
    // failed read the code goes on with whatever the frame holds.
    EXPECT_TRUE(c.Read(&f));
    if (frame) *frame = f;
    EXPECT_EQ(f.head.type, kPushRecords);
    const std::vector<uint8_t> plain = PlainBody(f);
    EXPECT_EQ(plain.size() % kPushRecordSize, 0u);
    std::vector<std::vector<uint8_t>> out;
    // A tail shorter than one record is left out; the size check above has already reported it.
    for (size_t at = 0; at + kPushRecordSize <= plain.size(); at += kPushRecordSize) {
      out.emplace_back(plain.begin() + static_cast<std::ptrdiff_t>(at),
                       plain.begin() + static_cast<std::ptrdiff_t>(at + kPushRecordSize));
    }
    return out;
  }
  template <typename T>
  static T As(const std::vector<uint8_t> &record) {
    // Copying into a local avoids reading the byte vector through a misaligned pointer. T must be
    // trivially copyable and no larger than the record, as the size is not checked here.
    T r;
    std::memcpy(&r, record.data(), sizeof r);
    return r;
  }

  QuotePeer peer;
};

// Market and index pairs. Their order matters, since the tests match records to these entries by
// position.
const std::vector<WireStkMs> kThree = {{0, 0}, {1, 2}, {3, 0}};

TEST_F(QuotePeerPushTest, LoginAndSubscriptionAreRecordedAndHeartbeatsGetNoAnswer) {
  QuoteTestClient c;
  Login(c);
  Subscribe(c, kThree, 2, 1);
  const std::vector<PushSubscription> subs = peer.Subscriptions();
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_EQ(subs[0].count, 3);
  EXPECT_EQ(subs[0].newCount, 2);
  EXPECT_EQ(subs[0].flag, 1);
  ASSERT_EQ(peer.Subscribed().size(), 3u);
  // The plus makes a temporary value, as gtest takes its arguments by reference, and it also
  // prints a one-byte field as a number instead of a character.
  EXPECT_EQ(+peer.Subscribed()[1].market, 1);
  EXPECT_EQ(+peer.Subscribed()[1].index, 2);
  const std::vector<LoggedFrame> log = peer.Frames();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].head.type, kPushLogin);
  EXPECT_EQ(log[0].body, Bytes(uint32_t{4}));
  EXPECT_EQ(log[1].head.type, kPushSubscribe);
  EXPECT_TRUE(log[1].headOk && log[1].lengthOk);
  EXPECT_EQ(subs[0].seq, log[1].seq);

  // The leading new instruments get their current quotes at once.
  const auto records = NextRecords(c);
  // Three instruments were sent with a new count of 2, so only {0, 0} and {1, 2} come back.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(+As<WirePushQuote>(records[0]).market, 0);
  EXPECT_EQ(+As<WirePushQuote>(records[1]).index, 2);

  ASSERT_TRUE(c.Send(kPushHeartbeat, {}));
  // Login, subscription and heartbeat make three frames. Waiting for the third means the silence
  // is measured after the heartbeat has reached the peer.
  ASSERT_TRUE(peer.WaitForFrames(3));
  EXPECT_TRUE(c.Quiet());

  // A new subscription replaces the old one; a list of more than 256 keeps 256 slots.
  std::vector<WireStkMs> many;
  // The indexes repeat after eight, which shows that duplicates take up slots of their own: 256
  // are kept, not 8.
  for (uint16_t i = 0; i < 300; ++i) many.push_back({0, static_cast<uint16_t>(i % 8)});
  peer.SetPushOnSubscribe(false);
  Subscribe(c, many, 0);
  EXPECT_EQ(peer.Subscriptions().back().count, 300);
  EXPECT_EQ(peer.Subscribed().size(), 256u);
}

TEST_F(QuotePeerPushTest, QuotesWalkWithinTheBandInEveryEncoding) {
  // Otherwise the quotes sent on subscribing would be read in place of the first tick's frame.
  peer.SetPushOnSubscribe(false);
  QuoteTestClient c;
  Login(c);
  Subscribe(c, kThree, 3);
  std::vector<WirePushQuote> previous;
  for (const WireStkMs &e : kThree) {
    WirePushQuote q;
    // The values before the first tick, so that even that tick has something to be compared with.
    ASSERT_TRUE(peer.Generated()->Quote(e.market, e.index, &q));
    previous.push_back(q);
  }
  const std::vector<WirePushQuote> first = previous;
  bool moved[3] = {false, false, false};
  // Each encoding comes up twice, so one connection also switches between them in the middle of
  // the stream.
  const PushEncoding encodings[] = {PushEncoding::Plain, PushEncoding::Lzw, PushEncoding::Zlib,
                                    PushEncoding::Zlib,  PushEncoding::Lzw, PushEncoding::Plain};
  for (PushEncoding encoding : encodings) {
    SCOPED_TRACE(PushEncodingName(encoding));
    for (int tick = 0; tick < 20; ++tick) {
      ASSERT_EQ(peer.PushQuotes(encoding), 3);
      Frame frame;
      const auto records = NextRecords(c, &frame);
      ASSERT_EQ(records.size(), 3u);
      EXPECT_EQ(frame.head.compressed != 0, encoding != PushEncoding::Plain);
      if (encoding == PushEncoding::Zlib) {
        EXPECT_NE(std::memcmp(frame.body.data(), "WMC15", 5), 0);
      }
      for (size_t i = 0; i < 3; ++i) {
        const WirePushQuote q = As<WirePushQuote>(records[i]);
        const WirePushQuote &p = previous[i];
        EXPECT_EQ(+q.market, +kThree[i].market);
        EXPECT_EQ(+q.index, +kThree[i].index);
        EXPECT_LT(+q.index, 10000);
        EXPECT_NE(q.code[0], 0);
        EXPECT_EQ(+q.reference, +p.reference);
        EXPECT_GE(+q.volume, +p.volume);
        // A last price of 0 is accepted, and the price checks are then skipped.
        if (q.last != 0) {
          // The band is measured from the reference price, which must not change between ticks, so
          // it cannot drift with the walk. A reference of 2000 allows 1900 to 2100.
          EXPECT_GE(+q.last, p.reference * 95 / 100);
          EXPECT_LE(+q.last, p.reference * 105 / 100);
          EXPECT_LE(+q.low, +q.last);
          EXPECT_GE(+q.high, +q.last);
          EXPECT_LT(+q.bids[0].price, +q.asks[0].price);
        }
        moved[i] = moved[i] || q.last != p.last;
        // This comes last, because the volume and movement checks above need the preceding tick's
        // values.
        previous[i] = q;
      }
    }
  }
  // Over 120 ticks every instrument dealt and its price moved.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_GT(+previous[i].volume, +first[i].volume);
    EXPECT_TRUE(moved[i]);
  }
}

// One instrument subscribed in every slot: the records compress so well that one frame
// could carry 128 of them, which decode to 16,384 bytes. A decoder that keeps the LZW
// format's capacity rule accepts no more than 16,379, so every compressed frame stays
// within that, and all records still arrive.
TEST_F(QuotePeerPushTest, CompressedFramesDecodeWithinTheDecodersCapacityRule) {
  peer.SetPushOnSubscribe(false);
  QuoteTestClient c;
  Login(c);
  Subscribe(c, std::vector<WireStkMs>(256, WireStkMs{0, 1}), 0);
  for (PushEncoding encoding : {PushEncoding::Lzw, PushEncoding::Zlib}) {
    SCOPED_TRACE(PushEncodingName(encoding));
    ASSERT_EQ(peer.PushQuotes(encoding), 256);
    size_t records = 0;
    int frames = 0;
    while (records < 256) {
      Frame frame;
      ASSERT_TRUE(c.Read(&frame));
      ASSERT_TRUE(frame.head.compressed);
      const std::vector<uint8_t> plain = PlainBody(frame);
      // 127 records are 16,256 bytes and fit; a 128th would make 16,384, which is over the limit.
      EXPECT_LE(plain.size(), kMaxPlainBody - 5);
      ASSERT_EQ(plain.size() % kPushRecordSize, 0u);
      records += plain.size() / kPushRecordSize;
      ++frames;
    }
    EXPECT_EQ(records, 256u);
    EXPECT_EQ(frames, 3);  // 127 + 127 + 2
  }
  EXPECT_TRUE(c.Quiet());
}

TEST_F(QuotePeerPushTest, ClockNewsAdviceAndMessageRecords) {
  QuoteTestClient c;
  Login(c);
  // The clock across midnight, with a gap.
  for (uint16_t minute : {uint16_t{1435}, uint16_t{5}, uint16_t{70}}) {
    ASSERT_EQ(peer.PushClock(minute, PushEncoding::Zlib), 1);
    const auto r = NextRecords(c);
    ASSERT_EQ(r.size(), 1u);
    // The clock is read through the quote layout on purpose. Minute 5 looks just like market 0,
    // index 5, so the empty code is what tells the two apart.
    const WirePushQuote asQuote = As<WirePushQuote>(r[0]);
    EXPECT_EQ(+asQuote.market, 0);
    EXPECT_EQ(+asQuote.index, minute);
    EXPECT_EQ(asQuote.code[0], 0) << "an empty code marks a clock record";
  }
  // A news flash whose title fills all 118 bytes has no terminator; market count 4 -> tag 5.
  const std::string title(118, 'T');
  ASSERT_EQ(peer.PushNewsFlash(3, 4711, NewsTime(PackTime(2024, 5, 6, 9, 30)), title, false, PushEncoding::Lzw), 1);
  auto r = NextRecords(c);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0][0], 5);
  EXPECT_EQ(r[0][1], 3);
  const WirePushNews news = As<WirePushNews>(r[0]);
  EXPECT_EQ(+news.id, 4711u);
  // The time of day sits above the low 20 bits and the date within them: 09:30 gives 930, and 6
  // May 2024 gives 240506, which is below 1,048,576 and so does not overlap.
  EXPECT_EQ(+news.time, (930u << 20) | 240506u);
  // The length is passed explicitly, since reading up to a terminator would run past the full
  // title.
  EXPECT_EQ(std::string(news.title, sizeof news.title), title);
  ASSERT_EQ(peer.PushNewsFlash(1, 4712, 0, "短讯", true), 1);
  r = NextRecords(c);
  EXPECT_EQ(std::string(As<WirePushNews>(r[0]).title), "短讯");

  // Zeroed first, so that the bytes after the text have known values for the memcmp below.
  WireAdvice advice{};
  advice.time = PackTime(2024, 5, 6, 10, 0);
  CopyField(advice.text, sizeof advice.text, "逢低做多");
  ASSERT_EQ(peer.PushAdvice(2, 1, advice), 1);
  r = NextRecords(c);
  const WirePushAdvice a = As<WirePushAdvice>(r[0]);
  EXPECT_EQ(+a.market, 2);
  // Index 1 plus 10000. Quote indexes stay below 10000, so the two ranges do not meet.
  EXPECT_EQ(+a.indexPlus, 10001);
  EXPECT_EQ(std::memcmp(r[0].data() + 6, &advice, sizeof advice), 0);

  ASSERT_EQ(peer.PushMessagesWaiting(), 1);
  r = NextRecords(c);
  EXPECT_EQ(r[0][0], 6);
  EXPECT_EQ(r[0], MessagesWaitingRecord(4));
}

TEST_F(QuotePeerPushTest, SlowNetworkForcedLogoutAndDroppedConnections) {
  QuoteTestClient c;
  Login(c);
  ASSERT_EQ(peer.PushSlowNetwork(), 1);
  Frame f;
  ASSERT_TRUE(c.Read(&f));
  // Type and empty body look like a record frame without records; the mark in the head is what
  // sets it apart.
  EXPECT_EQ(f.head.mark, kMarkSlow);
  EXPECT_EQ(f.head.type, kPushRecords);
  EXPECT_TRUE(f.body.empty());

  struct Case {
    size_t length;
  };
  for (const Case k : {Case{kLogoutSize}, Case{60}}) {
    ASSERT_EQ(peer.PushLogout("由于其他同名用户登录，您已被断开。", k.length), 1);
    ASSERT_TRUE(c.Read(&f));
    EXPECT_EQ(f.head.type, kPushLogout);
    ASSERT_EQ(f.body.size(), k.length);
    // The text starts at byte 20 and one byte is left for the terminator, so a body of 60 holds at
    // most 39 text bytes. Lengths under 21 would wrap the subtraction.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(f.body.data()) + 20),
              std::string("由于其他同名用户登录，您已被断开。").substr(0, k.length - 21));
  }
  ASSERT_EQ(peer.PushLogout("再见", kLogoutSize, true), 1);
  ASSERT_TRUE(c.Read(&f));
  EXPECT_TRUE(c.ClosedByPeer());
  // Login for the next client counts from the current number, so the closed connection has to be
  // gone first; otherwise its wait for one more would never be met.
  ASSERT_TRUE(peer.WaitFor([&] { return peer.PushConnections() == 0; }));

  QuoteTestClient d;
  Login(d);
  EXPECT_EQ(peer.DropPushConnections(), 1);
  EXPECT_TRUE(d.ClosedByPeer());
}

TEST_F(QuotePeerPushTest, EachConnectionGetsItsOwnInstruments) {
  peer.SetPushOnSubscribe(false);
  QuoteTestClient a, b;
  Login(a);
  Login(b);
  Subscribe(a, {{0, 1}, {0, 2}}, 2);
  Subscribe(b, {{0, 2}, {2, 0}, {3, 0}}, 3);
  // The checks below rely on the ids coming in login order: a first, then b.
  const std::vector<int> ids = peer.PushConnectionIds();
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(peer.Subscribed(ids[0]).size(), 2u);
  EXPECT_EQ(peer.Subscribed(ids[1]).size(), 3u);
  // Records are counted per connection, 2 + 3, although {0, 2} is subscribed by both.
  ASSERT_EQ(peer.PushQuotes(), 5);
  const auto ra = NextRecords(a);
  const auto rb = NextRecords(b);
  ASSERT_EQ(ra.size(), 2u);
  ASSERT_EQ(rb.size(), 3u);
  EXPECT_EQ(ra[1], rb[0]) << "one step per instrument, whoever subscribes it";
  EXPECT_EQ(+As<WirePushQuote>(rb[2]).market, 3);

  // A frame to one connection only.
  ASSERT_EQ(peer.PushClock(600, PushEncoding::Plain, ids[1]), 1);
  EXPECT_EQ(+As<WirePushClock>(NextRecords(b)[0]).minute, 600);
  EXPECT_TRUE(a.Quiet());
}

TEST_F(QuotePeerPushTest, BackgroundTickerPushesUntilStopped) {
  QuoteTestClient c;
  Login(c);
  peer.SetPushOnSubscribe(false);
  // Subscribing before the ticker starts, with the immediate quotes turned off, makes the ticker's
  // own frame the first one to arrive.
  Subscribe(c, kThree, 3);
  peer.StartPushTicker(10, PushEncoding::Zlib, true);
  // The first frame is the clock record of the system's minute, then quotes follow.
  auto r = NextRecords(c);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(As<WirePushQuote>(r[0]).code[0], 0);
  r = NextRecords(c);
  EXPECT_EQ(r.size(), 3u);
  peer.StopPushTicker();
  // A second stop must be harmless when the ticker is no longer running.
  peer.StopPushTicker();
}

}  // namespace
