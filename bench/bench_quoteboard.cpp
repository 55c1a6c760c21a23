// The quote board's painting against plain fills of the same surface, for a block of 1,000
// and of 7,168 rows, 16 columns of the default scheme and 40 visible rows:
//   - the whole visible grid (title row and 40 data rows through the cell painter) against
//     one fill of the grid's rectangle;
//   - 1,000 pushed quotes (the row looked up in the board's row index as Notify code 0 does,
//     its change recorded and its 16 cells repainted) against copying one row's rectangle 1,000 times;
//   - one highlight timer pass with every visible row changed (each row's mark ends and the
//     row is repainted) against the same fill as the first.
//   - the three row sorts (by position, by code, by server keys) over 7,168 rows that are
//     random, already sorted, reversed or all equal, against std::stable_sort of the same
//     rows by the same keys.
// At the end the ratios to the baselines are printed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "datacore/TBlockGroup.h"
#include "datacore/TDataIO.h"
#include "datacore/TUtilData.h"
#include "platform/Gdi.h"
#include "platform/Profile.h"
#include "platform/Surface.h"
#include "quoteviews/ColumnSchemes.h"
#include "quoteviews/ReportCells.h"
#include "quoteviews/ReportRows.h"
#include "quoteviews/ReportSort.h"
#include "sim/DataFixtures.h"
#include "sim/MarketFixtures.h"

namespace {

constexpr int kColumns = 16;
constexpr int kVisible = 40;
constexpr int kRowHeight = 20;
constexpr int kColumnWidth = 60;
constexpr int kPushes = 1000;

std::string g_root;
std::unique_ptr<TDataIO> g_store;

// The store goes first because its teardown writes the snapshots back into the folder that is
// removed last. Prepare registers this with atexit after the globals are constructed, so it runs
// before their destructors.
void Cleanup() {
  g_store.reset();
  FreeColumnSchemes();
  if (!g_root.empty()) sim::RemoveTree(g_root);
}

// One market of 7,168 instruments with quotes.
bool Prepare() {
  // Only the first call builds the folder and the store; later benchmarks share them.
  if (g_store != nullptr) return true;
  g_root = sim::MakeTempFolder("bench-quoteboard");
  std::atexit(Cleanup);
  setenv("APPDATA", (g_root + "/appdata").c_str(), 1);
  const sim::InstallTree tree = sim::MakeInstallTree(g_root);
  sim::WriteSharedSettingIni(tree.cfg, sim::SettingOptions{});
  std::vector<MKINFO> records = sim::FixtureMarketRecords(kMaxReportRows);
  // Keeps market 0 alone, the market that every row built in this benchmark points to.
  records.resize(1);
  sim::WriteMarketInstall(tree, records, kMaxReportRows);
  platform::FlushProfileCache();
  InitUtilData(tree.bin.c_str());
  g_store = std::make_unique<TDataIO>();
  // Rows use instrument indexes 0 to kMaxReportRows - 1, so a store with fewer instruments could
  // not back the largest board.
  if (TDataIO::status != 0 || TDataIO::Market(0) == nullptr || TDataIO::Market(0)->count < kMaxReportRows) return false;
  // Has to come before any Board is made, as its constructor copies the column ids out of
  // ColumnSchemes[0].
  LoadColumnSchemes(nullptr);
  return true;
}

// A board's surface, fonts and rows.
struct Board {
  platform::Surface surface;
  HDC dc = nullptr;
  HFONT font = nullptr;
  std::vector<ReportRow> rows;
  ReportPaintState state;
  int fields[kColumns];
  HBRUSH brush = nullptr;

