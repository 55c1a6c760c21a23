// End to end, headless, against the quote-server peer on loopback: the program entry runs
// in-process with the scripted login; the frame logs in, builds the market store, connects
// the real-time link, subscribes the index instruments and a chart's instrument, routes a
// pushed quote, a bar reply and a snapshot reply to the chart's series, and closes cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "datacore/CDataAgent.h"
#include "datacore/TNormalClnt.h"
#include "datacore/TRealDataClnt.h"
#include "frame/FrameMessages.h"
#include "mainframe/ProgramEntry.h"
#include "mainframe/tests/ConnectedFrameSupport.h"

namespace {

using EndToEndTest = ConnectedFrameTest;

std::vector<WPARAM> Heard(HWND w) {
  std::vector<WPARAM> out;
  for (const auto &m : WindowRecords()[w])
    if (m.message == WM_DATAAGENT_NOTIFY) out.push_back(m.wParam);
  return out;
}

TEST_F(EndToEndTest, TheProgramLogsInRoutesQuotesAndRepliesAndClosesCleanly) {
  EntryOptions options;
  options.modulePath = sim::WinPath(tree.bin) + "\\norvon.exe";
  bool scriptRan = false;
  const STKPTR chartStk(2, 0, 1);
  HWND ticks = nullptr, bars = nullptr;
  options.running = [&](TMFrame &f) {
    // The login is over: store built on the start-up thread, both links there.
    EXPECT_EQ(LoginScript().connectResult, 0);
    EXPECT_EQ(TDataIO::status, 0);
    EXPECT_NE(f.marketStore, nullptr);
    EXPECT_NE(RequestLink(), nullptr);
    ASSERT_NE(RealTimeLink(), nullptr);
    EXPECT_EQ(f.reconnectCounter, 12);
    EXPECT_EQ(f.ConnectionState(), 3);
    EXPECT_GE(f.Status().index1.index, 0);
    EXPECT_GE(f.Status().index2.index, 0);
    // The rest runs inside the loop, once the frame is shown.
    HWND driverWindow = CreatePartWindow();
    PostMessage(driverWindow, WM_USER + 1, 0, 0);
    static std::function<void()> script;
    script = [&, driverWindow] {
      DestroyWindow(driverWindow);
      scriptRan = true;
      FakePageHost *host = Fakes().pageHost;
      ASSERT_NE(host, nullptr);
      FakeView *chart = host->Add(VIEW_TECH, chartStk);
      chart->subscriptions = {STKMS{chartStk.market, chartStk.index}};
      ticks = CreatePartWindow();
      bars = CreatePartWindow();
      const int tickAgent = CDataAgent::Attach(chartStk, AGENT_TICKS, 0, ticks);
      ASSERT_GE(tickAgent, 0);
      f.UpdatePushSubscription(false);
      const std::pair<int, int> index1{0, f.Status().index1.index}, index2{1, f.Status().index2.index};
      ASSERT_TRUE(Until([&] {
        const auto s = Subscribed();
        return std::find(s.begin(), s.end(), std::make_pair(2, 1)) != s.end() &&
               std::find(s.begin(), s.end(), index1) != s.end() && std::find(s.begin(), s.end(), index2) != s.end();
      }));
      // A pushed quote reaches the chart's series as 2559 with 0. What the series heard
      // before stays: the reload the snapshot brings may already have come meanwhile.
      const size_t heardBefore = Heard(ticks).size();
      ASSERT_EQ(peer.PushQuote(2, 1), 1);
      ASSERT_TRUE(Until([&] {
        const auto h = Heard(ticks);
        return std::find(h.begin() + static_cast<std::ptrdiff_t>(heardBefore), h.end(), kAgentNotifyLive) != h.end();
      }));
      // A bar series whose file is missing is asked for; the reply reloads it (100).
      const int barAgent = CDataAgent::Attach(chartStk, AGENT_MINBARS, 30, bars);
      ASSERT_GE(barAgent, 0);
      ASSERT_TRUE(Until([&] {
        const auto h = Heard(bars);
        return !h.empty() && h.back() == kAgentNotifyReloaded;
      }));
      // The snapshot the subscription asked for (the chart's day record was empty) reloads
      // the instrument's series.
      ASSERT_TRUE(Until([&] {
        for (const auto &n : chart->notices)
          if (n.code == kNotifySnapshot) return true;
        return false;
      }));
      // The series' reload reaches the tick agent by its own message, not after the
      // chart's notice: waited for on its own.
      EXPECT_TRUE(Until([&] {
        const auto heard = Heard(ticks);
        return std::find(heard.begin(), heard.end(), kAgentNotifyReloaded) != heard.end();
      }));
      CDataAgent::Detach(tickAgent, ticks);
      CDataAgent::Detach(barAgent, bars);
      // Closing: the default page's question answered no.
      platform::MessageBoxScript::QueueAnswer(IDNO);
      f.Close();
    };
    SetWindowLongPtr(driverWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_USER + 1) {
        script();
        return 0;
      }
      return DefWindowProc(h, m, w, l);
    }));
  };
  EXPECT_EQ(NorvonEntry(options), 0);
  EXPECT_TRUE(scriptRan);
  EXPECT_EQ(RequestLink(), nullptr);
  EXPECT_EQ(RealTimeLink(), nullptr);
  EXPECT_EQ(AlarmEngine, nullptr);
  char pos[64];
  ReadUserString("Parameter", "WndPos", "", pos, sizeof pos);
  EXPECT_EQ(std::string(pos).substr(0, 2), "2,");
  EXPECT_TRUE(peer.WaitFor([&] { return peer.PushConnections() == 0; }, 10000));
  if (ticks) DestroyWindow(ticks);
  if (bars) DestroyWindow(bars);
}

