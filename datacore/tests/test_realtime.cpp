// The real-time link: login and subscription bytes, the push records (quotes with their
// change masks, clock, advice, news flashes, the instant-message hint), the slow-network
// notices, the decompression learnt, the forced logout; against the peer's push server on
// loopback where bytes travel, and straight into DispatchReal where a record's effect is
// the point.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datacore/tests/RealTimeTestSupport.h"
#include "elib/EMem.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "sim/MarketFixtures.h"
#include "sim/quote/QuotePush.h"
#include "sim/quote/QuoteRecords.h"
#include "sim/quote/TestProxy.h"

namespace {

using sim::quote::PushEncoding;

std::vector<BYTE> ClockRecordBytes(int minute) {
  std::vector<BYTE> r(kPushRecordSize, 0);
  const WORD m = static_cast<WORD>(minute);
  std::memcpy(r.data() + 2, &m, 2);
  return r;
}

STKREAL BaseQuote() {
  STKREAL q;
  std::memset(&q, 0, sizeof q);
  q.reference = 5000;
  q.open = 5010;
  q.high = 5050;
  q.low = 4990;
  q.last = 5020;
  q.volume = 1000;
  q.amount = 30000;
  q.lastVolume = 4;
  for (int i = 0; i < 5; ++i) {
    q.bid[i] = {static_cast<DWORD>(5019 - i), 10.0f + i};
    q.ask[i] = {static_cast<DWORD>(5021 + i), 20.0f + i};
  }
  q.settlement = 5005;
  return q;
}

struct DebugLines {
  static std::vector<std::string> &Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static void Hook(const char *text) { Lines().push_back(text); }
  static bool Has(const std::string &text) {
    for (const auto &l : Lines())
      if (l == text) return true;
    return false;
  }
};

std::vector<int> &RtMessageCalls() {
  static std::vector<int> calls;
  return calls;
}
void RecordRtMessages(int value) { RtMessageCalls().push_back(value); }

class RealTimeLinkTest : public RealTimeTest {
 protected:
  void SetUp() override {
    RealTimeTest::SetUp();
    DebugLines::Lines().clear();
    RtMessageCalls().clear();
    SetDebugLogHook(&DebugLines::Hook);
    TRealDataClnt::SetRtMessageRequester(&RecordRtMessages);
  }
  void TearDown() override {
    SetDebugLogHook(nullptr);
    RealTimeTest::TearDown();
  }
  std::string Code(int market, int index) const { return MarketTest::Code(market, index); }
  // One quote record through DispatchReal; the mask the frame got.
  DWORD Push(TRealDataClnt &l, int market, int index, const STKREAL &q) {
    const size_t before = HubLog().size();
    std::vector<BYTE> r = sim::PushQuoteBytes(market, index, Code(market, index).c_str(), q);
    EXPECT_EQ(l.DispatchReal(PKG_RT_RECORDS, r.data(), static_cast<int>(r.size())), kPushRecordSize);
    EXPECT_EQ(HubLog().size(), before + 1);
    return HubLog().empty() ? 0xFFFFFFFFu : HubLog().back().mask;
  }
};

// ---- Bytes on the wire ----

TEST_F(RealTimeLinkTest, LoginSubscriptionAndHeartbeatBytes) {
  StartPeer();
  ASSERT_TRUE(Connect());
  EXPECT_TRUE(DebugLines::Has("已连接 (ConnectAndLogin)"));
  EXPECT_EQ(ConnectionState() & kConnectionRealTimeLink, kConnectionRealTimeLink);

  auto *list = new EArray<STKMS>(8);
  list->Add({0, 3});
  list->Add({1, 0x0102});
  list->Add({3, 7});
  ASSERT_EQ(link->Subscribe(list, 1, 1), 0);
  EXPECT_EQ(link->Subscription(), list);
  ASSERT_EQ(link->SendHeartbeat(), 1);
  ASSERT_TRUE(peer.WaitForFrames(3));

  const auto frames = peer.Frames();
  // The login: '@', type 202, one part, index 0, 4 bytes, bytes 8 and 9 zero; body u32 4.
  const auto &login = frames[0];
  EXPECT_EQ(login.head.mark, '@');
  EXPECT_EQ(login.head.type, 202);
  EXPECT_EQ(login.head.totalParts, 1);
  EXPECT_EQ(login.head.partIndex, 0);
  EXPECT_EQ(login.head.bodyLength, 4);
  EXPECT_EQ(login.head.compressed, 0);
  EXPECT_EQ(login.head.reserved, 0);
  EXPECT_EQ(login.body, (std::vector<uint8_t>{4, 0, 0, 0}));

  // The subscription: 256 slots of 3 bytes, count, new count, flag.
  const auto &sub = frames[1];
  EXPECT_EQ(sub.head.type, 100);
  EXPECT_EQ(sub.head.bodyLength, 774);
  std::vector<uint8_t> expected(774, 0);
  const uint8_t slots[] = {0, 3, 0, 1, 2, 1, 3, 7, 0};
  std::memcpy(expected.data(), slots, sizeof slots);
  expected[768] = 3;
  expected[770] = 1;
  expected[772] = 1;
  EXPECT_EQ(sub.body, expected);
  const auto subs = peer.Subscriptions();
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_EQ(subs[0].count, 3);
  EXPECT_EQ(subs[0].newCount, 1);

  // The heartbeat: an empty frame of type 1, never answered.
  EXPECT_EQ(frames[2].head.type, PKG_HEARTBEAT);
  EXPECT_EQ(frames[2].head.bodyLength, 0);

  // More than 256 elements are refused (the list is taken and dropped); the link stays.
  auto *big = new EArray<STKMS>(300);
  for (int i = 0; i < 257; ++i) big->Add({0, static_cast<WORD>(i)});
  EXPECT_EQ(link->Subscribe(big, 257, 1), -1);
  EXPECT_EQ(link->Subscription(), list);
  EXPECT_NE(link->m_hSocket, INVALID_SOCKET);
}

TEST_F(RealTimeLinkTest, ConnectFailsWithoutServer) {
  WritePrivateProfileString("Server", "dsAddr", "127.0.0.1", kProgramServerIni);
  WritePrivateProfileString("Server", "Port2", "1", kProgramServerIni);
  TRealDataClnt l;
  EXPECT_EQ(l.ConnectAndLogin(), 0);
  EXPECT_EQ(l.m_hSocket, INVALID_SOCKET);
  EXPECT_EQ(HubCount(WM_FRAME_CONNECTIONEVENT, 0), 0u);
}

// A trader behind a proxy or on the relay gets the push through the same path settings as
// the request link: each proxy kind tunnels to the push server, the relay is asked for its
// fixed target, and quotes arrive over the tunnel.
TEST_F(RealTimeLinkTest, ThePushArrivesThroughEachProxyKindAndThroughTheRelay) {
  sim::quote::PeerEndpoints endpoints;
  endpoints.balancer = endpoints.info = false;
  ASSERT_TRUE(peer.Start(endpoints));
  peer.EditData([](sim::quote::GeneratedQuoteData &d) { d.SetServerTime(PackTime(2024, 5, 7, 2, 0)); });
  const uint16_t pushPort = peer.Port(sim::quote::Role::Push);
  WritePrivateProfileString("Server", "dsAddr", "127.0.0.1", kProgramServerIni);
  WritePrivateProfileString("Server", "Port2", std::to_string(pushPort).c_str(), kProgramServerIni);
  WritePrivateProfileString("Server", "NetTimeoutMs", "2000", kProgramServerIni);
  WritePrivateProfileString("Server", "GC", "127.0.0.1", kProgramServerIni);
  WritePrivateProfileString("Server", "GCPort", std::to_string(peer.Port(sim::quote::Role::Relay)).c_str(),
                            kProgramServerIni);
  const std::string user = std::string(UserPath) + "SERVER.INI";
  auto setting = [&](const char *key, const std::string &value) {
    WritePrivateProfileString("ProxyServer", key, value.c_str(), user.c_str());
  };
  auto quoteArrives = [&] {
    const size_t before = HubCount(WM_FRAME_VIEWNOTIFY, kViewNotifyQuote);
    // The link of the case before has gone; the peer may see its end only now.
    EXPECT_TRUE(Until([&] { return peer.PushConnections() == 1; })) << peer.PushConnections();
    EXPECT_EQ(peer.PushQuote(0, 1), 1);
    return Until([&] { return HubCount(WM_FRAME_VIEWNOTIFY, kViewNotifyQuote) > before; });
  };

  struct Case {
    const char *name;
    sim::quote::ProxyKind kind;
    int useProxy;
  };
  const Case proxies[] = {{"socks5", sim::quote::ProxyKind::Socks5, 1},
                          {"socks4", sim::quote::ProxyKind::Socks4, 2},
                          {"http", sim::quote::ProxyKind::HttpConnect, 3}};
  for (const Case &c : proxies) {
    SCOPED_TRACE(c.name);
    sim::quote::ProxyBehaviour b;
    b.kind = c.kind;
    sim::quote::TestProxy proxy(b);
    ASSERT_TRUE(proxy.Start());
    setting("UseProxy", std::to_string(c.useProxy));
    setting("GreenWay", "0");
    setting("Address", "127.0.0.1");
    setting("Port", std::to_string(proxy.Port()));
    ASSERT_TRUE(Connect()) << (link ? link->MessageText() : "");
    ASSERT_TRUE(proxy.WaitForHandshakes(1));
    const auto handshakes = proxy.Handshakes();
    EXPECT_EQ(handshakes[0].targetHost, "127.0.0.1");
    EXPECT_EQ(handshakes[0].targetPort, pushPort);
    EXPECT_TRUE(quoteArrives());
    link.reset();
    proxy.Stop();
  }

  // The relay, reached straight: the handshake names its fixed target, not the push server.
  setting("UseProxy", "0");
  setting("GreenWay", "1");
  ASSERT_TRUE(Connect()) << (link ? link->MessageText() : "");
  const auto requests = peer.RelayRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], "CONNECT 127.0.0.1:80 HTTP/1.0\r\nUser-Agent: Norv/1.0\r\n\r\n");
  EXPECT_TRUE(quoteArrives());
  link.reset();

  // A relay that refuses leaves the link unconnected with the relay's text.
  sim::quote::RelayBehaviour refused;
  refused.answer = "HTTP/1.0 403 Forbidden\r\n\r\n";
  peer.SetRelayBehaviour(refused);
  TRealDataClnt l;
  EXPECT_EQ(l.ConnectAndLogin(), 0);
  EXPECT_STREQ(l.MessageText(), "认证失败，无法通过绿色通道中转。");
  EXPECT_EQ(l.m_hSocket, INVALID_SOCKET);
}