  explicit Board(int rowCount) {
    // 16 x 60 = 960 pixels wide and (40 + 1) x 20 = 820 high; the extra row is the title.
    surface.Resize(kColumns * kColumnWidth, (kVisible + 1) * kRowHeight, 0);
    dc = platform::CreateSurfaceDC(&surface);
    font = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FF_SWISS, "宋体");
    rows.resize(static_cast<size_t>(rowCount));
    for (int i = 0; i < rowCount; ++i) rows[i].stk = STKPTR(0, 0, static_cast<WORD>(i));
    // One font fills all three slots, which is why the destructor deletes it only once.
    state.fonts = {font, font, font};
    // The paint state points into the vector, so rows must not be resized after this.
    state.rows = rows.data();
    state.rowCount = rowCount;
    // Row 1 is off the page being painted: with 1,000 rows that page starts at row 961.
    state.currentRow = 1;
    state.block = TBlockGroup::GetBlock(0);
    for (int c = 0; c < kColumns; ++c) fields[c] = ColumnSchemes[0].ids[c];
    brush = CreateSolidBrush(RGB(0, 0, 0));
  }
  ~Board() {
    DeleteObject(brush);
    DeleteObject(font);
    // The surface is a member and so outlives this body; the DC that draws on it is gone before it
    // is destroyed.
    platform::DeleteSurfaceDC(dc);
  }
  RECT CellRect(int column, int gridRow) const {
    // The right edge stops one pixel short of the next column, while the bottom edge meets the
    // next row: column 1 of grid row 1 gives left 60, top 20, right 119, bottom 40.
    return RECT{column * kColumnWidth, gridRow * kRowHeight, (column + 1) * kColumnWidth - 1,
                (gridRow + 1) * kRowHeight};
  }
  // The visible grid rows 1..40 show rows top..top+39 (grid row numbers top + n).
  void PaintRow(int top, int gridRow) {
    // Place 0 on the surface is the title row, so the first data row lands on place 1. With top =
    // 961, grid row 961 goes to place 1 and grid row 1,000 to place 40.
    const int place = gridRow - top + 1;
    for (int c = 0; c < kColumns; ++c) PaintReportCell(dc, state, fields[c], c, gridRow, CellRect(c, place));
  }
  void PaintVisible(int top) {
    // Grid row 0 is the title row and stays at the top whichever page is shown.
    for (int c = 0; c < kColumns; ++c) PaintReportCell(dc, state, fields[c], c, 0, CellRect(c, 0));
    for (int n = 0; n < kVisible; ++n) PaintRow(top, top + n);
  }
  void Fill() {
    const RECT all{0, 0, surface.width, surface.height};
    FillRect(dc, &all, brush);
  }
};

// Grid rows count from 1, so 1,000 rows give 961 and 7,168 rows give 7,129. Needs at least
// kVisible rows, or the result falls below 1.
int TopOf(int rows) { return rows - kVisible + 1; }  // the last page

void BM_PaintVisibleGrid(benchmark::State &state) {
  if (!Prepare()) return state.SkipWithError("no market store");
  Board board(static_cast<int>(state.range(0)));
  for (auto _ : state) board.PaintVisible(TopOf(board.state.rowCount));
}
BENCHMARK(BM_PaintVisibleGrid)->Arg(1000)->Arg(kMaxReportRows)->Unit(benchmark::kMicrosecond);

// The filled area is the same for both row counts; the argument is there so that each painted case
// has a partner of the same size.
void BM_FillGrid(benchmark::State &state) {
  if (!Prepare()) return state.SkipWithError("no market store");
  Board board(static_cast<int>(state.range(0)));
  for (auto _ : state) board.Fill();
}
BENCHMARK(BM_FillGrid)->Arg(1000)->Arg(kMaxReportRows)->Unit(benchmark::kMicrosecond);

