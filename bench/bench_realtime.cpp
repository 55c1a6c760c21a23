// The real-time push path against a bare decode of the same bytes, in the same run:
//  - BM_PushPath: LZW frames of 64 quote records each (500 instruments, every record a new
//    deal) fed through the real-time link's frame analysis: decode, classify, update the
//    quote record and the short history, announce each record to a hub window that routes
//    it to the price series, where 4 agents of the instrument (ticks, latest deals, minute
//    detail, 5-minute bars built from it) merge it and notify their chart window;
//  - BM_BareDecode: the LZW decode of the same frames alone.
// Records per second are reported for both; the ratio is printed at the end, with the
// capacity in users of 500 subscribed instruments at 2 quotes per second each.
//  - BM_AgentMemory: bytes held by 1,000 live agents (250 instruments x ticks, minute
//    detail, 5-minute bars, day bars; the bar series share the minute-detail bases).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "datacore/CClientRights.h"
#include "datacore/CDataAgent.h"
#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "datacore/TRealDataClnt.h"
#include "datacore/TTradeTime.h"
#include "datacore/TUtilData.h"
#include "elib/LCompressLite.h"
#include "platform/Message.h"
#include "platform/Window.h"
#include "sim/DataFixtures.h"
#include "sim/MarketFixtures.h"
#include "sim/LzwEncoder.h"

