// The road of a history request, end to end against the quote-server peer on loopback: a
// chart attaches a 30-minute price series whose 5-minute file is missing or stale; the
// series asks through the request operations, the request ring sends the request through
// the request link, the peer answers, the reply dispatcher merges and stamps the file and
// tells the main frame (2624 with the progress of every part), the frame's routing has the
// series reload, and the chart hears 2559 with the progress and then 100. Nothing is a
// stand-in: the frame is the real one; a lost reply is given up after the ring's time-out
// and asked again by the next attach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "datacore/CDataAgent.h"
#include "datacore/CacheFreshness.h"
#include "datacore/TRequestOperations.h"
#include "datacore/TRequestRing.h"
#include "datacore/tests/RealTimeTestSupport.h"
#include "datacore/tests/RequestLinkTestSupport.h"
#include "mainframe/tests/RoutingFrameSupport.h"
#include "sim/MarketFixtures.h"
#include "sim/quote/QuoteRecords.h"

namespace {

using sim::quote::ReplyFault;
using sim::quote::WireBar;
using sim::quote::WireBarRequest;
using Notice = std::pair<WPARAM, LPARAM>;

class HistoryRoadTest : public RequestLinkTest {
 protected:
  static constexpr int kMarket = sim::kFixtureCzce;  // day sessions only, clock at +8
  static constexpr int kIndex = 1;
  static constexpr int kMinutes = 30;                // built from the 5-minute file

  void SetUp() override {
    RequestLinkTest::SetUp();
    if (HasFatalFailure()) return;
    TMarketData *m = TDataIO::markets[kMarket];
    ASSERT_GT(m->count, kIndex);
    char c[8];
    ASSERT_TRUE(m->CodeOf(kIndex, c));
    code = c;
    ASSERT_TRUE(m->BarFilePath(barFile, sizeof barFile, BARFILE_MIN5, c));
    nativeBarFile = sim::MarketFilePath(tree, TDataIO::marketRecords[kMarket], MarketFile::Min5, code);
    HubLog().clear();
    frame = MakeRoutingFrame();
    hub = frame->Handle();
    // The frame asked for the newest news at its start-up; those requests go first.
    ASSERT_TRUE(Pump([] { return RequestRing().Count() == 0; }));
    HubLog().clear();
  }

  void TearDown() override {
    platform::PumpUntilIdle();
    CDataAgent::ReleaseAll();
    for (HWND w : charts) DestroyWindow(w);
    DeleteRoutingFrame(frame);
    platform::PumpUntilIdle();
    RequestLinkTest::TearDown();
  }

  static STKPTR Stk() { return STKPTR(kMarket, 0, kIndex); }
  HWND Chart() {
    HWND w = CreateHubWindow();
    charts.push_back(w);
    return w;
  }
  static int Attach(HWND chart) { return CDataAgent::Attach(Stk(), AGENT_MINBARS, kMinutes, chart); }

  // The 2559 notices a chart heard while the frame routed the instrument's bar replies
  // (2624 of type 12): each message to the frame is logged before it is handled, and the
  // notices it causes are sent, so they follow it in the log.
  std::vector<Notice> BarReplyNotices(HWND chart) const {
    std::vector<Notice> out;
    bool barReply = false;
    for (const HubMessage &e : HubLog()) {
      if (e.hwnd == hub) {
        barReply = e.message == WM_FRAME_SERVERREPLY && HIWORD(e.wParam) == PKG_BARS &&
                   STKPTR::FromPacked(static_cast<DWORD>(e.lParam)) == Stk();
      } else if (barReply && e.hwnd == chart && e.message == WM_DATAAGENT_NOTIFY) {
        out.emplace_back(e.wParam, e.lParam);
      }
    }
    return out;
  }
  bool BarReplyDone(HWND chart) const {
    const std::vector<Notice> n = BarReplyNotices(chart);
    return !n.empty() && n.back().first == kAgentNotifyReloaded;
  }

