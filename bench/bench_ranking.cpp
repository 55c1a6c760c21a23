// One stage of the ranking board against reading its reply file, in the same run: a block
// of 7,168 members of one fixture market, the stage-1 reply file (11-byte records) read,
// one value computed per member (the prices written into the quote records), the first 20
// places ordered and their list entries built, against only reading the same file. At the
// end the ratio to the baseline is printed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "datacore/TDataIO.h"
#include "datacore/TUtilData.h"
#include "platform/Files.h"
#include "platform/Profile.h"
#include "quoteviews/InteSortStages.h"
#include "quoteviews/ReportSort.h"
#include "sim/DataFixtures.h"
#include "sim/MarketFixtures.h"
#include "sim/SimRng.h"

namespace {

constexpr int kMembers = kRankingMaxMembers;

std::string g_root;
std::string g_reply;
std::unique_ptr<TDataIO> g_store;
std::vector<STKPTR> g_block;

// Releases the store before deleting the folder it was loaded from. An empty g_root means that no
// folder was made.
void Cleanup() {
  g_store.reset();
  if (!g_root.empty()) sim::RemoveTree(g_root);
}

bool Prepare() {
  if (g_store != nullptr) return true;
  g_root = sim::MakeTempFolder("bench-ranking");
  // Registered as soon as the folder exists, so a failure further down still removes it. Handlers
  // registered during main run before the globals constructed ahead of main are destroyed, so
  // g_store and g_root are still usable in Cleanup.
  std::atexit(Cleanup);
  setenv("APPDATA", (g_root + "/appdata").c_str(), 1);
  const sim::InstallTree tree = sim::MakeInstallTree(g_root);
  sim::WriteSharedSettingIni(tree.cfg, sim::SettingOptions{});
  std::vector<MKINFO> records = sim::FixtureMarketRecords(kMembers);
  // Only the first market is kept, since every member of the block refers to market 0.
  records.resize(1);
  sim::WriteMarketInstall(tree, records, kMembers);
  platform::FlushProfileCache();
  InitUtilData(tree.bin.c_str());
  g_store = std::make_unique<TDataIO>();
  // The block uses indexes 0 to kMembers - 1, so a market with fewer instruments cannot serve it.
  if (TDataIO::status != 0 || TDataIO::markets[0] == nullptr || TDataIO::markets[0]->count < kMembers) return false;

  sim::SimRng rng(5);
  std::string bytes;
  for (int i = 0; i < kMembers; ++i) {
    g_block.push_back(STKPTR(0, 0, static_cast<WORD>(i)));
    // Record layout: byte 0 stays zero, bytes 1-2 hold the index, 3-6 the last price and 7-10 the
    // close. The fields are unaligned, hence memcpy. 7,168 records make 78,848 bytes.
    char r[11] = {};
    const WORD index = static_cast<WORD>(i);
    std::memcpy(r + 1, &index, 2);
    // Draws of 250 and 30 give a close of 1250 and a last price of 1180. The close is at least
    // 1000, so it is never zero.
    const float close = static_cast<float>(1000 + rng.Below(5000));
    const float last = close + static_cast<float>(rng.Below(200)) - 100.0f;
    std::memcpy(r + 3, &last, 4);
    std::memcpy(r + 7, &close, 4);
    bytes.append(r, sizeof r);
  }
  g_reply = g_root + "/reply.tmp";
  return sim::WriteBytes(g_reply, bytes.data(), bytes.size());
}

// Both benchmarks read through this function, so opening the file and allocating the buffer weigh
// on both sides of the ratio. The result is cut to the bytes really read, and is empty if the open
// or the read fails.
std::vector<uint8_t> ReadReply() {
  std::vector<uint8_t> data(static_cast<size_t>(kMembers) * 11);
  HANDLE file = CreateFile(g_reply.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD got = 0;
  if (file != INVALID_HANDLE_VALUE) {
    if (!ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &got, nullptr)) got = 0;
    CloseHandle(file);
  }
  data.resize(got);
  return data;
}

void BM_RankingStage(benchmark::State &state) {
  if (!Prepare()) {
    state.SkipWithError("no market store");
    return;
  }
  // Sized before the loop so that the iterations reuse this storage.
  std::vector<STKPTR> members(g_block.size());
  std::vector<double> values(g_block.size());
  std::vector<ISCI> entries;
  for (auto _ : state) {
    const std::vector<uint8_t> data = ReadReply();
    // The sort works on members in place, so each iteration must start again from the block's
    // original order. Otherwise later rounds would be given partly ordered input.
    members = g_block;
    ComputeRankingValues(1, false, data.data(), data.size(), members.data(), kMembers, RankingDay{}, true,
                         values.data());
    const int places = RankingPlaces(20, kMembers);
    // Needs the values computed just above. Only the first places positions are read afterwards,
    // where members[k] and values[k] must belong together.
    SortContractsByValue(members.data(), values.data(), kMembers, places, 1);
    // clear keeps the capacity, so only the first iteration has to grow the list.
    entries.clear();
    for (int k = 0; k < places; ++k) entries.push_back(MakeRankingEntry(0, members[k], values[k]));
    benchmark::DoNotOptimize(entries.data());
  }
  state.SetItemsProcessed(state.iterations() * kMembers);
}

// Baseline: the same reply file read.
void BM_ReadReplyFile(benchmark::State &state) {
  if (!Prepare()) {
    state.SkipWithError("no market store");
    return;
  }
  for (auto _ : state) {
    const std::vector<uint8_t> data = ReadReply();
    benchmark::DoNotOptimize(data.data());
  }
  // Counts members, not bytes, as the ranking stage does, so the two item rates compare directly.
  state.SetItemsProcessed(state.iterations() * kMembers);
}

BENCHMARK(BM_RankingStage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadReplyFile)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  // The first two strings must equal the function names registered with BENCHMARK: the measured
  // one, then its baseline.
  const std::vector<BenchRatio> ratios = {
      {"BM_RankingStage", "BM_ReadReplyFile", "one ranking stage, 7,168 members / reading its reply file"},
  };
  return RunBenchmarksWithRatios(argc, argv, ratios);
}