// ---- Quote records ----

TEST_F(RealTimeLinkTest, QuoteRecordsUpdateTheQuoteWithTheirMasks) {
  struct Case {
    const char *name;
    int market;  // 0: futures (kind 2), 2: day-only (kind 7)
    void (*change)(STKREAL &q);
    DWORD mask;
    bool categoryFlag;
    int kind = 0;  // when set, the market's kind for this case
  };
  const DWORD priceDeal = CHANGE_LAST | CHANGE_NEWDEAL | CHANGE_BUYERDEAL;
  auto lastAlone = [](STKREAL &q) { q.last = 5021; };
  const Case cases[] = {
      {"identical", 0, [](STKREAL &) {}, 0, false},
      {"reference", 0, [](STKREAL &q) { q.reference = 4999; }, CHANGE_REFERENCE, false},
      {"last price alone is no deal in kind 2", 0, [](STKREAL &q) { q.last = 5021; }, CHANGE_LAST, false},
      {"last price alone is a deal in kind 7", 2, [](STKREAL &q) { q.last = 5021; },
       CHANGE_LAST | CHANGE_NEWDEAL | CHANGE_BUYERDEAL, false},
      {"last price alone is a deal in kind 3", 0, lastAlone, priceDeal, false, 3},
      {"last price alone is a deal in kind 4", 0, lastAlone, priceDeal, false, 4},
      {"last price alone is a deal in kind 6 with the category flag", 0, lastAlone, priceDeal, true, 6},
      {"last price alone is no deal in kind 6 without the category flag", 0, lastAlone, CHANGE_LAST, false, 6},
      {"deal at the previous ask", 0,
       [](STKREAL &q) {
         q.last = 5021;
         q.volume = 1002;
         q.lastVolume = 2;
       },
       CHANGE_LAST | CHANGE_TOTALVOLUME | CHANGE_NEWDEAL | CHANGE_BUYERDEAL, false},
      {"deal at the previous bid", 0,
       [](STKREAL &q) {
         q.last = 5019;
         q.volume = 1003;
         q.lastVolume = 3;
       },
       CHANGE_LAST | CHANGE_LASTVOLUME | CHANGE_TOTALVOLUME | CHANGE_NEWDEAL | CHANGE_SELLERDEAL, false},
      {"deal between the prices", 0,
       [](STKREAL &q) {
         q.bid[0].price = 5018;
         q.volume = 1001.5f;
       },
       CHANGE_TOTALVOLUME | CHANGE_BID | CHANGE_NEWDEAL, false},
      {"volume under one unit is no change as an integer", 0, [](STKREAL &q) { q.volume = 1000.5f; },
       CHANGE_NEWDEAL, false},
      {"best levels", 0,
       [](STKREAL &q) {
         q.bid[0].price = 5018;
         q.ask[0].volume = 7;
         q.bid[0].volume = 11;
       },
       CHANGE_BID | CHANGE_BIDVOLUME | CHANGE_ASKVOLUME, false},
      {"depth", 0,
       [](STKREAL &q) {
         q.bid[2].price = 1;
         q.ask[4].price = 9999;
         q.bid[3].volume = 99;
         q.ask[1].volume = 99;
       },
       CHANGE_BIDDEPTH | CHANGE_ASKDEPTH | CHANGE_BIDDEPTHVOLUME | CHANGE_ASKDEPTHVOLUME, false},
      {"depth ignored with the category flag", 0,
       [](STKREAL &q) {
         q.bid[0].price = 5018;
         q.ask[2].price = 1;
       },
       0, true},
  };
  TRealDataClnt l;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    M(c.market)->info.categories[M(c.market)->GetCategory(1)].flag = c.categoryFlag ? 1 : 0;
    const auto kindBefore = M(c.market)->info.kind;
    if (c.kind != 0) M(c.market)->info.kind = static_cast<decltype(kindBefore)>(c.kind);
    STKREAL &q = Quote(c.market, 1);
    q = BaseQuote();
    q.SetTime(9, 9, 9);
    const STKHIST before = M(c.market)->histories[1];
    STKREAL pushed = BaseQuote();
    c.change(pushed);
    EXPECT_EQ(Push(l, c.market, 1, pushed), c.mask);
    EXPECT_EQ(std::memcmp(&q, &pushed, 32), 0);
    EXPECT_EQ(std::memcmp(q.bid, pushed.bid, 80), 0);
    const STKREAL base = BaseQuote();
    const bool same = std::memcmp(&pushed, &base, 32) == 0 && std::memcmp(pushed.bid, base.bid, 80) == 0;
    if (same) {
      EXPECT_EQ(q.time & 0xFFFFFF, static_cast<DWORD>(9 << 12 | 9 << 6 | 9));  // unchanged
    } else {
      // The market clock's hour and minute; no clock record yet, so second 0.
      EXPECT_EQ(q.Hour(), static_cast<int>(PackTimeHour(M(c.market)->clock)));
      EXPECT_EQ(q.Minute(), static_cast<int>(PackTimeMinute(M(c.market)->clock)));
      EXPECT_EQ(q.Second(), 0);
    }
    const STKHIST &after = M(c.market)->histories[1];
    if (c.mask & CHANGE_NEWDEAL) {
      EXPECT_EQ(after.last[0], 5020u);  // the quote as it stood before the deal
      EXPECT_EQ(after.bid[0], 5019u);
      EXPECT_EQ(after.ask[0], 5021u);
      EXPECT_EQ(after.last[1], before.last[0]);
    } else {
      EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0);
    }
    const _nrapp_pkg_ &entry = TRealDataClnt::ChangeRing()[(TRealDataClnt::ChangeRingIndex() + kChangeRingSize - 1) %
                                                           kChangeRingSize];
    EXPECT_EQ(entry.stk.market, c.market);
    EXPECT_EQ(entry.stk.index, 1);
    EXPECT_EQ(entry.zero0 | entry.zero1, 0);
    M(c.market)->info.kind = kindBefore;
  }
}

