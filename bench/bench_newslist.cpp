// A news view's headline list rebuilt from 5,000 headlines of the news index: GetLatest into
// the view's buffer, then the lines built with a branch of 16 keywords and a service-right
// check per headline (every arrival of headlines rebuilds every news view this way), against
// GetLatest of the same entries alone. At the end the ratio to the baseline is printed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "bench/BenchRatio.h"
#include "datacore/TNewsIndex.h"
#include "quoteviews/NewsList.h"
#include "quoteviews/NewsTypes.h"
#include "sim/SimRng.h"

namespace {

constexpr int kHeadlines = 5000;

NewsBranch g_branch{};
std::vector<NEWSITEM> g_buffer(kHeadlines);
std::vector<NewsLine> g_lines;

void Fill() {
  NewsIndex.Reserve(kHeadlines);
  static const char *const kWords[] = {"铜", "铝", "锌", "大豆", "玉米", "棉花", "白糖", "橡胶",
                                       "螺纹", "黄金", "白银", "原油", "燃油", "豆粕", "菜油", "股指"};
  sim::SimRng rng(7);
  for (int i = 0; i < kHeadlines; ++i) {
    NEWSITEM &n = NewsIndex.entries[i];
    n = NEWSITEM{};
    n.id = static_cast<DWORD>(i + 1);
    n.kindRead = static_cast<DWORD>(1 + i % 5) << 1 | (i % 7 == 0 ? 1u : 0u);
    const int day = 1 + (i / 400) % 28;
    const int minute = (i * 3) % 600;
    n.time = static_cast<DWORD>((8 + minute / 60) * 100 + minute % 60) << 20 | static_cast<DWORD>(240500 + day);
    std::snprintf(n.title, sizeof n.title, "期货市场快讯第%d号：%s现货报价走势", i + 1,
                  kWords[rng.Next() % 16]);
  }
  NewsIndex.count = kHeadlines;
  std::snprintf(g_branch.title, sizeof g_branch.title, " 金属 ");
  for (int k = 0; k < kNewsKeywords; ++k) std::snprintf(g_branch.keywords[k], sizeof g_branch.keywords[k], "%s", kWords[k]);
  // Most headlines match only a late keyword.
  std::swap(g_branch.keywords[0], g_branch.keywords[15]);
}

void BM_NewsListRebuild(benchmark::State &state) {
  const uint32_t rights = 0x1D;  // types 0, 2, 3, 4
  NewsListFilter filter;
  filter.branch = &g_branch;
  filter.hasRight = [rights](int type) { return type >= 0 && type < 32 && ((rights >> type) & 1) != 0; };
  for (auto _ : state) {
    const int n = NewsIndex.GetLatest(0, g_buffer.data(), kHeadlines);
    BuildNewsLines(g_buffer.data(), n, filter, &g_lines);
    benchmark::DoNotOptimize(g_lines.data());
  }
}

void BM_NewsGetLatest(benchmark::State &state) {
  for (auto _ : state) {
    const int n = NewsIndex.GetLatest(0, g_buffer.data(), kHeadlines);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(g_buffer.data());
  }
}

BENCHMARK(BM_NewsListRebuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewsGetLatest)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  Fill();
  const std::vector<BenchRatio> ratios = {
      {"BM_NewsListRebuild", "BM_NewsGetLatest",
       "news list, 5,000 headlines, 16 keywords, rights / GetLatest alone"},
  };
  return RunBenchmarksWithRatios(argc, argv, ratios);
}
