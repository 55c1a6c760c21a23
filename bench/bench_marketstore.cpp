// The market store against plain file reads in the same run:
//  - TDataIO::LoadPeriodBars at the series capacity (MaxDataRecords) for a 3-minute series
//    and a 43-minute series from a full 1-minute file, a 40-minute series (a multiple of
//    five minutes, so from the 5-minute file), a 120-minute series from the hour file and
//    week and month series from the day file, each against a plain read of the same bars
//    of the same file into a buffer;
//  - building the store (mkinfo.cfg, 48 markets of 2,000 instruments: name tables and
//    snapshots) against a plain read of the same files into a reused buffer and into fresh
//    pages.
// At the end the ratios to the baselines are printed.
#include <benchmark/benchmark.h>

#include "bench/BenchRatio.h"
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "datacore/TTradeTime.h"
#include "datacore/TUtilData.h"
#include "elib/EFile.h"
#include "elib/EMem.h"
#include "platform/Profile.h"
#include "sim/DataFixtures.h"
#include "sim/MarketFixtures.h"

namespace {

constexpr int kMarket = sim::kFixtureShfe;  // metals: 465 trading minutes, night session
const char *const kCode = "cu2405";

struct Tree {
  std::string root;
  sim::InstallTree tree;
};

std::string g_root;

void Cleanup() {
  if (!g_root.empty()) sim::RemoveTree(g_root);
}

Tree MakeTree(const char *name) {
  if (g_root.empty()) {
    g_root = sim::MakeTempFolder("bench-market");
    std::atexit(Cleanup);
    setenv("APPDATA", (g_root + "/appdata").c_str(), 1);
  }
  Tree t;
  t.root = g_root + "/" + name;
  t.tree = sim::MakeInstallTree(t.root);
  sim::SettingOptions options;
  options.maxDataRecords = kDefaultMaxDataRecords;
  sim::WriteSharedSettingIni(t.tree.cfg, options);
  return t;
}

void Enter(const Tree &t) {
  platform::FlushProfileCache();
  InitUtilData(t.tree.bin.c_str());
}

// ---- Period bars ----

struct PeriodCase {
  const char *name;
  int period;
  int n;
};
const PeriodCase kPeriodCases[] = {
    {"3 minutes, 1-minute file", PERIOD_MIN3, 0},
    {"43 minutes, 1-minute file", PERIOD_ANYMIN, 43},
    {"40 minutes, 5-minute file", PERIOD_ANYMIN, 40},
    {"120 minutes, hour file", PERIOD_MIN120, 0},
    {"weeks, day file", PERIOD_WEEK, 0},
    {"months, day file", PERIOD_MONTH, 0},
};

Tree g_barTree;
std::unique_ptr<TDataIO> g_barStore;
MKINFO g_barRecord;

// The store of the fixture markets with full bar files of one instrument.
void EnsureBarStore() {
  if (g_barStore) return;
  if (g_barTree.root.empty()) {
    g_barTree = MakeTree("bars");
    const std::vector<MKINFO> records = sim::FixtureMarketRecords(4000);
    g_barRecord = records[kMarket];
    sim::WriteMarketInstall(g_barTree.tree, records, 100);
    auto path = [&](MarketFile f) { return sim::MarketFilePath(g_barTree.tree, g_barRecord, f, kCode); };
    // Each file holds more bars than a series can take.
    sim::WriteRecords(path(MarketFile::Min1), sim::MakeIntradayBars(g_barRecord, 0, PackTime(2024, 1, 2), 35, 1, 68000));
    sim::WriteRecords(path(MarketFile::Min5), sim::MakeIntradayBars(g_barRecord, 0, PackTime(2023, 6, 1), 170, 5, 68000));
    sim::WriteRecords(path(MarketFile::Hour), sim::MakeIntradayBars(g_barRecord, 0, PackTime(2017, 1, 2), 1700, 60, 68000));
    sim::WriteRecords(path(MarketFile::Day), sim::MakeDayBars(PackTime(1965, 1, 4), 15500, 68000));
  }
  Enter(g_barTree);
  ProgramClock = PackTime(2024, 5, 7, 2, 0);
  g_barStore = std::make_unique<TDataIO>();
}

void BM_LoadPeriodBars(benchmark::State &state) {
  EnsureBarStore();
  const PeriodCase &c = kPeriodCases[state.range(0)];
  BarRecord *bars = nullptr;
  int count = 0;
  for (auto _ : state) {
    int complete = 0;
    TDataIO::LoadPeriodBars(&bars, kMarket, kCode, &count, c.period, c.n, MaxDataRecords, 0, 0, &complete);
    benchmark::DoNotOptimize(bars);
  }
  EMemFree(bars);
  state.SetLabel(std::string(c.name) + ", " + std::to_string(count) + " bars");
}

// The bars LoadPeriodBars reads for a case, read straight from the file.
void BM_PlainRead(benchmark::State &state) {
  EnsureBarStore();
  const PeriodCase &c = kPeriodCases[state.range(0)];
  TMarketData *m = TDataIO::markets[kMarket];
  int type = 0;
  int capacity = 0;
  TDataIO::PeriodSource(c.period, c.n, m->longestDay, MaxDataRecords, &type, &capacity);
  char path[MAX_PATH];
  m->BarFilePath(path, sizeof path, type, kCode);
  std::vector<BarRecord> buffer(MaxDataRecords);
  int32_t bars = 0;
  for (auto _ : state) {
    const int32_t h = EFileOpen(path, "rb");
    const int32_t records = static_cast<int32_t>(EFileSize(h) / sizeof(BarRecord));
    bars = std::min(records, capacity - m->longestDay - 16);
    EFileSeek(h, (records - bars) * static_cast<int32_t>(sizeof(BarRecord)), EFILE_SEEK_BEGIN);
    EFileRead(h, buffer.data(), sizeof(BarRecord), bars);
    EFileClose(h);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetLabel(std::string(c.name) + ", " + std::to_string(bars) + " bars read");
}

BENCHMARK(BM_LoadPeriodBars)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainRead)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

// ---- Start-up ----

constexpr int kStartupMarkets = 48;
constexpr int kStartupInstruments = 2000;
Tree g_startTree;
std::vector<MKINFO> g_startRecords;

void EnsureStartupTree() {
  g_barStore.reset();  // the store is program-wide: one at a time
  if (g_startTree.root.empty()) {
    g_startTree = MakeTree("startup");
    g_startRecords = sim::ManyMarketRecords(kStartupMarkets, kStartupInstruments);
    sim::WriteMarketInstall(g_startTree.tree, g_startRecords, kStartupInstruments);
  }
  Enter(g_startTree);
}

void BM_StoreStartup(benchmark::State &state) {
  EnsureStartupTree();
  for (auto _ : state) {
    auto store = std::make_unique<TDataIO>();
    benchmark::DoNotOptimize(TDataIO::marketCount);
    state.PauseTiming();
    if (TDataIO::status != 0 || TDataIO::marketCount != kStartupMarkets) state.SkipWithError("store not built");
    store.reset();  // writes the snapshots back
    state.ResumeTiming();
  }
  state.SetLabel("48 markets x 2,000 instruments");
}

// The files the store reads at start: the market table, each name table and snapshot.
std::vector<std::string> StartupPaths() {
  std::vector<std::string> paths = {"..\\cfg\\mkinfo.cfg"};
  for (const MKINFO &m : g_startRecords) {
    const std::string folder(m.folder, strnlen(m.folder, sizeof m.folder));
    const std::string ext(m.extension, strnlen(m.extension, sizeof m.extension));
    paths.push_back("..\\data\\" + folder + "\\nametbl." + ext);
    paths.push_back("..\\data\\" + folder + "\\real." + ext);
  }
  return paths;
}

// The same files read whole into one buffer that every pass reuses (pages touched before).
void BM_PlainStartupRead(benchmark::State &state) {
  EnsureStartupTree();
  const std::vector<std::string> paths = StartupPaths();
  std::vector<unsigned char> buffer(kStartupInstruments * sizeof(STKREAL) + 1024);
  for (auto _ : state) {
    for (const std::string &p : paths) {
      const int32_t h = EFileOpen(p.c_str(), "rb");
      const int32_t size = static_cast<int32_t>(std::min<uint32_t>(EFileSize(h), buffer.size()));
      EFileRead(h, buffer.data(), 1, size);
      EFileClose(h);
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetLabel("same files read whole");
}

// The same files each read whole into a block of fresh pages, as the store's arrays are
// fresh when it starts; the blocks are given back untimed, as the store's teardown is.
void BM_PlainStartupReadFresh(benchmark::State &state) {
  EnsureStartupTree();
  const std::vector<std::string> paths = StartupPaths();
  std::vector<void *> blocks;
  blocks.reserve(paths.size());
  for (auto _ : state) {
    for (const std::string &p : paths) {
      const int32_t h = EFileOpen(p.c_str(), "rb");
      const uint32_t size = EFileSize(h);
      void *block = EMemAllocPages(size);
      if (block != nullptr) EFileRead(h, block, 1, static_cast<int32_t>(size));
      EFileClose(h);
      blocks.push_back(block);
    }
    benchmark::DoNotOptimize(blocks.data());
    state.PauseTiming();
    for (void *b : blocks) EMemFree(b);
    blocks.clear();
    state.ResumeTiming();
  }
  state.SetLabel("same files read whole into fresh pages");
}

BENCHMARK(BM_StoreStartup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainStartupRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainStartupReadFresh)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  std::vector<BenchRatio> ratios;
  for (int i = 0; i < 6; ++i)
    ratios.push_back({"BM_LoadPeriodBars/" + std::to_string(i), "BM_PlainRead/" + std::to_string(i),
                      std::string("LoadPeriodBars vs plain read, ") + kPeriodCases[i].name});
  ratios.push_back({"BM_StoreStartup", "BM_PlainStartupRead", "store start-up vs plain read, 48 x 2,000"});
  ratios.push_back({"BM_StoreStartup", "BM_PlainStartupReadFresh",
                    "store start-up vs plain read into fresh pages, 48 x 2,000"});
  return RunBenchmarksWithRatios(argc, argv, ratios);
}