TEST_F(RealTimeLinkTest, UnknownInstrumentsAndMarketsAreSkipped) {
  TRealDataClnt l;
  STKREAL q = BaseQuote();
  std::vector<BYTE> body = sim::PushQuoteBytes(0, 1, "NOSUCH", q);
  std::vector<BYTE> other = sim::PushQuoteBytes(9, 1, Code(0, 1).c_str(), q);  // market 9 >= 4 markets
  body.insert(body.end(), other.begin(), other.end());
  body.resize(body.size() + 100, 0);  // a trailing partial record is not read
  EXPECT_EQ(l.DispatchReal(PKG_RT_RECORDS, body.data(), static_cast<int>(body.size())), static_cast<int>(body.size()));
  EXPECT_TRUE(HubLog().empty());
  // A record whose index does not match its code is found by the code.
  std::vector<BYTE> moved = sim::PushQuoteBytes(0, 5, Code(0, 2).c_str(), q);
  l.DispatchReal(PKG_RT_RECORDS, moved.data(), static_cast<int>(moved.size()));
  ASSERT_EQ(HubLog().size(), 1u);
  EXPECT_EQ(HubLog()[0].stk.index, 2);
  EXPECT_EQ(Quote(0, 2).last, q.last);
}

TEST_F(RealTimeLinkTest, SecondsCountFromTheLastClockRecord) {
  const SYSTEMTIME st = platform::MakeSystemTime(2024, 5, 7, 10);
  platform::UseTestClock(5000000, st);
  TRealDataClnt l;
  std::vector<BYTE> clock = ClockRecordBytes(121);
  l.DispatchReal(PKG_RT_RECORDS, clock.data(), kPushRecordSize);
  platform::AdvanceTestClock(75 * 1000);  // 1 minute 15 seconds later
  STKREAL q = BaseQuote();
  q.last = 5030;
  Push(l, 0, 3, q);
  // Market 0 runs 11 hours ahead: 02:01 UTC is 13:01; 75 s later one minute is added.
  EXPECT_EQ(Quote(0, 3).Hour(), 13);
  EXPECT_EQ(Quote(0, 3).Minute(), 2);
  EXPECT_EQ(Quote(0, 3).Second(), 15);
}

