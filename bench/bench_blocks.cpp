// The user-block editor's code filter against a plain scan in the same run: a market block
// of 7,168 instruments filtered for a two-letter pinyin text (prefix tests of code and
// name, then the pinyin match of every name), against a hand-written prefix test of the
// same names. At the end the ratio to the baseline is printed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "datacore/TBlockGroup.h"
#include "datacore/TDataIO.h"
#include "datacore/TUtilData.h"
#include "platform/Profile.h"
#include "quoteviews/BlockEditorModel.h"
#include "quoteviews/PinyinMatch.h"
#include "sim/DataFixtures.h"
#include "sim/MarketFixtures.h"

namespace {

// "HT" matches the initials of 沪铜 (one product in sixteen of the metals market).
const char *const kPinyinText = "HT";

std::string g_root;
std::unique_ptr<TDataIO> g_store;
std::unique_ptr<TBlockGroup> g_blocks;
PinyinTable g_table{};

void Cleanup() {
  g_blocks.reset();
  g_store.reset();
  if (!g_root.empty()) sim::RemoveTree(g_root);
}

// benchmark::DoNotOptimize is given the rows' address (its const form): with this g++ and
// benchmark 1.7 its non-const form on a local int has read the count back as 0.

// One market of 7,168 instruments and the block store on it.
const BLOCKINFO *MarketBlock() {
  if (g_blocks == nullptr) {
    g_root = sim::MakeTempFolder("bench-blocks");
    std::atexit(Cleanup);
    setenv("APPDATA", (g_root + "/appdata").c_str(), 1);
    const sim::InstallTree tree = sim::MakeInstallTree(g_root);
    sim::SettingOptions options;
    sim::WriteSharedSettingIni(tree.cfg, options);
    std::vector<MKINFO> records = sim::FixtureMarketRecords(kMaxBlockMembers);
    records.resize(1);
    sim::WriteMarketInstall(tree, records, kMaxBlockMembers);
    platform::FlushProfileCache();
    InitUtilData(tree.bin.c_str());
    g_store = std::make_unique<TDataIO>();
    g_blocks = std::make_unique<TBlockGroup>();
    LoadPinyinTable(&g_table);
  }
  return TBlockGroup::GetBlock(0);
}

void BM_CodeFilterPinyin(benchmark::State &state) {
  const BLOCKINFO *block = MarketBlock();
  if (block == nullptr || block->count != kMaxBlockMembers) {
    state.SkipWithError("no market block of 7,168 instruments");
    return;
  }
  std::vector<BLOCKITEM> rows(kMaxCandidates);
  std::vector<STKNAME> names(kMaxCandidates);
  int found = 0;
  for (auto _ : state) {
    found = FilterBlockMembers(*block, kPinyinText, &g_table, rows.data(), names.data(), kMaxCandidates);
    benchmark::DoNotOptimize(rows.data());
  }
  state.counters["found"] = found;
}

// Baseline: the same members' entries, code and name tested for the text as a prefix.
void BM_PlainPrefixScan(benchmark::State &state) {
  const BLOCKINFO *block = MarketBlock();
  if (block == nullptr) {
    state.SkipWithError("no market block");
    return;
  }
  std::vector<BLOCKITEM> rows(kMaxCandidates);
  const size_t length = std::strlen(kPinyinText);
  int found = 0;
  for (auto _ : state) {
    found = 0;
    for (int i = 0; i < block->count; ++i) {
      const STKNAME *e = TDataIO::GetNameEntry(block->members[i].stk.Packed());
      if (e == nullptr) continue;
      if (strncasecmp(e->code, kPinyinText, length) == 0 || std::strncmp(e->name, kPinyinText, length) == 0) {
        rows[found++] = block->members[i];
      }
    }
    benchmark::DoNotOptimize(rows.data());
  }
  state.counters["found"] = found;
}

BENCHMARK(BM_CodeFilterPinyin)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainPrefixScan)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  const std::vector<BenchRatio> ratios = {
      {"BM_CodeFilterPinyin", "BM_PlainPrefixScan", "code filter \"HT\" over 7,168 instruments / prefix scan"},
  };
  return RunBenchmarksWithRatios(argc, argv, ratios);
}