namespace {

constexpr int kInstrumentsPerMarket = 125;  // 4 markets: 500 instruments
constexpr int kRecordsPerFrame = 64;
constexpr int kRounds = 40;                 // pushes of every instrument in the prepared frames

struct Installation {
  std::string root;
  sim::InstallTree tree;
  std::unique_ptr<TDataIO> store;
};
Installation *g_install = nullptr;

LRESULT CALLBACK HubProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_FRAME_VIEWNOTIFY && wParam == kViewNotifyQuote) {
    const auto *entry = reinterpret_cast<const _nrapp_pkg_ *>(lParam);
    CDataAgent::DispatchRealData(entry->stk, &TDataIO::markets[entry->stk.market]->quotes[entry->stk.index],
                                 entry->mask);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND MakeWindow() {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc;
    std::memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = HubProc;
    wc.lpszClassName = "BenchRealTimeHub";
    RegisterClass(&wc);
    registered = true;
  }
  return CreateWindowEx(0, "BenchRealTimeHub", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

Installation &Install() {
  if (g_install) return *g_install;
  g_install = new Installation;
  g_install->root = sim::MakeTempFolder("bench-realtime");
  g_install->tree = sim::MakeInstallTree(g_install->root);
  sim::WriteMarketInstall(g_install->tree, sim::FixtureMarketRecords(4000), kInstrumentsPerMarket);
  InitUtilData(g_install->tree.bin.c_str());
  // Tuesday 02:00 UTC: every fixture market is inside a session.
  ProgramClock = PackTime(2024, 5, 7, 2, 0);
  g_install->store = std::make_unique<TDataIO>();
  DSINFO rights{};
  std::memset(rights.marketRights, 0xFF, sizeof rights.marketRights);
  ClientRights().Apply(rights);
  ClientRights().SetFrameWindow(MakeWindow());
  return *g_install;
}

// Frames of quote records: every instrument kRounds times, each push a new deal.
struct PushFrames {
  std::vector<std::vector<BYTE>> frames;  // whole frames, LZW bodies
  size_t records = 0;
};

PushFrames MakeFrames() {
  PushFrames out;
  std::vector<BYTE> body;
  auto flush = [&] {
    if (body.empty()) return;
    const std::vector<uint8_t> encoded = sim::LzwEncoder().Encode(body.data(), body.size());
    if (encoded.size() > static_cast<size_t>(kMaxFrameBody)) return;
    PKGHEAD head = MakeRequestHead(PKG_RT_RECORDS, static_cast<WORD>(encoded.size()));
    head.compressed = 1;
    std::vector<BYTE> frame(kFrameHeadSize);
    std::memcpy(frame.data(), &head, kFrameHeadSize);
    frame.insert(frame.end(), encoded.begin(), encoded.end());
    out.frames.push_back(std::move(frame));
    body.clear();
  };
  for (int round = 0; round < kRounds; ++round) {
    for (int m = 0; m < 4; ++m) {
      TMarketData *market = TDataIO::markets[m];
      for (int i = 0; i < market->count; ++i) {
        STKREAL q = market->quotes[i];
        q.last = q.reference + static_cast<DWORD>((round * 7 + i) % 40);
        q.volume = 1000.0f + static_cast<float>(round * 3 + 3);
        q.lastVolume = 3;
        q.amount += static_cast<float>(round);
        for (int l = 0; l < 5; ++l) {
          q.bid[l] = {q.last - 1 - static_cast<DWORD>(l), 10.0f + static_cast<float>(round % 5)};
          q.ask[l] = {q.last + 1 + static_cast<DWORD>(l), 12.0f + static_cast<float>(round % 3)};
        }
        const std::vector<unsigned char> r = sim::PushQuoteBytes(m, i, market->names[i].code, q);
        body.insert(body.end(), r.begin(), r.end());
        ++out.records;
        if (body.size() == static_cast<size_t>(kRecordsPerFrame * kPushRecordSize)) flush();
      }
    }
  }
  flush();
  return out;
}

const PushFrames &Frames() {
  static const PushFrames frames = (Install(), MakeFrames());
  return frames;
}

// Resets the quotes the frames start from, so that every pass sees new deals.
void ResetQuotes() {
  for (int m = 0; m < 4; ++m) {
    TMarketData *market = TDataIO::markets[m];
    for (int i = 0; i < market->count; ++i) market->quotes[i].volume = 1000.0f;
  }
}

void BM_PushPath(benchmark::State &state) {
  const PushFrames &frames = Frames();
  HWND chart = MakeWindow();
  CDataAgent::ReleaseAll();
  for (int m = 0; m < 4; ++m) {
    for (int i = 0; i < kInstrumentsPerMarket; ++i) {
      const STKPTR stk(static_cast<BYTE>(m), 0, static_cast<WORD>(i));
      CDataAgent::Attach(stk, AGENT_TICKS, 0, chart);
      CDataAgent::Attach(stk, AGENT_DEALS, 0, chart);
      CDataAgent::Attach(stk, AGENT_MINBARS, 5, chart);  // and its minute-detail base
    }
  }
  TRealDataClnt link;
  size_t records = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ResetQuotes();
    for (int i = 0; i < CDataAgent::ArraySize(); ++i) {
      CDataAgent *a = CDataAgent::At(i);
      if (a->kind == AGENT_TICKS || a->kind == AGENT_DEALS) a->count = a->liveCount = 0, a->lastTotalVolume = 0;
    }
    state.ResumeTiming();
    for (const auto &f : frames.frames) {
      if (link.Feed(f.data(), static_cast<int>(f.size())) != CFrameAssembler::kOk) state.SkipWithError("analysis");
    }
    records += frames.records;
  }
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
  CDataAgent::ReleaseAll();
  DestroyWindow(chart);
}
BENCHMARK(BM_PushPath)->Unit(benchmark::kMillisecond);

void BM_BareDecode(benchmark::State &state) {
  const PushFrames &frames = Frames();
  LCompressLite decoder;
  std::vector<BYTE> out(kMaxDecodedBody);
  size_t records = 0;
  for (auto _ : state) {
    for (const auto &f : frames.frames) {
      int produced = 0;
      decoder.Decode(f.data() + kFrameHeadSize, static_cast<int>(f.size()) - kFrameHeadSize, out.data(),
                     static_cast<int>(out.size()), &produced);
      benchmark::DoNotOptimize(produced);
    }
    records += frames.records;
  }
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareDecode)->Unit(benchmark::kMillisecond);

void BM_AgentMemory(benchmark::State &state) {
  Install();
  HWND chart = MakeWindow();
  size_t bytes = 0;
  int live = 0;
  for (auto _ : state) {
    CDataAgent::ReleaseAll();
    for (int m = 0; m < 4; ++m) {
      for (int i = 0; i < 250 / 4 + 1 && live < 1000; ++i) {
        const STKPTR stk(static_cast<BYTE>(m), 0, static_cast<WORD>(i));
        CDataAgent::Attach(stk, AGENT_TICKS, 0, chart);
        CDataAgent::Attach(stk, AGENT_MINUTES, 0, chart);
        CDataAgent::Attach(stk, AGENT_MINBARS, 5, chart);
        CDataAgent::Attach(stk, AGENT_DAYBARS, 1, chart);
        live = CDataAgent::LiveCount();
      }
    }
    bytes = CDataAgent::MemoryUsed();
    live = CDataAgent::LiveCount();
  }
  state.counters["agents"] = live;
  state.counters["MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
  state.counters["KiB/agent"] = live ? static_cast<double>(bytes) / 1024.0 / live : 0;
  CDataAgent::ReleaseAll();
  DestroyWindow(chart);
}
BENCHMARK(BM_AgentMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    // One run's rate, or with --benchmark_repetitions the median of the repetitions.
    for (const Run &r : runs) {
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (!median && (r.run_type != Run::RT_Iteration || r.iterations <= 0)) continue;
      const auto it = r.counters.find("records/s");
      if (it == r.counters.end()) continue;
      const std::string name = r.run_name.str();
      if (median || medians_.count(name) == 0) rates_[name] = it->second.value;
      if (median) medians_.insert(name);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Print() const {
    const auto path = rates_.find("BM_PushPath");
    const auto bare = rates_.find("BM_BareDecode");
    if (path == rates_.end() || bare == rates_.end() || path->second <= 0) return;
    std::printf("\nRatio (whole push path time / bare decode time): %.2f (push path at %.0f%% of the bare decode)\n",
                bare->second / path->second, 100.0 * path->second / bare->second);
    std::printf("Push path: %.0f records/s = %.0f users of 500 instruments at 2 quotes/s\n", path->second,
                path->second / 1000.0);
  }

 private:
  std::map<std::string, double> rates_;
  std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Print();
  benchmark::Shutdown();
  if (g_install) {
    CDataAgent::ReleaseAll();
    g_install->store.reset();
    sim::RemoveTree(g_install->root);
  }
  return 0;
}
