// The main frame's quote-push handler against the price series' own merge, in the same run:
//  - BM_FramePushes: 10,000 quote pushes (WM_FRAME_VIEWNOTIFY 0x10005) sent to a real
//    TMFrame with 16 views on its page (each counts its notices), 20 live price series and
//    the frame's other steps (stops, order entry, index instruments, strip);
//  - BM_SeriesDispatch: the same 10,000 pushes given to CDataAgent::DispatchRealData alone.
// The ratio is printed at the end: what the frame's fan-out costs on top of the series.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "datacore/CClientRights.h"
#include "datacore/CDataAgent.h"
#include "datacore/TDataIO.h"
#include "datacore/TRealDataClnt.h"
#include "datacore/TUtilData.h"
#include "forms/Forms.h"
#include "frame/FrameMessages.h"
#include "mainframe/DataCoreHooks.h"
#include "mainframe/DefaultFrameServices.h"
#include "mainframe/TMFrame.h"
#include "mainframe/tests/FrameFakes.h"
#include "platform/Clock.h"
#include "platform/OutsideChannel.h"
#include "sim/DataFixtures.h"
#include "sim/MarketFixtures.h"

namespace {

constexpr int kPushes = 10000;
constexpr int kViews = 16;
constexpr int kSeries = 20;

// A view that only counts what it is told.
class CountingView : public FakeView {
 public:
  using FakeView::FakeView;
  void Notify(int, const STKPTR &, DWORD, LPARAM) override { ++count; }
  long count = 0;
};

class BenchPageHost : public FakePageHost {
 public:
  BenchPageHost() {
    for (int i = 0; i < kViews; ++i) views.push_back(std::make_unique<CountingView>(i, VIEW_REPORT, STKPTR()));
  }
};

struct Setup {
  std::string root;
  sim::InstallTree tree;
  TMFrame *frame = nullptr;
  std::vector<HWND> windows;
  std::vector<int> agents;
  std::vector<_nrapp_pkg_> entries;
};
Setup *g_setup = nullptr;

Setup &Prepare() {
  if (g_setup) return *g_setup;
  auto *s = new Setup;
  s->root = sim::MakeTempFolder("bench-frame");
  s->tree = sim::MakeInstallTree(s->root);
  sim::WriteMarketInstall(s->tree, sim::FixtureMarketRecords(4000), 40);
  InitUtilData(s->tree.bin.c_str());
  platform::UseTestClock(1'000'000, platform::MakeSystemTime(2024, 5, 7, 10), 480);
  ProgramClock = PackTime(2024, 5, 7, 2, 0);
  FrameServices services = DefaultFrameServices();
  services.loginDialog = [](IMainFrame &frame, int mode) -> std::unique_ptr<ILoginDialog> {
    return std::make_unique<ScriptedLogin>(frame, mode);
  };
  services.pageHost = [](IMainFrame &, int, const char *) -> IPageHost * { return new BenchPageHost; };
  SetFrameServices(services);
  LoginScript().result = kLoginOffline;
  s->frame = NewForm<TMFrame>(Application);
  s->frame->Show();
  platform::PumpUntilIdle();
  DSINFO rights{};
  std::memset(rights.marketRights, 0xFF, sizeof rights.marketRights);
  ClientRights().Apply(rights);
  // 20 live series: ticks of 20 instruments of the day-only market.
  for (int i = 0; i < kSeries; ++i) {
    HWND w = CreatePartWindow();
    const STKPTR stk(2, 0, static_cast<WORD>(i));
    s->windows.push_back(w);
    s->agents.push_back(CDataAgent::Attach(stk, AGENT_TICKS, 0, w));
    _nrapp_pkg_ entry{};
    entry.stk = stk;
    entry.mask = CHANGE_LAST | CHANGE_TOTALVOLUME;
    s->entries.push_back(entry);
  }
  g_setup = s;
  return *s;
}

void BM_FramePushes(benchmark::State &state) {
  Setup &s = Prepare();
  const HWND frame = s.frame->Handle();
  for (auto _ : state) {
    for (int i = 0; i < kPushes; ++i) {
      SendMessage(frame, WM_FRAME_VIEWNOTIFY, kViewNotifyQuote,
                  reinterpret_cast<LPARAM>(&s.entries[static_cast<size_t>(i % kSeries)]));
    }
    WindowRecords().clear();
  }
  state.SetItemsProcessed(state.iterations() * kPushes);
}
BENCHMARK(BM_FramePushes)->Unit(benchmark::kMillisecond);

void BM_SeriesDispatch(benchmark::State &state) {
  Setup &s = Prepare();
  for (auto _ : state) {
    for (int i = 0; i < kPushes; ++i) {
      const _nrapp_pkg_ &e = s.entries[static_cast<size_t>(i % kSeries)];
      CDataAgent::DispatchRealData(e.stk, &TDataIO::markets[e.stk.market]->quotes[e.stk.index], e.mask);
    }
    WindowRecords().clear();
  }
  state.SetItemsProcessed(state.iterations() * kPushes);
}
BENCHMARK(BM_SeriesDispatch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  const int result = RunBenchmarksWithRatios(
      argc, argv,
      {{"BM_FramePushes", "BM_SeriesDispatch", "frame's 2026 handler (16 views, 20 series) / series merge alone"}});
  if (g_setup) {
    for (size_t i = 0; i < g_setup->agents.size(); ++i) CDataAgent::Detach(g_setup->agents[i], g_setup->windows[i]);
    delete g_setup->frame;
    RemoveDataCoreHooks();
    platform::CloseOutsideChannel();
    sim::RemoveTree(g_setup->root);
  }
  return result;
}
