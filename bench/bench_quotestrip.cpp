// The quote strip's share of the frame's quote push, in the same run:
//  - BM_PushesStripShown: 10,000 quote pushes (WM_FRAME_VIEWNOTIFY 0x10005) sent to a real
//    TMFrame whose quote strip shows 3 x 20 tiles of the pushed instruments (every push
//    redraws its tile);
//  - BM_PushesStripHidden: the same pushes with the strip hidden.
// The ratio is printed at the end: what the visible strip costs on a push.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "datacore/TBlockGroup.h"
#include "datacore/TDataIO.h"
#include "datacore/TRealDataClnt.h"
#include "datacore/TUtilData.h"
#include "forms/Forms.h"
#include "frame/FrameMessages.h"
#include "mainframe/DataCoreHooks.h"
#include "mainframe/DefaultFrameServices.h"
#include "mainframe/FrameQuoteStrip.h"
#include "mainframe/TMFrame.h"
#include "mainframe/tests/FrameFakes.h"
#include "platform/Clock.h"
#include "platform/OutsideChannel.h"
#include "sim/DataFixtures.h"
#include "sim/MarketFixtures.h"

namespace {

constexpr int kPushes = 10000;
constexpr int kColumns = 3;
constexpr int kRows = 20;
constexpr int kTiles = kColumns * kRows;

// The one fixture both benchmarks share. Prepare allocates it on first use, and main deletes the
// frame and removes the folder at root once the benchmarks have run.
struct Setup {
  std::string root;
  sim::InstallTree tree;
  TMFrame *frame = nullptr;
  FrameQuoteStrip *strip = nullptr;
  // One change entry per tile, in tile order. Push hands out the addresses of these elements, so
  // the vector must not grow or be reordered once Prepare has returned.
  std::vector<_nrapp_pkg_> entries;
};
Setup *g_setup = nullptr;

// Builds the fixture on the first call and returns the same one afterwards, so the cost of the
// installation and the frame falls outside the timed loops whichever benchmark runs first.
Setup &Prepare() {
  if (g_setup) return *g_setup;
  auto *s = new Setup;
  s->root = sim::MakeTempFolder("bench-strip");
  s->tree = sim::MakeInstallTree(s->root);
  sim::WriteMarketInstall(s->tree, sim::FixtureMarketRecords(4000), 40);
  InitUtilData(s->tree.bin.c_str());
  platform::UseTestClock(1'000'000, platform::MakeSystemTime(2024, 5, 7, 10), 480);
  ProgramClock = PackTime(2024, 5, 7, 2, 0);
  FrameServices services = DefaultFrameServices();
  // A scripted dialog stands in for the login, so the run needs no input. The services and the
  // script's result are both set before the frame is created.
  services.loginDialog = [](IMainFrame &frame, int mode) -> std::unique_ptr<ILoginDialog> {
    return std::make_unique<ScriptedLogin>(frame, mode);
  };
  SetFrameServices(services);
  LoginScript().result = kLoginOffline;
  s->frame = NewForm<TMFrame>(Application);
  s->frame->Show();
  platform::PumpUntilIdle();
  s->strip = dynamic_cast<FrameQuoteStrip *>(s->frame->QuoteStrip());
  // A block of 60 instruments of markets 0 and 1, shown 3 across and 20 down.
  BLOCKINFO *block = TBlockGroup::NewBlock();
  std::strcpy(block->name, "报价排");
  for (int i = 0; i < kTiles; ++i) {
    // The first 40 tiles take instruments 0 to 39 of market 0, the other 20 take instruments 0 to
    // 19 of market 1: tile 45 becomes market 1, index 5.
    const STKPTR stk(static_cast<BYTE>(i < 40 ? 0 : 1), 0, static_cast<WORD>(i < 40 ? i : i - 40));
    block->members[i].stk = stk;
    _nrapp_pkg_ entry{};
    entry.stk = stk;
    entry.mask = CHANGE_LAST | CHANGE_TOTALVOLUME;
    s->entries.push_back(entry);
  }
  block->count = kTiles;
  s->strip->SetBlock(block->number, block);
  s->frame->SetWindowState(wsNormal);
  // Measures the height the frame needs beyond its grid, after the window state is set to normal.
  // Adding 20 row heights and 4 to it leaves the grid room for the 20 rows that the tile check in
  // BM_PushesStripShown relies on.
  const int chrome = s->frame->Height() - s->frame->DrawGrid1->Height();
  s->frame->SetBounds(0, 0, 1400, chrome + kRows * s->strip->RowHeight() + 4);
  s->frame->ToolButton21->SetDown(true);
  s->strip->ToolButton21Click(nullptr);
  s->strip->N110Click(s->strip->N112);
  platform::PumpUntilIdle();
  // Published last, so g_setup is non-null only when the whole fixture stands.
  g_setup = s;
  return *s;
}

// SendMessage returns only after the frame has handled the message, so the loop times the handling
// itself and each entry stays valid for its call. The index wraps at 60: of 10,000 pushes, tiles 0
// to 39 get 167 each and tiles 40 to 59 get 166.
void Push(Setup &s) {
  const HWND frame = s.frame->Handle();
  for (int i = 0; i < kPushes; ++i) {
    SendMessage(frame, WM_FRAME_VIEWNOTIFY, kViewNotifyQuote,
                reinterpret_cast<LPARAM>(&s.entries[static_cast<size_t>(i % kTiles)]));
  }
}

void BM_PushesStripShown(benchmark::State &state) {
  Setup &s = Prepare();
  // The hidden benchmark may have run before on the same frame, so the strip is brought back the
  // way Prepare first showed it.
  if (!s.strip->Visible()) {
    s.frame->ToolButton21->SetDown(true);
    s.strip->ToolButton21Click(nullptr);
  }
  // With another tile count some pushes would hit no tile and the ratio would mean something else.
  // An error set before the loop makes the loop end without an iteration.
  if (s.strip->TileCount() != kTiles) state.SkipWithError("the strip does not show 3 x 20 tiles");
  for (auto _ : state) Push(s);
  state.SetItemsProcessed(state.iterations() * kPushes);
}
BENCHMARK(BM_PushesStripShown)->Unit(benchmark::kMillisecond);

void BM_PushesStripHidden(benchmark::State &state) {
  Setup &s = Prepare();
  s.strip->N41Click(nullptr);
  for (auto _ : state) Push(s);
  state.SetItemsProcessed(state.iterations() * kPushes);
}
BENCHMARK(BM_PushesStripHidden)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  const int result = RunBenchmarksWithRatios(
      argc, argv, {{"BM_PushesStripShown", "BM_PushesStripHidden", "quote pushes with a 3 x 20 strip shown / hidden"}});
  // g_setup stays null when a filter leaves both benchmarks out. The frame goes first, while the
  // hooks and the installation folder it was created with still exist.
  if (g_setup) {
    delete g_setup->frame;
    RemoveDataCoreHooks();
    platform::CloseOutsideChannel();
    sim::RemoveTree(g_setup->root);
  }
  return result;
}