// ---- Clock ----

// The machine's clock (the test clock, at UTC+8) `leadMinutes` ahead of a UTC date-time;
// the tick count runs on.
void MachineClockAt(PACKTIME utc, int leadMinutes) {
  const PACKTIME local = sim::quote::AddMinutes(utc, leadMinutes + 480);
  platform::UseTestClock(GetTickCount64() + 1000,
                         platform::MakeSystemTime(PackTimeYear(local), PackTimeMonth(local), PackTimeDay(local),
                                                  PackTimeHour(local), PackTimeMinute(local)),
                         480);
}

int MinuteOfDay(PACKTIME t) { return static_cast<int>(PackTimeHour(t) * 60 + PackTimeMinute(t)); }

TEST_F(RealTimeLinkTest, ClockRecordsMoveTheClocksAndRollTheDate) {
  TRealDataClnt l;
  // A clock record of the server's time `utc`, taken while the machine's clock is on it.
  auto clock = [&](PACKTIME utc) {
    MachineClockAt(utc, 0);
    std::vector<BYTE> r = ClockRecordBytes(MinuteOfDay(utc));
    l.DispatchReal(PKG_RT_RECORDS, r.data(), kPushRecordSize);
  };
  SetProgramClock(PackTime(2024, 5, 7, 23, 50));
  clock(PackTime(2024, 5, 7, 23, 55));
  EXPECT_EQ(ProgramClock, PackTime(2024, 5, 7, 23, 55));
  EXPECT_EQ(M(0)->clock, PackTime(2024, 5, 8, 10, 55));  // +11 hours
  EXPECT_EQ(M(2)->clock, PackTime(2024, 5, 8, 7, 55));   // +8 hours
  EXPECT_EQ(M(0)->minuteOfDay, 10 * 60 + 55);
  clock(PackTime(2024, 5, 8, 0, 5));
  EXPECT_EQ(ProgramClock, PackTime(2024, 5, 8, 0, 5));
  EXPECT_EQ(M(2)->clock, PackTime(2024, 5, 8, 8, 5));
  ASSERT_EQ(HubCount(WM_FRAME_VIEWNOTIFY, kViewNotifyClock), 0u);  // posted, not yet delivered
  platform::PumpUntilIdle();
  EXPECT_EQ(HubCount(WM_FRAME_VIEWNOTIFY, kViewNotifyClock), 2u);
  // The same minute again posts nothing.
  clock(PackTime(2024, 5, 8, 0, 5));
  platform::PumpUntilIdle();
  EXPECT_EQ(HubCount(WM_FRAME_VIEWNOTIFY, kViewNotifyClock), 2u);
  // Across a gap: no record between 00:00 and 00:59 (the link was down), the date still rolls.
  clock(PackTime(2024, 5, 8, 23, 10));
  clock(PackTime(2024, 5, 8, 23, 59));
  clock(PackTime(2024, 5, 9, 1, 10));
  EXPECT_EQ(ProgramClock, PackTime(2024, 5, 9, 1, 10));
  clock(PackTime(2024, 5, 9, 13, 20));  // daytime: no roll
  EXPECT_EQ(ProgramClock, PackTime(2024, 5, 9, 13, 20));
  // A minute beyond the day is not a clock.
  std::vector<BYTE> beyond = ClockRecordBytes(1440);
  l.DispatchReal(PKG_RT_RECORDS, beyond.data(), kPushRecordSize);
  EXPECT_EQ(ProgramClock, PackTime(2024, 5, 9, 13, 20));
}