void BM_PushedQuotes(benchmark::State &state) {
  if (!Prepare()) return state.SkipWithError("no market store");
  Board board(static_cast<int>(state.range(0)));
  const int rowCount = board.state.rowCount;
  const int top = TopOf(rowCount);
  // Pushes for instruments of the visible rows, so that each one is repainted.
  std::vector<STKPTR> pushed;
  // top counts from 1 and the vector from 0, hence top - 1. With 1,000 rows the pushes walk
  // indexes 960 to 999 and start over, so each visible row is pushed 25 times.
  for (int i = 0; i < kPushes; ++i) pushed.push_back(board.rows[static_cast<size_t>(top - 1 + i % kVisible)].stk);
  ReportRowIndex index;
  // Built once outside the timing. It stays valid because the loop changes only the marks of a
  // row, not its instrument or position.
  index.Rebuild(board.rows.data(), rowCount);
  for (auto _ : state) {
    for (const STKPTR &s : pushed) {
      // Used without a check, since every pushed instrument was taken from the rows that were
      // indexed. The result counts from 0, so PaintRow below gets r + 1.
      const int r = index.Find(s);
      board.rows[static_cast<size_t>(r)].changeMask = MARK_LAST;
      board.rows[static_cast<size_t>(r)].changeTick = 0;
      board.PaintRow(top, r + 1);
    }
  }
}
BENCHMARK(BM_PushedQuotes)->Arg(1000)->Arg(kMaxReportRows)->Unit(benchmark::kMillisecond);

void BM_CopyRowRect(benchmark::State &state) {
  if (!Prepare()) return state.SkipWithError("no market store");
  Board board(static_cast<int>(state.range(0)));
  platform::Surface source;
  // The source is exactly one row high, so every copy moves the same 960 x 20 pixels.
  source.Resize(kColumns * kColumnWidth, kRowHeight, 0x102030);
  HDC from = platform::CreateSurfaceDC(&source);
  for (auto _ : state) {
    for (int i = 0; i < kPushes; ++i) {
      // Cycles over the 40 data rows and leaves the title alone: i = 0 copies to y = 20, i = 39 to
      // y = 800, and i = 40 is back at 20.
      BitBlt(board.dc, 0, (1 + i % kVisible) * kRowHeight, kColumns * kColumnWidth, kRowHeight, from, 0, 0, SRCCOPY);
    }
  }
  platform::DeleteSurfaceDC(from);
}
BENCHMARK(BM_CopyRowRect)->Arg(1000)->Arg(kMaxReportRows)->Unit(benchmark::kMillisecond);

void BM_HighlightPass(benchmark::State &state) {
  if (!Prepare()) return state.SkipWithError("no market store");
  Board board(static_cast<int>(state.range(0)));
  const int rowCount = board.state.rowCount;
  const int top = TopOf(rowCount);
  // Matches the tick handed to ExpireHighlights below; with marks set at 50, each is 50 ticks old
  // when the pass runs.
  board.state.tick = 100;
  for (auto _ : state) {
    state.PauseTiming();
    // The pass ends the marks, so they are set again before each one, outside the timing;
    // otherwise later iterations would find nothing to repaint.
    for (int n = 0; n < kVisible; ++n) {
      board.rows[static_cast<size_t>(top - 1 + n)].changeMask = MARK_LAST;
      board.rows[static_cast<size_t>(top - 1 + n)].changeTick = 50;
    }
    state.ResumeTiming();
    // The callback receives grid row numbers, counted from 1 like top, which is what PaintRow
    // expects.
    ExpireHighlights(board.rows.data(), rowCount, top, kVisible, 100, [&](int gridRow) { board.PaintRow(top, gridRow); });
  }
}
BENCHMARK(BM_HighlightPass)->Arg(1000)->Arg(kMaxReportRows)->Unit(benchmark::kMicrosecond);

// ---- Row sorts ----

enum SortKind { kByPosition, kByCode, kByValue };
// The values of both enums serve as benchmark arguments and as indexes into the name tables below,
// and loops run from the first to the last of each. A new value needs a name at the same place.
enum Arrangement { kRandom, kSorted, kReversed, kAllEqual };
const char *const kSortNames[] = {"position", "code", "value"};
const char *const kArrangementNames[] = {"random", "sorted", "reversed", "equal"};

