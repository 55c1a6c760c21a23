// The request path end to end against the quote-server peer on loopback, and the bar-file
// merge against a plain file copy, in the same run:
//  - a burst of 500 requests (instrument extra records of every market) queued in the
//    request ring, sent two at a time, answered by the peer and dispatched into the quote
//    records with their notices, against the same 500 requests sent one by one straight
//    through the request link to a dispatcher that only counts (requests per second);
//  - MergeBarFile of 100 new bars into a 15,000-bar day file whose last 60 bars they
//    overlap, against a plain copy of the same file.
// At the end the ratios to the baselines are printed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "datacore/CClientRights.h"
#include "datacore/ProtectedSecret.h"
#include "datacore/ReplyFiles.h"
#include "datacore/ReplyViews.h"
#include "datacore/TDataIO.h"
#include "datacore/TNormalClnt.h"
#include "datacore/TReplyDispatch.h"
#include "datacore/TRequestOperations.h"
#include "datacore/TRequestRing.h"
#include "datacore/TTradeTime.h"
#include "datacore/TUtilData.h"
#include "platform/Files.h"
#include "platform/Message.h"
#include "platform/Profile.h"
#include "platform/Window.h"
#include "sim/DataFixtures.h"
#include "sim/MarketFixtures.h"
#include "sim/quote/GeneratedQuoteData.h"
#include "sim/quote/QuotePeer.h"

namespace {

constexpr int kBurst = 500;
constexpr int kFileBars = 15000;
constexpr int kNewBars = 100;
constexpr int kOverlap = 60;

LRESULT CALLBACK QuietProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return message >= WM_USER ? 0 : DefWindowProc(hwnd, message, wParam, lParam);
}

// The parts the link hands on: only counted (the baseline's dispatcher).
struct CountingDispatcher : IReplyDispatcher {
  int DispatchInfo(TNormalClnt *, const PKGHEAD &head, const BYTE *, int) override {
    if (head.partIndex + 1 == head.totalParts) ++replies;
    return 0;
  }
  int replies = 0;
};

// A program folder, a quote-server peer, a request link logged in to it and the market
// store built through it; made once.
struct Installation {
  Installation() {
    root = sim::MakeTempFolder("benchrequests");
    tree = sim::MakeInstallTree(root);
    setenv("APPDATA", (root + "/appdata").c_str(), 1);
    SetSecretKeyFolder(root + "/keys");
    InitUtilData(tree.bin.c_str());
    peer.EditData([](sim::quote::GeneratedQuoteData &d) {
      d.SetServerTime(PackTime(2024, 5, 7, 2, 0));
      std::memset(d.record.marketRights, 0xFF, sizeof d.record.marketRights);
    });
    ProgramClock = PackTime(2024, 5, 7, 2, 0);
    ok = peer.Start();
    if (!ok) return;
    WritePrivateProfileString("Server", "NOJH", "1", kProgramServerIni);
    WritePrivateProfileString("Server", "Address", "127.0.0.1", kProgramServerIni);
    WritePrivateProfileString("Server", "Port1", std::to_string(peer.Port(sim::quote::Role::Info)).c_str(),
                              kProgramServerIni);
    char userIni[MAX_PATH];
    UserServerIni(userIni, sizeof userIni);
    WritePrivateProfileString("Server", "UserName", "trader", userIni);
    WriteSecretSetting(userIni, "Server", "Password", "secret1");
    WNDCLASS wc;
    std::memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = QuietProc;
    wc.lpszClassName = "BenchRequestsFrame";
    RegisterClass(&wc);
    frame = CreateWindowEx(0, "BenchRequestsFrame", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ClientRights().SetFrameWindow(frame);
    link = std::make_unique<TNormalClnt>();
    ok = link->Connect(nullptr, 0) == kConnectOk && link->UpdateConfigFiles() == 0;
    if (!ok) return;
    SetRequestLink(link.get());
    SetRequestOps(&RequestOperations());
    store = std::make_unique<TDataIO>();
    ok = TDataIO::status == 0 && link->StartAsync() == 1;
    for (int m = 0; m < TDataIO::marketCount; ++m) {
      if (TMarketData *market = TDataIO::markets[m]) {
        for (int i = 0; i < market->count; ++i) instruments.push_back({m, i});
      }
    }
    ok = ok && !instruments.empty();
  }
  ~Installation() {
    SetReplyDispatcher(nullptr);
    SetRequestOps(nullptr);
    RequestRing().ResetRequestRing();
    SetRequestLink(nullptr);
    link.reset();
    store.reset();
    TTradeTime::Clear();
    ClientRights().Clear();
    if (frame) DestroyWindow(frame);
    platform::PumpUntilIdle();
    peer.Stop();
    sim::RemoveTree(root);
  }
  std::string root;
  sim::InstallTree tree;
  sim::quote::QuotePeer peer;
  HWND frame = nullptr;
  std::unique_ptr<TNormalClnt> link;
  std::unique_ptr<TDataIO> store;
  std::vector<std::pair<int, int>> instruments;
  bool ok = false;
};

Installation &Setup() {
  static Installation installation;
  return installation;
}

void BM_RequestBurstThroughTheRing(benchmark::State &state) {
  Installation &in = Setup();
  if (!in.ok) {
    state.SkipWithError("no peer");
    return;
  }
  SetReplyDispatcher(&ReplyDispatch());
  TRequestRing &ring = RequestRing();
  for (auto _ : state) {
    for (int k = 0; k < kBurst; ++k) {
      // The ring holds 256 requests; a burst larger than that waits for room.
      if (ring.Count() >= TRequestRing::kEntries - 6) platform::PumpUntil([&] { return ring.Count() < 128; }, 10000);
      const auto &instrument = in.instruments[static_cast<size_t>(k) % in.instruments.size()];
      RequestOperations().RequestStockExtra(instrument.first, instrument.second);
    }
    if (!platform::PumpUntil([&] { return ring.Count() == 0; }, 30000)) {
      state.SkipWithError("replies missing");
      break;
    }
  }
  SetReplyDispatcher(nullptr);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBurst);
}
BENCHMARK(BM_RequestBurstThroughTheRing)->Unit(benchmark::kMillisecond);