// Clock records as the server pushes them, with the machine's clock minutes away from the
// server's: the program starts (its clock from the machine's), the link connects, the
// server's minutes come, the link may drop and connect again. After each record the
// program clock is the server's time on the server's own date, and every market's clock
// follows: the date steps once at 00:00 UTC (08:00 Beijing), never twice, never late.
TEST_F(RealTimeLinkTest, PushedClockRecordsKeepTheServersDate) {
  StartPeer();
  struct Step {
    PACKTIME server;         // the server's UTC time, whose minute it pushes
    bool reconnect = false;  // the link drops and connects again just before it
  };
  struct Case {
    const char *name;
    int lead;  // minutes the machine's clock is ahead of the server's (negative: behind)
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"the server 3 minutes behind across 00:00 UTC",
       3,
       {{PackTime(2024, 5, 7, 23, 56)},
        {PackTime(2024, 5, 7, 23, 57)},
        {PackTime(2024, 5, 7, 23, 58)},
        {PackTime(2024, 5, 7, 23, 59)},
        {PackTime(2024, 5, 8, 0, 0)},
        {PackTime(2024, 5, 8, 0, 1)},
        {PackTime(2024, 5, 8, 0, 2)},
        {PackTime(2024, 5, 8, 0, 3)}}},
      {"a start at 08:01 Beijing on the machine, 07:58 on the server",
       3,
       {{PackTime(2024, 5, 7, 23, 58)}, {PackTime(2024, 5, 7, 23, 59)}, {PackTime(2024, 5, 8, 0, 0)},
        {PackTime(2024, 5, 8, 0, 1)}}},
      {"a reconnect at 08:02 Beijing on the machine, 07:58 on the server",
       4,
       {{PackTime(2024, 5, 7, 23, 50)},
        {PackTime(2024, 5, 7, 23, 51)},
        {PackTime(2024, 5, 7, 23, 58), true},
        {PackTime(2024, 5, 7, 23, 59)},
        {PackTime(2024, 5, 8, 0, 0)},
        {PackTime(2024, 5, 8, 0, 1)}}},
      {"the server 3 minutes ahead across 00:00 UTC",
       -3,
       {{PackTime(2024, 5, 7, 23, 58)}, {PackTime(2024, 5, 7, 23, 59)}, {PackTime(2024, 5, 8, 0, 0)},
        {PackTime(2024, 5, 8, 0, 1)}, {PackTime(2024, 5, 8, 0, 2)}, {PackTime(2024, 5, 8, 0, 3)}}},
      {"no records of 07:00 to 08:00 Beijing",
       2,
       {{PackTime(2024, 5, 7, 22, 58)}, {PackTime(2024, 5, 7, 22, 59)}, {PackTime(2024, 5, 8, 0, 0)},
        {PackTime(2024, 5, 8, 0, 1)}}},
      {"no records of 00:00 to 00:59 UTC",
       0,
       {{PackTime(2024, 5, 7, 23, 59)}, {PackTime(2024, 5, 8, 1, 0)}}},
      {"the server's clock stepped back at 23:01",
       0,
       {{PackTime(2024, 5, 7, 23, 1)}, {PackTime(2024, 5, 7, 23, 0)}}},
      {"stepped back twice in the evening",
       0,
       {{PackTime(2024, 5, 7, 23, 5)}, {PackTime(2024, 5, 7, 23, 1)}, {PackTime(2024, 5, 7, 23, 3)}}},
      {"the link down from 22:00 to 01:00",
       1,
       {{PackTime(2024, 5, 7, 22, 0)}, {PackTime(2024, 5, 8, 1, 0), true}, {PackTime(2024, 5, 8, 1, 1)}}},
      {"the link down for a day and more",
       5,
       {{PackTime(2024, 5, 7, 23, 58)}, {PackTime(2024, 5, 9, 1, 12), true}, {PackTime(2024, 5, 9, 1, 13)}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The program starts: its clock is the machine's.
    TRealDataClnt::ResetClockState();
    MachineClockAt(c.steps.front().server, c.lead);
    TUtilData::UpdateDate();
    ASSERT_TRUE(Connect());
    EXPECT_EQ(ProgramClock, sim::quote::AddMinutes(c.steps.front().server, c.lead));
    for (const Step &step : c.steps) {
      SCOPED_TRACE(MinuteOfDay(step.server));
      MachineClockAt(step.server, c.lead);
      if (step.reconnect) {
        link.reset();
        ASSERT_TRUE(Connect());
        // Until the server's next record the clock is the machine's, as at a start.
        EXPECT_EQ(ProgramClock, sim::quote::AddMinutes(step.server, c.lead));
      }
      // Every record here moves the clock, which tells the frame.
      const size_t notices = HubCount(WM_FRAME_VIEWNOTIFY, kViewNotifyClock);
      const std::vector<int> ids = peer.PushConnectionIds();
      ASSERT_FALSE(ids.empty());
      ASSERT_EQ(peer.PushClock(static_cast<uint16_t>(MinuteOfDay(step.server)), PushEncoding::Plain, ids.back()), 1);
      ASSERT_TRUE(Until([&] { return HubCount(WM_FRAME_VIEWNOTIFY, kViewNotifyClock) > notices; }));
      EXPECT_EQ(ProgramClock, step.server);
      EXPECT_EQ(M(0)->clock, ShiftPackTimeHours(step.server, 11));  // market 0 runs 11 hours ahead
      EXPECT_EQ(M(2)->clock, ShiftPackTimeHours(step.server, 8));   // market 2 on Beijing time
    }
    link.reset();
  }
}

TEST_F(RealTimeLinkTest, ReconnectTakesTheDateFromTheSystemClock) {
  const SYSTEMTIME local = platform::MakeSystemTime(2024, 5, 9, 9, 12);
  platform::UseTestClock(1000, local, 480);  // 01:12 UTC
  TRealDataClnt l;
  SetProgramClock(PackTime(2024, 5, 7, 23, 58));
  std::vector<BYTE> r = ClockRecordBytes(1438);
  l.DispatchReal(PKG_RT_RECORDS, r.data(), kPushRecordSize);
  TRealDataClnt::RetakeDateFromSystemClock();
  EXPECT_EQ(ProgramClock, PackTime(2024, 5, 9, 1, 12));
  EXPECT_EQ(M(0)->clock, PackTime(2024, 5, 9, 12, 12));
  r = ClockRecordBytes(73);  // no second roll
  l.DispatchReal(PKG_RT_RECORDS, r.data(), kPushRecordSize);
  EXPECT_EQ(ProgramClock, PackTime(2024, 5, 9, 1, 13));
}

// ---- Other records ----

int g_adviceCalls = 0;
std::string g_advicePath;
int RecordAdvice(const char *path, const BYTE *, int count) {
  ++g_adviceCalls;
  g_advicePath = path;
  return count;
}

TEST_F(RealTimeLinkTest, AdviceNewsFlashesAndMessageHints) {
  TRealDataClnt l;
  TRealDataClnt::SetAdviceMerger(&RecordAdvice);
  g_adviceCalls = 0;
  const int markets = TDataIO::marketCount;
  // Advice of market 1, instrument 2 (the market's code, index + 10,000), and of an
  // instrument past the table.
  std::vector<BYTE> body(3 * kPushRecordSize, 0);
  body[0] = 1;
  WORD idx = 10002;
  std::memcpy(body.data() + 2, &idx, 2);
  body[kPushRecordSize] = 1;
  idx = 10000 + 500;
  std::memcpy(body.data() + kPushRecordSize + 2, &idx, 2);
  // The hint that instant messages wait.
  body[2 * kPushRecordSize] = static_cast<BYTE>(markets + 2);
  l.DispatchReal(PKG_RT_RECORDS, body.data(), static_cast<int>(body.size()));
  EXPECT_EQ(g_adviceCalls, 1);
  EXPECT_NE(g_advicePath.find("advice\\" + Code(1, 2) + ".adv"), std::string::npos) << g_advicePath;
  EXPECT_EQ(RtMessageCalls(), std::vector<int>{-1});
  platform::PumpUntilIdle();
  ASSERT_EQ(HubCount(WM_FRAME_SERVERREPLY, kServerReplyAdvice), 1u);
  for (const auto &m : HubLog()) {
    if (m.message == WM_FRAME_SERVERREPLY) {
      EXPECT_EQ(static_cast<DWORD>(m.lParam) & 0xFFFF00FFu, 1u | (2u << 16));
    }
  }

  // A news flash whose 118-byte title fills its field: the item keeps 79 bytes, never half
  // a character.
  ASSERT_EQ(NewsIndex.Load() >= 0, true);
  std::string title = "AB";
  while (title.size() < 118) title += "新";  // an even start puts a character across bytes 78-79
  title.resize(118);
  std::vector<BYTE> flash = sim::quote::NewsFlashRecord(markets, 3, 777, (1035u << 20) | 240507u, title, false);
  ASSERT_EQ(flash.size(), static_cast<size_t>(kPushRecordSize));
  ASSERT_NE(flash[127], 0);  // unterminated
  HubLog().clear();
  l.DispatchReal(PKG_RT_RECORDS, flash.data(), kPushRecordSize);
  const NEWSITEM *item = TRealDataClnt::NewsFlashItem();
  EXPECT_EQ(item->kindRead, 6u);
  EXPECT_EQ(item->id, 777u);
  EXPECT_EQ(std::strlen(item->title), 78u);
  EXPECT_EQ(std::string(item->title), title.substr(0, 78));
  NEWSITEM stored{};
  EXPECT_TRUE(NewsIndex.GetById(777, &stored));
  ASSERT_EQ(HubCount(WM_FRAME_TICKERMESSAGE, 0), 1u);
  EXPECT_EQ(HubLog().back().lParam, reinterpret_cast<LPARAM>(item));
  // Without the information right of the kind no ticker message; during the news fill the
  // flash is dropped.
  DSINFO rights{};
  std::memset(rights.marketRights, 0xFF, sizeof rights.marketRights);
  ClientRights().Apply(rights);
  flash = sim::quote::NewsFlashRecord(markets, 3, 778, 0, "短", true);
  l.DispatchReal(PKG_RT_RECORDS, flash.data(), kPushRecordSize);
  EXPECT_EQ(HubCount(WM_FRAME_TICKERMESSAGE, 0), 1u);
  EXPECT_TRUE(NewsIndex.GetById(778, &stored));
  NewsIndex.listRequested = 1;
  flash = sim::quote::NewsFlashRecord(markets, 3, 779, 0, "填充中", true);
  l.DispatchReal(PKG_RT_RECORDS, flash.data(), kPushRecordSize);
  EXPECT_FALSE(NewsIndex.GetById(779, &stored));
  NewsIndex.listRequested = 0;
  NewsIndex.count = 0;
  NewsIndex.dirty = 0;  // nothing to save at exit
}

// ---- Stream: slow network, decompression, forced logout ----

TEST_F(RealTimeLinkTest, SlowNetworkNoticesAskAtMostEvery45Minutes) {
  const SYSTEMTIME local = platform::MakeSystemTime(2024, 5, 7, 10);
  platform::UseTestClock(100000, local);
  StartPeer();
  ASSERT_TRUE(Connect());
  auto slow = [&] {
    const size_t lines = DebugLines::Lines().size();
    ASSERT_EQ(peer.PushSlowNetwork(), 1);
    ASSERT_TRUE(Until([&] { return DebugLines::Lines().size() > lines; }));
    platform::PumpUntilIdle();
  };
  slow();
  EXPECT_EQ(link->IsSlowNetwork(), 1);
  EXPECT_TRUE(DebugLines::Has("收到网速慢通知 (MakeFrame)"));
  EXPECT_EQ(RtMessageCalls(), std::vector<int>{3});
  // A data frame clears the flag.
  peer.PushClock(125);
  ASSERT_TRUE(Until([&] { return link->IsSlowNetwork() == 0; }));
  slow();
  EXPECT_EQ(RtMessageCalls().size(), 1u);  // within 45 minutes
  platform::AdvanceTestClock(kSlowNetworkCheckMs + 1);
  slow();
  EXPECT_EQ(RtMessageCalls().size(), 2u);
  // The user turned the message off for today.
  WriteUserString("PARAMETER", "Networkblocked", "20240507");
  platform::AdvanceTestClock(kSlowNetworkCheckMs + 1);
  slow();
  EXPECT_EQ(RtMessageCalls().size(), 2u);
  // The next day it is asked again.
  platform::AdvanceTestClock(24ull * 3600 * 1000);
  slow();
  EXPECT_EQ(RtMessageCalls().size(), 3u);
}

TEST_F(RealTimeLinkTest, DecompressionIsLearntFromTheBodies) {
  StartPeer();
  ASSERT_TRUE(Connect());
  auto pushed = [&](PushEncoding encoding) {
    const size_t before = HubCount(WM_FRAME_VIEWNOTIFY, kViewNotifyQuote);
    EXPECT_EQ(peer.PushQuote(0, 1, encoding), 1);
    return Until([&] { return HubCount(WM_FRAME_VIEWNOTIFY, kViewNotifyQuote) > before; });
  };
  EXPECT_EQ(TRealDataClnt::DecodeMethod(), 0);
  ASSERT_TRUE(pushed(PushEncoding::Zlib));  // LZW fails, zlib works
  EXPECT_EQ(TRealDataClnt::DecodeMethod(), 2);
  ASSERT_TRUE(pushed(PushEncoding::Zlib));
  EXPECT_EQ(TRealDataClnt::DecodeMethod(), 2);
  ASSERT_TRUE(pushed(PushEncoding::Lzw));  // zlib fails, LZW works
  EXPECT_EQ(TRealDataClnt::DecodeMethod(), 1);
  ASSERT_TRUE(pushed(PushEncoding::Plain));
  EXPECT_EQ(TRealDataClnt::DecodeMethod(), 1);
}

TEST_F(RealTimeLinkTest, FrameAnalysisTexts) {
  TRealDataClnt l;
  auto frame = [](BYTE mark, bool compressed, const std::vector<BYTE> &body) {
    PKGHEAD head = MakeRequestHead(PKG_RT_RECORDS, static_cast<WORD>(body.size()));
    head.mark = mark;
    head.compressed = compressed ? 1 : 0;
    std::vector<BYTE> bytes(kFrameHeadSize);
    std::memcpy(bytes.data(), &head, kFrameHeadSize);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
  };
  // A '#' notice first and after a body: the step names differ.
  std::vector<BYTE> bytes = frame('#', false, {});
  const std::vector<BYTE> second = frame('#', false, ClockRecordBytes(200));
  bytes.insert(bytes.end(), second.begin(), second.end());
  EXPECT_EQ(l.Feed(bytes.data(), static_cast<int>(bytes.size())), CFrameAssembler::kOk);
  EXPECT_TRUE(DebugLines::Has("收到网速慢通知 (MakeFrame)"));
  EXPECT_TRUE(DebugLines::Has("收到网速慢通知 (MakeData)"));
  EXPECT_EQ(l.IsSlowNetwork(), 1);
  EXPECT_EQ(ProgramClock & 0x7FF, PackTime(0, 0, 0, 3, 20));  // the body was applied
  // Bodies that neither LZW nor zlib can read, by the method learnt.
  const struct {
    int method;
    const char *text;
  } cases[] = {{0, "解压失败1 (MakeData)"}, {1, "解压失败2 (MakeData)"}, {2, "解压失败3 (MakeData)"}};
  for (const auto &c : cases) {
    TRealDataClnt fresh;
    TRealDataClnt::SetDecodeMethod(c.method);
    bytes = frame('@', true, {1, 2, 3, 4, 5});
    EXPECT_EQ(fresh.Feed(bytes.data(), static_cast<int>(bytes.size())), CFrameAssembler::kDecodeFailed);
    EXPECT_TRUE(DebugLines::Has(c.text)) << c.text;
    EXPECT_EQ(TRealDataClnt::DecodeMethod(), c.method);
  }
  // A bad header after a whole frame.
  TRealDataClnt other;
  bytes = frame('@', false, {});
  bytes.push_back('!');
  bytes.resize(bytes.size() + 9, 0);
  EXPECT_EQ(other.Feed(bytes.data(), static_cast<int>(bytes.size())), CFrameAssembler::kBadNextHeader);
  EXPECT_TRUE(DebugLines::Has("收到错误的包头 (MakeData)"));
}

TEST_F(RealTimeLinkTest, ForcedLogoutDeliversTheNoticeAndCloses) {
  LogoutNotices().clear();
  StartPeer();
  for (const size_t length : {size_t{148}, size_t{30}}) {
    SCOPED_TRACE(length);
    HubLog().clear();
    ASSERT_TRUE(Connect());
    const std::string text = "同名用户已登录";
    ASSERT_EQ(peer.PushLogout(text, length, false, peer.PushConnectionIds().back()), 1);
    ASSERT_TRUE(Until([&] { return HubCount(WM_FRAME_CONNECTIONEVENT, kConnectionForcedLogout) == 1; }));
    EXPECT_EQ(link->m_hSocket, INVALID_SOCKET);
    platform::PumpUntilIdle();
    EXPECT_EQ(HubCount(WM_FRAME_CONNECTIONEVENT, 0), 1u);
    const std::vector<BYTE> &notice = LogoutNotices().back();
    ASSERT_EQ(notice.size(), 148u);
    const size_t kept = std::min<size_t>(length > 20 ? length - 20 : 0, text.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(notice.data()) + 20), text.substr(0, kept));
    for (size_t i = length; i < 148; ++i) ASSERT_EQ(notice[i], 0) << i;
  }
}

