// The road of live quotes and of a reply through the main frame: the peer's push on
// loopback, the real-time link, the frame's quote-push routing to the shared price series
// and the chart windows; a bar file asked for by a series and the frame's reply routing
// reloading it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datacore/tests/RealTimeTestSupport.h"
#include "mainframe/tests/RoutingFrameSupport.h"
#include "sim/MarketFixtures.h"

namespace {

using sim::quote::PushEncoding;

class SeriesRoadTest : public RealTimeTest {
 protected:
  void SetUp() override {
    RealTimeTest::SetUp();
    frame = MakeRoutingFrame();
    // The fixture's request operations stay (the frame has no request link to install).
    SetRequestOps(&ops);
  }
  void TearDown() override {
    DeleteRoutingFrame(frame);
    RealTimeTest::TearDown();
  }
  STKPTR Stk(int market, int index) const { return STKPTR(static_cast<BYTE>(market), 0, static_cast<WORD>(index)); }
  const RecordingOps::Call *LastCall(const std::string &op) const {
    for (auto it = ops.calls.rbegin(); it != ops.calls.rend(); ++it)
      if (it->op == op) return &*it;
    return nullptr;
  }
  void Write(const std::string &path, const void *data, size_t size) {
    ASSERT_TRUE(sim::WriteBytes(path, data, size));
    ASSERT_TRUE(sim::SetFileWriteTime(path, 2024, 5, 7, 1, 0));
  }

  TMFrame *frame = nullptr;
};

TEST_F(SeriesRoadTest, PushesReachTheSharedSeriesEndToEnd) {
  StartPeer();
  ASSERT_TRUE(Connect());
  HWND w1 = Chart();
  HWND w2 = Chart();
  const int a = CDataAgent::Attach(Stk(0, 1), AGENT_TICKS, 0, w1);
  const int bars = CDataAgent::Attach(Stk(0, 1), AGENT_MINBARS, 15, w2);
  ASSERT_GE(a, 0);
  // The frame's subscription of the live series.
  auto *push = new EArray<STKMS>(256);
  EArray<STKMS> snapshots(16);
  frame->CollectSubscriptionLists(push, &snapshots);
  ASSERT_EQ(push->GetSize(), 1);
  ASSERT_EQ(link->Subscribe(push, 1, 1), 0);
  ASSERT_TRUE(peer.WaitFor([&] { return peer.Subscriptions().size() == 1; }));
  EXPECT_EQ(peer.Subscribed().size(), 1u);
  for (int round = 0; round < 5; ++round) {
    const size_t before = Notices(w1).size();
    ASSERT_EQ(peer.PushQuotes(round % 2 ? PushEncoding::Zlib : PushEncoding::Lzw), 1);
    ASSERT_TRUE(Until([&] { return Notices(w1).size() > before; }));
    if (round == 2) {
      // A second window shares the series, also after pushes were merged.
      EXPECT_EQ(CDataAgent::Attach(Stk(0, 1), AGENT_TICKS, 0, w2), a);
    }
  }
  platform::PumpUntilIdle();
  for (const auto &n : Notices(w1)) EXPECT_EQ(n.second, a);
  EXPECT_GE(Notices(w2).size(), 2u);
  EXPECT_GT(CDataAgent::At(a)->count, 0);
  EXPECT_EQ(CDataAgent::At(a)->count, CDataAgent::At(a)->liveCount);
  EXPECT_GT(CDataAgent::At(bars)->count, 0);
  // Each push of the instrument reached the frame as a change entry of its own.
  size_t quotes = 0;
  for (const auto &m : HubLog()) quotes += m.hwnd == frame->Handle() && m.message == WM_FRAME_VIEWNOTIFY && m.wParam == kViewNotifyQuote;
  EXPECT_GE(quotes, 5u);
}

TEST_F(SeriesRoadTest, MissingBarFileIsRequestedAndTheReplyReloads) {
  // The request operations are the recording fake; the reply is played as the reply
  // dispatch plays it: the file is written, then 2624 with progress and 100 is posted to
  // the frame.
  StartPeer();
  ASSERT_TRUE(Connect());
  HWND w = Chart();
  const int a = CDataAgent::Attach(Stk(1, 3), AGENT_MINBARS, 30, w);
  ASSERT_GE(a, 0);
  EXPECT_EQ(CDataAgent::At(a)->fileBars, 0);
  const RecordingOps::Call *call = LastCall("RequestBars");
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->market, 1);
  EXPECT_EQ(call->index, 3);
  EXPECT_EQ(call->a, PERIOD_MIN30);
  EXPECT_EQ(call->owner, CDataAgent::At(a)->id);
  const std::vector<BarRecord> five = sim::MakeIntradayBars(Record(1), 0, PackTime(2024, 4, 29, 0, 0), 4, 5, 5000);
  Write(sim::MarketFolderPath(tree, Record(1)) + "/min/" + Code(1, 3) + ".min", five.data(),
        five.size() * sizeof(BarRecord));
  const LPARAM stk = static_cast<LPARAM>(Stk(1, 3).Packed());
  PostMessage(frame->Handle(), WM_FRAME_SERVERREPLY, (12u << 16) | (40u << 8) | BARFILE_MIN5, stk);
  PostMessage(frame->Handle(), WM_FRAME_SERVERREPLY, (12u << 16) | (100u << 8) | BARFILE_MIN5, stk);
  platform::PumpUntilIdle();
  const auto notices = Notices(w);
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0], std::make_pair(WPARAM{40}, LPARAM{a}));
  EXPECT_EQ(notices[1], std::make_pair(WPARAM{100}, LPARAM{a}));
  const int fileBars = CDataAgent::At(a)->fileBars;
  EXPECT_GT(fileBars, static_cast<int>(five.size() / 6) - 1);
  EXPECT_LT(fileBars, static_cast<int>(five.size()));
  EXPECT_EQ(static_cast<const BarRecord *>(CDataAgent::At(a)->series)[fileBars - 1].close, five.back().close);
  // An hour file does not reload a 30-minute series.
  PostMessage(frame->Handle(), WM_FRAME_SERVERREPLY, (12u << 16) | (100u << 8) | BARFILE_HOUR, stk);
  platform::PumpUntilIdle();
  EXPECT_EQ(Notices(w).size(), 2u);
}

}  // namespace