void BM_RequestsOneByOneStraightThroughTheLink(benchmark::State &state) {
  Installation &in = Setup();
  if (!in.ok) {
    state.SkipWithError("no peer");
    return;
  }
  CountingDispatcher dispatcher;
  SetReplyDispatcher(&dispatcher);
  for (auto _ : state) {
    for (int k = 0; k < kBurst; ++k) {
      const auto &instrument = in.instruments[static_cast<size_t>(k) % in.instruments.size()];
      REQITEM r;
      std::memset(&r, 0, sizeof r);
      r.kind = REQ_KIND_STOCKEXTRA;
      r.market = static_cast<WORD>(instrument.first);
      TDataIO::markets[instrument.first]->CodeOf(instrument.second, r.code);
      const int before = dispatcher.replies;
      if (in.link->SendRequest(r) < 0 || !platform::PumpUntil([&] { return dispatcher.replies > before; }, 10000)) {
        state.SkipWithError("reply missing");
        break;
      }
    }
  }
  SetReplyDispatcher(nullptr);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBurst);
}
BENCHMARK(BM_RequestsOneByOneStraightThroughTheLink)->Unit(benchmark::kMillisecond);

// A 15,000-bar day file and 100 new bars whose first 60 repeat its last 60.
struct BarFiles {
  BarFiles() {
    Setup();
    const std::vector<BarRecord> held = sim::MakeDayBars(PackTime(1966, 1, 3), kFileBars, 5000);
    fresh = sim::MakeDayBars(PackTimeDate(held[kFileBars - kOverlap].time), kNewBars, 5100, 2);
    native = Setup().root + "/bars.day";
    copy = Setup().root + "/copy.day";
    sim::WriteRecords(native, held);
    path = sim::WinPath(native);
    copyPath = sim::WinPath(copy);
  }
  std::vector<BarRecord> fresh;
  std::string native, copy, path, copyPath;
};

BarFiles &Bars() {
  static BarFiles files;
  return files;
}

void BM_MergeBarFile15000(benchmark::State &state) {
  BarFiles &f = Bars();
  for (auto _ : state) {
    // The merge is idempotent: the same bars replace themselves.
    if (!MergeBarFile(f.path.c_str(), f.fresh.data(), BARFILE_DAY, kNewBars)) {
      state.SkipWithError("merge failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (kFileBars + kNewBars - kOverlap) *
                          static_cast<int64_t>(sizeof(BarRecord)));
}
BENCHMARK(BM_MergeBarFile15000)->Unit(benchmark::kMicrosecond);

void BM_CopyBarFile15000(benchmark::State &state) {
  BarFiles &f = Bars();
  for (auto _ : state) {
    if (!CopyFile(f.path.c_str(), f.copyPath.c_str(), FALSE)) {
      state.SkipWithError("copy failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (kFileBars + kNewBars - kOverlap) *
                          static_cast<int64_t>(sizeof(BarRecord)));
}
BENCHMARK(BM_CopyBarFile15000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  return RunBenchmarksWithRatios(argc, argv, {
      {"BM_RequestBurstThroughTheRing", "BM_RequestsOneByOneStraightThroughTheLink",
       "500 requests: ring + dispatch vs one by one on the bare link"},
      {"BM_MergeBarFile15000", "BM_CopyBarFile15000", "merge 100 bars into 15,000 vs plain file copy"},
  });
}