// A push link whose bytes no longer leave (a stalled network) is closed by the next
// heartbeat or subscription that finds no room, and the frame hears of it to reconnect.
TEST_F(RealTimeLinkTest, AStalledLinkIsClosedByTheNextHeartbeatOrSubscription) {
  StartPeer();
  for (const bool heartbeat : {true, false}) {
    SCOPED_TRACE(heartbeat ? "heartbeat" : "subscription");
    HubLog().clear();
    ASSERT_TRUE(Connect());
    // Bytes still waiting for the socket leave too little room.
    link->m_nSendLen = heartbeat ? TRealDataClnt::kSendBufferSize - 9 : TRealDataClnt::kSendBufferSize - 783;
    std::memset(link->m_SendBuf, 0, sizeof link->m_SendBuf);
    if (heartbeat) {
      EXPECT_EQ(link->SendHeartbeat(), 0);
    } else {
      auto *list = new EArray<STKMS>(4);
      list->Add({0, 1});
      EXPECT_EQ(link->Subscribe(list, 1, 1), -1);  // the link disposes of the list
    }
    EXPECT_EQ(link->m_hSocket, INVALID_SOCKET);
    platform::PumpUntilIdle();
    ASSERT_EQ(HubCount(WM_FRAME_CONNECTIONEVENT, 0), 1u);
    for (const auto &m : HubLog())
      if (m.message == WM_FRAME_CONNECTIONEVENT) EXPECT_EQ(m.lParam, 1);
  }
}

TEST_F(RealTimeLinkTest, BadHeaderClosesTheLink) {
  StartPeer();
  ASSERT_TRUE(Connect());
  ASSERT_EQ(peer.PushFrame(PKG_RT_RECORDS, std::vector<uint8_t>(10, 0), PushEncoding::Plain, '!'), 1);
  ASSERT_TRUE(Until([&] { return link->m_hSocket == INVALID_SOCKET; }));
  EXPECT_TRUE(DebugLines::Has("收到错误的包头 (MakeFrame)"));
  EXPECT_TRUE(DebugLines::Has("网络断开 (OnClose)"));
}

}  // namespace
