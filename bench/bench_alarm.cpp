// The alert engine's quote check against a plain pass in the same run: a stream of 4,096
// pushed quotes of one market's instruments (128-byte push records, taken into quote
// records as the real-time link does), each given to TAlarm::CheckQuote with 100 armed
// alerts that the quotes do not reach, against a loop that only reads the same quote
// records. At the end the ratio to the baseline is printed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "datacore/TDataIO.h"
#include "datacore/TRealDataClnt.h"
#include "datacore/TUtilData.h"
#include "platform/Profile.h"
#include "quoteviews/AlarmSoundPlayer.h"
#include "quoteviews/TAlarm.h"
#include "sim/DataFixtures.h"
#include "sim/MarketFixtures.h"
#include "sim/SimRng.h"

namespace {

constexpr int kInstruments = 1000;
constexpr int kQuotes = 4096;

struct PushedQuote {
  STKPTR stk;
  STKREAL quote;
};

class SilentPlayer : public IAlarmSoundPlayer {
 public:
  void PlayWave(const char *) override {}
  void PlayBeep(DWORD, DWORD) override {}
};

std::string g_root;
std::unique_ptr<TDataIO> g_store;
std::unique_ptr<TAlarm> g_alarm;
SilentPlayer g_player;
std::vector<PushedQuote> g_stream;

void Cleanup() {
  g_alarm.reset();
  g_store.reset();
  if (!g_root.empty()) sim::RemoveTree(g_root);
}

// A push record taken into a quote record: the head, the five levels each side and the
// settlement at their places in STKREAL (the time of the last change is not pushed).
STKREAL QuoteOf(const std::vector<unsigned char> &bytes) {
  RTQUOTE r;
  std::memcpy(&r, bytes.data(), sizeof r);
  STKREAL q{};
  auto *out = reinterpret_cast<unsigned char *>(&q);
  std::memcpy(out, r.head, sizeof r.head);
  std::memcpy(out + offsetof(STKREAL, bid), r.levels, sizeof r.levels);
  q.settlement = r.settlement;
  return q;
}

// The market store of one fixture market, an engine with 100 alerts on its instruments and
// the stream of pushed quotes.
bool Prepare() {
  if (g_alarm != nullptr) return true;
  g_root = sim::MakeTempFolder("bench-alarm");
  std::atexit(Cleanup);
  setenv("APPDATA", (g_root + "/appdata").c_str(), 1);
  const sim::InstallTree tree = sim::MakeInstallTree(g_root);
  sim::WriteSharedSettingIni(tree.cfg, sim::SettingOptions{});
  std::vector<MKINFO> records = sim::FixtureMarketRecords(kInstruments);
  records.resize(1);
  const sim::MarketInstall install = sim::WriteMarketInstall(tree, records, kInstruments);
  platform::FlushProfileCache();
  InitUtilData(tree.bin.c_str());
  g_store = std::make_unique<TDataIO>();
  if (TDataIO::status != 0 || TDataIO::markets[0] == nullptr) return false;

  g_alarm = std::make_unique<TAlarm>(nullptr, &g_player);
  g_alarm->alarmList.RemoveAll();
  for (int i = 0; i < TAlarm::kMaxAlarms; ++i) {
    AlarmData a;
    a.instrument = STKPTR(0, 0, static_cast<WORD>(i * 7 % kInstruments));
    a.priceUpper = 1e9f;  // never reached
    a.priceLower = 0.001f;
    a.volumeLimit = 1e12f;
    if (g_alarm->Add(a) < 0) return false;
  }

  const std::vector<STKREAL> snapshot = sim::MakeSnapshot(install.names[0], 7);
  sim::SimRng rng(11);
  g_stream.reserve(kQuotes);
  for (int i = 0; i < kQuotes; ++i) {
    // Half of the quotes are of instruments with alerts.
    const int index = (i % 2 == 0) ? rng.Below(TAlarm::kMaxAlarms) * 7 % kInstruments : rng.Below(kInstruments);
    STKREAL q = snapshot[static_cast<size_t>(index)];
    q.last += static_cast<DWORD>(rng.Below(50));
    q.volume += static_cast<float>(i);
    const std::vector<unsigned char> bytes = sim::PushQuoteBytes(0, index, install.names[0][static_cast<size_t>(index)].code, q);
    g_stream.push_back({STKPTR(0, 0, static_cast<WORD>(index)), QuoteOf(bytes)});
  }
  return true;
}

void BM_AlarmCheckQuote(benchmark::State &state) {
  if (!Prepare()) {
    state.SkipWithError("no market store");
    return;
  }
  for (auto _ : state) {
    for (const PushedQuote &p : g_stream) g_alarm->CheckQuote(p.stk, &p.quote);
    benchmark::ClobberMemory();
  }
  int fired = 0;
  for (int i = 0; i < g_alarm->Count(); ++i) fired += g_alarm->At(i).reasons != 0;
  state.counters["fired"] = fired;
  state.SetItemsProcessed(state.iterations() * kQuotes);
}

// Baseline: the same quote records read once each (instrument, last price, volumes).
void BM_PlainQuotePass(benchmark::State &state) {
  if (!Prepare()) {
    state.SkipWithError("no market store");
    return;
  }
  double sum = 0;
  for (auto _ : state) {
    for (const PushedQuote &p : g_stream) {
      if (p.quote.last == 0) continue;
      sum += p.stk.index + static_cast<double>(p.quote.last) + p.quote.volume + p.quote.lastVolume + p.quote.amount;
    }
    benchmark::DoNotOptimize(&sum);
  }
  state.SetItemsProcessed(state.iterations() * kQuotes);
}

BENCHMARK(BM_AlarmCheckQuote)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainQuotePass)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  const std::vector<BenchRatio> ratios = {
      {"BM_AlarmCheckQuote", "BM_PlainQuotePass", "CheckQuote, 100 alerts, 4,096 pushed quotes / plain pass"},
  };
  return RunBenchmarksWithRatios(argc, argv, ratios);
}