  // The i-th bar request the peer received (its fields copied out of the packed record).
  struct AskedBars {
    int fileKind = 0;
    int market = 0;
    std::string code;
    uint32_t from = 0;
    uint32_t to = 0;
  };
  AskedBars BarRequest(size_t i) const {
    AskedBars out;
    const auto frames = peer.FramesOf(PKG_BARS);
    if (i >= frames.size() || frames[i].body.size() < sizeof(WireBarRequest)) return out;
    WireBarRequest r;
    std::memcpy(&r, frames[i].body.data(), sizeof r);
    out.fileKind = r.fileKind;
    out.market = r.market;
    out.code.assign(r.code, strnlen(r.code, sizeof r.code));
    out.from = r.from;
    out.to = r.to;
    return out;
  }
  // Every request queued before this one has reached the peer once it has (the ring sends
  // in order, over one connection): a latest-deals request serves as the barrier. The loop
  // runs meanwhile, so that answers free the ring's two slots.
  void FlushRequests() {
    const size_t before = Asked(PKG_NNT);
    RequestOperations().RequestNnt(kMarket, kIndex, 10, 0);
    ASSERT_TRUE(Pump([&] { return Asked(PKG_NNT) > before; }));
  }

  // The 5-minute bars the peer's data holds (its own bar reply with from, to and max).
  std::vector<WireBar> PeerBars(uint32_t from, uint32_t to, size_t max) {
    std::vector<WireBar> bars;
    peer.EditData([&](sim::quote::GeneratedQuoteData &d) { bars = d.Bars(kMarket, kIndex, BARFILE_MIN5, from, to, max); });
    return bars;
  }
  std::vector<BarRecord> FileBars() const {
    std::ifstream in(nativeBarFile, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<BarRecord> bars(bytes.size() / sizeof(BarRecord));
    std::memcpy(bars.data(), bytes.data(), bars.size() * sizeof(BarRecord));
    return bars;
  }
  static bool SameBars(const std::vector<BarRecord> &file, const std::vector<WireBar> &wire) {
    return file.size() == wire.size() && std::memcmp(file.data(), wire.data(), file.size() * sizeof(BarRecord)) == 0;
  }
  SYSTEMTIME WrittenUtc() const {
    SYSTEMTIME st{};
    EXPECT_TRUE(FileWriteTimeUtc(barFile, &st));
    return st;
  }

  // The series' file bars agree with the peer's 5-minute bars: each 30-minute bar ends on a
  // 5-minute bar of the peer and closes at its close, the last one is the peer's newest,
  // and a whole past day keeps its volume, extremes and its six 5-minute bars per bar.
  void ExpectSeriesOf(int agent, const std::vector<WireBar> &peerBars, uint32_t fullDay) {
    const CDataAgent *a = CDataAgent::At(agent);
    ASSERT_NE(a, nullptr);
    ASSERT_GT(a->fileBars, 0);
    ASSERT_LE(a->fileBars, a->count);
    const auto *bars = static_cast<const BarRecord *>(a->series);
    std::map<uint32_t, WireBar> byTime;
    for (const WireBar &b : peerBars) byTime[b.time] = b;
    for (int i = 0; i < a->fileBars; ++i) {
      SCOPED_TRACE(i);
      if (i > 0) {
        EXPECT_LT(bars[i - 1].time, bars[i].time);
      }
      const auto it = byTime.find(bars[i].time);
      ASSERT_NE(it, byTime.end());
      EXPECT_EQ(bars[i].close, it->second.close);
    }
    EXPECT_EQ(bars[a->fileBars - 1].time, peerBars.back().time);
    EXPECT_EQ(bars[a->fileBars - 1].close, peerBars.back().close);

    int fives = 0, thirties = 0;
    double peerVolume = 0, seriesVolume = 0;
    uint32_t peerHigh = 0, seriesHigh = 0, peerLow = ~0u, seriesLow = ~0u;
    for (const WireBar &b : peerBars) {
      if (PackTimeDate(b.time) != fullDay) continue;
      ++fives;
      peerVolume += b.volume;
      peerHigh = std::max(peerHigh, b.high);
      peerLow = std::min(peerLow, b.low);
    }
    for (int i = 0; i < a->fileBars; ++i) {
      if (PackTimeDate(bars[i].time) != fullDay) continue;
      ++thirties;
      seriesVolume += bars[i].volume;
      seriesHigh = std::max(seriesHigh, bars[i].high);
      seriesLow = std::min(seriesLow, bars[i].low);
    }
    ASSERT_GT(fives, 6);
    EXPECT_EQ(thirties, (fives + 5) / 6);
    EXPECT_NEAR(seriesVolume, peerVolume, peerVolume * 1e-6);
    EXPECT_EQ(seriesHigh, peerHigh);
    EXPECT_EQ(seriesLow, peerLow);
  }

  std::string code;
  char barFile[MAX_PATH] = {};
  std::string nativeBarFile;
  TMFrame *frame = nullptr;
  HWND hub = nullptr;  // the frame's window
  std::vector<HWND> charts;
};

TEST_F(HistoryRoadTest, AMissingBarFileIsFetchedAndTheChartHearsProgressThenTheBars) {
  ASSERT_FALSE(Exists(nativeBarFile));
  HWND chart = Chart();
  const int a = Attach(chart);
  ASSERT_GE(a, 0);
  EXPECT_EQ(CDataAgent::At(a)->fileBars, 0);

  // The series asked for the whole 5-minute file, under its own id.
  ASSERT_TRUE(Pump([&] { return BarReplyDone(chart); }));
  ASSERT_TRUE(Pump([&] { return RequestRing().Count() == 0; }));
  platform::PumpUntilIdle();
  ASSERT_EQ(Asked(PKG_BARS), 1u);
  const AskedBars asked = BarRequest(0);
  EXPECT_EQ(asked.fileKind, BARFILE_MIN5);
  EXPECT_EQ(asked.market, kMarket);
  EXPECT_EQ(asked.code, code);
  EXPECT_EQ(asked.from, 0u);
  EXPECT_EQ(asked.to, 0u);
  const REQITEM *answered = nullptr;
  for (int i = 0; i < RequestRing().RetainedCount(); ++i)
    if (RequestRing().Retained(i).kind == REQ_KIND_BARS) answered = &RequestRing().Retained(i);
  ASSERT_NE(answered, nullptr);
  EXPECT_EQ(answered->owner, CDataAgent::At(a)->id);

  // The reply came in several parts: the chart heard each part's progress, then 100.
  const std::vector<Notice> notices = BarReplyNotices(chart);
  ASSERT_GE(notices.size(), 2u);
  for (size_t i = 0; i < notices.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(notices[i].second, a);
    if (i + 1 < notices.size()) {
      EXPECT_GE(notices[i].first, 1u);
      EXPECT_LE(notices[i].first, 99u);
    }
    if (i > 0) {
      EXPECT_LT(notices[i - 1].first, notices[i].first);
    }
  }
  EXPECT_EQ(notices.back().first, kAgentNotifyReloaded);

  // The file holds exactly the bars the peer sent and is stamped with the program clock.
  const std::vector<WireBar> sent = PeerBars(0, 0, peer.GetReplyOptions().maxBars);
  ASSERT_GT(sent.size(), 8192 / sizeof(WireBar));
  EXPECT_TRUE(SameBars(FileBars(), sent));
  const SYSTEMTIME written = WrittenUtc();
  EXPECT_EQ(written.wDay, 7);
  EXPECT_EQ(written.wHour, 2);
  EXPECT_EQ(written.wMinute, 0);

  // The series now shows them as 30-minute bars (Monday 6 May is a whole day).
  ExpectSeriesOf(a, sent, PackTime(2024, 5, 6, 0, 0));

  // Attached again the same day (a new series of the same bars): no second request.
  const int fileBars = CDataAgent::At(a)->fileBars;
  CDataAgent::Detach(a, chart);
  ASSERT_EQ(CDataAgent::LiveCount(), 0);
  HWND again = Chart();
  const int b = Attach(again);
  ASSERT_GE(b, 0);
  EXPECT_FALSE(RequestRing().IsBarRequestPending(code.c_str(), kMarket, BARFILE_MIN5));
  FlushRequests();
  platform::PumpUntilIdle();
  EXPECT_EQ(Asked(PKG_BARS), 1u);
  EXPECT_EQ(CDataAgent::At(b)->fileBars, fileBars);
  EXPECT_TRUE(BarReplyNotices(again).empty());
}

TEST_F(HistoryRoadTest, ALostReplyIsGivenUpAfterTheTimeOutAndTheNextAttachAsksAgain) {
  // A 5-minute file up to Thursday 2 May, last written on Friday after the close.
  const std::vector<WireBar> old = PeerBars(0, sim::quote::PackTime(2024, 5, 2, 23, 59), 300);
  ASSERT_EQ(old.size(), 300u);
  ASSERT_TRUE(sim::WriteBytes(nativeBarFile, old.data(), old.size() * sizeof(WireBar)));
  ASSERT_TRUE(sim::SetFileWriteTime(nativeBarFile, 2024, 5, 3, 7, 30));
  size_t beforeThursday = 0;
  for (const WireBar &b : old) beforeThursday += b.time < PackTime(2024, 5, 2, 0, 0);
  ASSERT_GT(beforeThursday, 0u);
  ASSERT_LT(beforeThursday, old.size());

  ReplyFault drop;
  drop.requestType = PKG_BARS;
  drop.action = ReplyFault::Action::Drop;
  peer.AddFault(drop);

  HWND chart = Chart();
  int a = Attach(chart);
  ASSERT_GE(a, 0);
  EXPECT_GT(CDataAgent::At(a)->fileBars, 0);  // the series shows what the file holds meanwhile
  ASSERT_TRUE(peer.WaitFor([&] { return Asked(PKG_BARS) == 1; }));
  // Thursday may have been incomplete when the file was written: it is cut, and asked for.
  EXPECT_EQ(BarRequest(0).from, PackTime(2024, 5, 2, 0, 0));
  // The minute detail's request is answered; the bar request waits.
  ASSERT_TRUE(Pump([&] { return RequestRing().OutstandingCount() == 1; }));
  EXPECT_TRUE(RequestRing().IsBarRequestPending(code.c_str(), kMarket, BARFILE_MIN5));

  // Nineteen seconds on it is still outstanding.
  platform::AdvanceTestClock(19'000);
  CheckRequestTimeouts();
  EXPECT_TRUE(RequestRing().IsBarRequestPending(code.c_str(), kMarket, BARFILE_MIN5));

  // Twenty seconds: given up. The file was never stamped: still Friday's, holding what the
  // cut left, and the chart heard nothing of the lost reply.
  platform::AdvanceTestClock(1'000);
  CheckRequestTimeouts();
  platform::PumpUntilIdle();
  EXPECT_FALSE(RequestRing().IsBarRequestPending(code.c_str(), kMarket, BARFILE_MIN5));
  EXPECT_EQ(RequestRing().Count(), 0);
  SYSTEMTIME written = WrittenUtc();
  EXPECT_EQ(written.wDay, 3);
  EXPECT_EQ(written.wHour, 7);
  EXPECT_EQ(written.wMinute, 30);
  EXPECT_EQ(FileBars().size(), beforeThursday);
  EXPECT_TRUE(BarReplyNotices(chart).empty());

  // The next attach asks again, from the same day (the file is not cut a second time), and
  // this time the road runs to its end.
  CDataAgent::Detach(a, chart);
  a = Attach(chart);
  ASSERT_GE(a, 0);
  ASSERT_TRUE(Pump([&] { return BarReplyDone(chart); }));
  ASSERT_TRUE(Pump([&] { return RequestRing().Count() == 0; }));
  platform::PumpUntilIdle();
  ASSERT_EQ(Asked(PKG_BARS), 2u);
  EXPECT_EQ(BarRequest(1).from, PackTime(2024, 5, 2, 0, 0));
  EXPECT_EQ(BarReplyNotices(chart).back().second, a);
  const std::vector<WireBar> whole = PeerBars(old.front().time, 0, 0);
  EXPECT_TRUE(SameBars(FileBars(), whole));
  written = WrittenUtc();
  EXPECT_EQ(written.wDay, 7);
  EXPECT_EQ(written.wHour, 2);
  ExpectSeriesOf(a, whole, PackTime(2024, 5, 3, 0, 0));
}

}  // namespace