TEST_F(EndToEndTest, HeartbeatsAndTheConnectionAnimation) {
  Start();
  ASSERT_NE(RealTimeLink(), nullptr);
  ASSERT_NE(RequestLink(), nullptr);
  Show();
  TRealDataClnt *rt = RealTimeLink();
  // The idle heartbeat falls due on tick 7, 17, ... 57: never a second one on tick 57.
  rt->m_dwLastActivity = GetTickCount() - 3000;
  const size_t pushBefore = Heartbeats(sim::quote::Role::Push);
  const size_t infoBefore = Heartbeats(sim::quote::Role::Info);
  std::vector<intptr_t> tags;
  for (int tick = 1; tick <= 57; ++tick) {
    if (tick == 4) rt->m_bSlowNetwork = 1;
    if (tick == 7) rt->m_bSlowNetwork = 0;
    driver.Advance(1000);
    if (tick <= 8) tags.push_back(frame->Panel5->Tag());
  }
  // 1, 2, 3; slow: -4, -1, -2; recovered: 3, 4.
  EXPECT_EQ(tags, (std::vector<intptr_t>{1, 2, 3, -4, -1, -2, 3, 4}));
  EXPECT_EQ(frame->Panel5->Hint(), "已联机，网络正常");
  EXPECT_TRUE(peer.WaitFor([&] { return Heartbeats(sim::quote::Role::Info) == infoBefore + 1; }, 10000));
  EXPECT_TRUE(peer.WaitFor([&] { return Heartbeats(sim::quote::Role::Push) >= pushBefore + 6; }, 10000));
  peer.WaitFor([] { return false; }, 200);
  EXPECT_EQ(Heartbeats(sim::quote::Role::Push), pushBefore + 6);
  EXPECT_EQ(Heartbeats(sim::quote::Role::Info), infoBefore + 1);
}

// A new trading day at the leading market: its index values are cleared, and the name
// tables of markets 0 and 1 are asked for once, 1 to 300 seconds later (never on a weekend
// of the market clock).
TEST_F(EndToEndTest, ANewTradingDayAsksForTheNameTablesOnceSomeSecondsLater) {
  // No quote is pushed: a push of an index instrument taken late (the start's subscription
  // on a loaded machine) would set the index values this test watches.
  peer.SetPushOnSubscribe(false);
  Start();
  ASSERT_NE(RequestLink(), nullptr);
  Show();
  TMarketData *m = TDataIO::Market(0);
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(m->IsCategoryOpen(0));
  const PACKTIME weekday = m->clock;
  ASSERT_NE(DayOfWeek(weekday), 0);
  ASSERT_NE(DayOfWeek(weekday), 6);
  auto nameTableRequests = [&] {
    std::vector<int> markets;
    for (const auto &f : peer.FramesOf(sim::quote::kReqNameTable))
      if (!f.body.empty()) markets.push_back(f.body[0]);
    return markets;
  };
  auto stale = [&] {
    for (int c = 0; c < m->CategoryCount(); ++c) {
      m->tradingDate[c] = m->clock;
      PackedDatePrevDay(m->tradingDate[c]);
    }
  };
  // Up to the next tick divisible by 63.
  auto toNewDayCheck = [&] {
    do {
      driver.Advance(1000);
    } while (TMFrame::timerState.tickCount % 63 != 0);
  };
  const std::vector<int> before = nameTableRequests();

  // Saturday at the market: nothing is reset, nothing asked for.
  m->clock = PackTime(2024, 5, 11, PackTimeHour(weekday), PackTimeMinute(weekday));
  stale();
  frame->Status().index1.last = 3210;
  toNewDayCheck();
  EXPECT_EQ(TMFrame::timerState.nameTableCountdown, 0);
  EXPECT_EQ(frame->Status().index1.last, 3210u);

  // A weekday: the index values go, the countdown starts.
  m->clock = weekday;
  stale();
  frame->Status().index2.reference = 1111;
  toNewDayCheck();
  EXPECT_EQ(frame->Status().index1.last, 0u);
  EXPECT_EQ(frame->Status().index2.reference, 0u);
  const int countdown = TMFrame::timerState.nameTableCountdown;
  ASSERT_GE(countdown, 1);
  ASSERT_LE(countdown, 300);
  for (int i = 1; i < countdown; ++i) driver.Advance(1000);
  peer.WaitFor([] { return false; }, 200);
  EXPECT_EQ(nameTableRequests(), before);
  driver.Advance(1000);
  EXPECT_EQ(TMFrame::timerState.nameTableCountdown, 0);
  std::vector<int> expected = before;
  expected.push_back(0);
  expected.push_back(1);
  EXPECT_TRUE(peer.WaitFor([&] { return nameTableRequests().size() >= expected.size(); }, 10000));
  EXPECT_EQ(nameTableRequests(), expected);
  // Asked once: the countdown fires no more.
  for (int i = 0; i < 5; ++i) driver.Advance(1000);
  peer.WaitFor([] { return false; }, 200);
  EXPECT_EQ(nameTableRequests(), expected);
}

}  // namespace