// The code of a row, for the baseline's comparison (market and category first).
std::string CodeKey(const ReportRow &r) {
  const STKNAME *e = TDataIO::GetNameEntry(r.stk.Packed());
  std::string k(1, static_cast<char>(e->market));
  k += static_cast<char>(e->category);
  // strnlen bounds the copy, because a code that fills its field has no terminator.
  k.append(e->code, strnlen(e->code, sizeof e->code));
  return k;
}

// 7,168 rows with their keys in the arrangement: "sorted" is the order the sort makes
// (positions and codes ascending, values largest first, as with D = 1).
struct SortInput {
  std::vector<ReportRow> rows;
  std::vector<double> keys;

  // Builds the rows in natural order, then derives the arrangement as a permutation of indexes, so
  // that each row and its key move together.
  SortInput(SortKind kind, Arrangement arrangement) {
    rows.resize(kMaxReportRows);
    keys.resize(kMaxReportRows);
    // The fixed seed gives BM_SortRows and BM_StableSortRows identical input for the same
    // arguments.
    std::mt19937 rng(7);
    for (int i = 0; i < kMaxReportRows; ++i) {
      rows[static_cast<size_t>(i)] = ReportRow{};
      // For the all-equal case every row is the same instrument with the same ordinal and key, so
      // rows tie under each of the three sorts.
      rows[static_cast<size_t>(i)].stk = STKPTR(0, 0, static_cast<WORD>(arrangement == kAllEqual ? 0 : i));
      rows[static_cast<size_t>(i)].ordinal = static_cast<WORD>(arrangement == kAllEqual ? 0 : i);
      // Keys run from 0 to 99,999 / 7, about 14,285.6, and may repeat, so the value sort can meet
      // ties in the other arrangements too.
      keys[static_cast<size_t>(i)] = arrangement == kAllEqual ? 1.0 : static_cast<double>(rng() % 100000) / 7.0;
    }
    if (arrangement == kAllEqual) return;
    std::vector<int> order(static_cast<size_t>(kMaxReportRows));
    for (int i = 0; i < kMaxReportRows; ++i) order[static_cast<size_t>(i)] = i;
    auto before = [&](int a, int b) {
      const ReportRow &x = rows[static_cast<size_t>(a)];
      const ReportRow &y = rows[static_cast<size_t>(b)];
      if (kind == kByPosition) return x.ordinal < y.ordinal;
      if (kind == kByCode) return CodeKey(x) < CodeKey(y);
      return keys[static_cast<size_t>(a)] > keys[static_cast<size_t>(b)];
    };
    if (arrangement == kRandom) std::shuffle(order.begin(), order.end(), rng);
    // The reversed arrangement is sorted first as well, then turned round on the next line; rows
    // with equal keys therefore end up in reverse order too.
    if (arrangement == kSorted || arrangement == kReversed) std::stable_sort(order.begin(), order.end(), before);
    if (arrangement == kReversed) std::reverse(order.begin(), order.end());
    std::vector<ReportRow> r2;
    std::vector<double> k2;
    for (int i : order) {
      r2.push_back(rows[static_cast<size_t>(i)]);
      k2.push_back(keys[static_cast<size_t>(i)]);
    }
    rows.swap(r2);
    keys.swap(k2);
  }
};

void BM_SortRows(benchmark::State &state) {
  if (!Prepare()) return state.SkipWithError("no market store");
  const auto kind = static_cast<SortKind>(state.range(0));
  const SortInput input(kind, static_cast<Arrangement>(state.range(1)));
  std::vector<ReportRow> rows;
  std::vector<double> keys;
  for (auto _ : state) {
    state.PauseTiming();
    // The sorts work in place, so each iteration starts from a fresh copy; without it every pass
    // after the first would be given sorted rows. The copying is not timed.
    rows = input.rows;
    keys = input.keys;
    state.ResumeTiming();
    // kind is fixed for the run, so exactly one of the three sorts is timed. The final 1 is the
    // direction that SortInput's sorted arrangement follows.
    if (kind == kByPosition) SortRowsByPosition(rows.data(), keys.data(), kMaxReportRows, 1);
    if (kind == kByCode) SortRowsByCode(rows.data(), keys.data(), kMaxReportRows, 1);
    if (kind == kByValue) SortRowsByValue(rows.data(), keys.data(), kMaxReportRows, 1);
    benchmark::DoNotOptimize(rows.data());
  }
}

// The baseline: std::stable_sort of the rows (with their keys) by the same key.
void BM_StableSortRows(benchmark::State &state) {
  if (!Prepare()) return state.SkipWithError("no market store");
  const auto kind = static_cast<SortKind>(state.range(0));
  const SortInput input(kind, static_cast<Arrangement>(state.range(1)));
  // Row and key travel in one item, so the baseline also keeps them paired while it sorts.
  struct Item {
    ReportRow row;
    double key;
    const STKNAME *name;
  };
  std::vector<Item> items;
  for (auto _ : state) {
    state.PauseTiming();
    items.clear();
    for (size_t i = 0; i < input.rows.size(); ++i) items.push_back({input.rows[i], input.keys[i], nullptr});
    state.ResumeTiming();
    if (kind == kByPosition) {
      std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) { return a.row.ordinal < b.row.ordinal; });
    } else if (kind == kByCode) {
      // The names are looked up inside the timed part, once per row and not once per comparison,
      // since SortRowsByCode is also handed only rows and keys.
      for (Item &i : items) i.name = TDataIO::GetNameEntry(i.row.stk.Packed());
      std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) {
        if (a.name->market != b.name->market) return a.name->market < b.name->market;
        if (a.name->category != b.name->category) return a.name->category < b.name->category;
        // Compares the whole fixed-length field, so a code without a terminator is no special
        // case.
        return std::memcmp(a.name->code, b.name->code, sizeof a.name->code) < 0;
      });
    } else {
      // Larger keys come first, the same order SortInput uses for values.
      std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) { return a.key > b.key; });
    }
    benchmark::DoNotOptimize(items.data());
  }
}

void SortArgs(benchmark::internal::Benchmark *b) {
  // Three kinds by four arrangements give 12 cases. Both sort benchmarks apply the same list, so
  // each case has its baseline.
  for (int kind = kByPosition; kind <= kByValue; ++kind) {
    for (int arrangement = kRandom; arrangement <= kAllEqual; ++arrangement) b->Args({kind, arrangement});
  }
}
BENCHMARK(BM_SortRows)->Apply(SortArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableSortRows)->Apply(SortArgs)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  std::vector<BenchRatio> ratios;
  // These strings have to equal the Arg values above as they appear in benchmark names; 7168
  // stands for kMaxReportRows and must change with it.
  for (const char *rows : {"1000", "7168"}) {
    const std::string n = rows;
    ratios.push_back({"BM_PaintVisibleGrid/" + n, "BM_FillGrid/" + n, "visible grid painted, " + n + " rows / fill"});
    ratios.push_back({"BM_PushedQuotes/" + n, "BM_CopyRowRect/" + n, "1,000 pushes, " + n + " rows / row copies"});
    // BM_FillGrid is the baseline for both the full paint and the highlight pass.
    ratios.push_back({"BM_HighlightPass/" + n, "BM_FillGrid/" + n, "highlight pass, " + n + " rows / fill"});
  }
  for (int kind = kByPosition; kind <= kByValue; ++kind) {
    for (int arrangement = kRandom; arrangement <= kAllEqual; ++arrangement) {
      // Arguments appear in a benchmark's name in the order given to Args: kind 1 with arrangement
      // 2 gives BM_SortRows/1/2, the sort by code of reversed rows.
      const std::string args = "/" + std::to_string(kind) + "/" + std::to_string(arrangement);
      ratios.push_back({"BM_SortRows" + args, "BM_StableSortRows" + args,
                        std::string("sort by ") + kSortNames[kind] + ", 7168 rows " + kArrangementNames[arrangement] +
                            " / std::stable_sort"});
    }
  }
  return RunBenchmarksWithRatios(argc, argv, ratios);
}
