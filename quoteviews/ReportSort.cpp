#include "quoteviews/ReportSort.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"

namespace {

// The cocktail sort over elements 0 .. n - 1: `bad(i)` is true when elements i and i + 1
// are out of order, `swap(i)` exchanges them. `bad` may return -1 to stop the sort.
template <typename Bad, typename Swap>
bool CocktailSort(int n, Bad bad, Swap swap) {
  int lo = 0;
  int hi = n - 1;
  while (lo < hi) {
    int b = lo;
    for (int i = lo; i < hi; ++i) {
      const int r = bad(i);
      if (r < 0) return false;
      if (r > 0) {
        swap(i);
        b = i;
      }
    }
    int c = b;
    for (int i = b; i > lo; --i) {
      const int r = bad(i - 1);
      if (r < 0) return false;
      if (r > 0) {
        swap(i - 1);
        c = i;
      }
    }
    lo = c;
    hi = b;
  }
  return true;
}

void SwapRows(ReportRow *rows, double *keys, int i, int j) {
  std::swap(rows[i], rows[j]);
  if (keys != nullptr) std::swap(keys[i], keys[j]);
}

// True when key `later` must go before key `earlier`.
bool KeyOutOfOrder(double earlier, double later, int d) { return d != 0 ? later > earlier : later < earlier; }

// The order of two name entries: market, category, then the code as unsigned bytes up to
// its end. Below 0 when a goes first (ascending).
int CompareCodes(const STKNAME *a, const STKNAME *b) {
  int cmp = static_cast<int>(a->market) - static_cast<int>(b->market);
  if (cmp == 0) cmp = static_cast<int>(a->category) - static_cast<int>(b->category);
  for (size_t k = 0; cmp == 0 && k < sizeof a->code; ++k) {
    const auto x = static_cast<unsigned char>(a->code[k]);
    const auto y = static_cast<unsigned char>(b->code[k]);
    cmp = static_cast<int>(x) - static_cast<int>(y);
    if (x == 0 || y == 0) break;
  }
  return cmp;
}

// -1 when either row has no name entry, 1 when rows i and i + 1 are out of code order.
int CodeOutOfOrder(const ReportRow *rows, int i, int d) {
  const STKNAME *a = TDataIO::GetNameEntry(rows[i].stk.Packed());
  const STKNAME *b = TDataIO::GetNameEntry(rows[i + 1].stk.Packed());
  if (a == nullptr || b == nullptr) return -1;
  const int cmp = CompareCodes(a, b);
  return d != 0 ? cmp > 0 : cmp < 0;
}

// The cocktail sort exchanges only neighbours that are strictly out of order, so the order
// it ends with is the stable order of the comparison: std::stable_sort gives it in
// n log n. `first(a, b)` is true when row a goes before row b.
template <typename First>
void StableSortRows(ReportRow *rows, double *keys, int count, First first) {
  if (count < 2) return;
  std::vector<int> order(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) order[static_cast<size_t>(i)] = i;
  std::stable_sort(order.begin(), order.end(), first);
  std::vector<ReportRow> sortedRows(static_cast<size_t>(count));
  std::vector<double> sortedKeys(keys != nullptr ? static_cast<size_t>(count) : 0);
  for (int i = 0; i < count; ++i) {
    sortedRows[static_cast<size_t>(i)] = rows[order[static_cast<size_t>(i)]];
    if (keys != nullptr) sortedKeys[static_cast<size_t>(i)] = keys[order[static_cast<size_t>(i)]];
  }
  std::copy(sortedRows.begin(), sortedRows.end(), rows);
  if (keys != nullptr) std::copy(sortedKeys.begin(), sortedKeys.end(), keys);
}

struct ReplyRecord {
  BYTE market = 0;
  WORD index = 0;
  float a = 0;
  float b = 0;
  float c = 0;
};

ReplyRecord ReadRecord(const BYTE *p, int size) {
  ReplyRecord r;
  r.market = p[0];
  r.index = static_cast<WORD>(p[1] | p[2] << 8);
  std::memcpy(&r.a, p + 3, 4);
  if (size >= 11) std::memcpy(&r.b, p + 7, 4);
  if (size >= 15) std::memcpy(&r.c, p + 11, 4);
  return r;
}

DWORD PriceDivisor(const STKPTR &stk) {
  const STKNAME *e = TDataIO::GetNameEntry(stk.Packed());
  return e != nullptr ? e->priceDivisor : 0;
}

// The quote record of market m, instrument index i, when it lies inside the store.
STKREAL *QuoteRecord(int m, int i) {
  TMarketData *market = TDataIO::Market(m);
  if (market == nullptr || market->quotes == nullptr || i < 0 || i >= market->count) return nullptr;
  return &market->quotes[i];
}

// Field 14's benchmark: the change in percent of instrument 0 of the market; *usable is
// false when its reference price is 0 (or the record does not exist).
double Benchmark(int market, bool *usable) {
  const STKREAL *q = QuoteRecord(market, 0);
  *usable = q != nullptr && q->reference != 0;
  if (!*usable || q->last == 0) return 0.0;
  return (static_cast<double>(q->last) - q->reference) * 100.0 / q->reference;
}

}  // namespace

bool IsLocalSortField(int field) { return field == 0 || field == 1 || field == 9; }

bool IsUnsortedField(int field) { return field == 22 || field == 23 || (field >= 30 && field <= 33); }

double MissingSortKey(int d) { return d != 0 ? 0.0 : 1e15; }

int SortReplyRecordSize(int field) {
  switch (field) {
    case 10: case 11: case 13: case 14: case 20: case 21:
      return 11;
    case 12:
      return 15;
    default:
      return 8;
  }
}

void SortRowsByPosition(ReportRow *rows, double *keys, int count, int d) {
  if (rows == nullptr) return;
  StableSortRows(rows, keys, count, [&](int a, int b) {
    return d != 0 ? rows[a].ordinal < rows[b].ordinal : rows[a].ordinal > rows[b].ordinal;
  });
}

bool SortRowsByCode(ReportRow *rows, double *keys, int count, int d) {
  if (rows == nullptr) return true;
  std::vector<const STKNAME *> names(static_cast<size_t>(count > 0 ? count : 0));
  bool allNamed = true;
  for (int i = 0; i < count && allNamed; ++i) {
    names[static_cast<size_t>(i)] = TDataIO::GetNameEntry(rows[i].stk.Packed());
    allNamed = names[static_cast<size_t>(i)] != nullptr;
  }
  if (!allNamed) {
    // A row without a name entry stops the exchange sort where it stands.
    return CocktailSort(count, [&](int i) { return CodeOutOfOrder(rows, i, d); },
                        [&](int i) { SwapRows(rows, keys, i, i + 1); });
  }
  StableSortRows(rows, keys, count, [&](int a, int b) {
    const int cmp = CompareCodes(names[static_cast<size_t>(a)], names[static_cast<size_t>(b)]);
    return d != 0 ? cmp < 0 : cmp > 0;
  });
  return true;
}

void SortRowsByValue(ReportRow *rows, double *keys, int count, int d) {
  if (rows == nullptr || keys == nullptr) return;
  for (int gap = count / 2; gap >= 1; gap /= 2) {
    for (int s = 0; s < gap; ++s) {
      for (int k = s + gap; k < count; k += gap) {
        if (KeyOutOfOrder(keys[k - gap], keys[k], d)) SwapRows(rows, keys, k - gap, k);
      }
    }
  }
  // The exchange of neighbours that follows ends in the stable order of the keys, except
  // that a key that is not a number is out of order with nothing: it stays where it is and
  // no row passes it. So each run between such keys is stably sorted on its own.
  int start = 0;
  while (start < count) {
    int end = start;
    while (end < count && !std::isnan(keys[end])) ++end;
    StableSortRows(rows + start, keys + start, end - start,
                   [&, base = keys + start](int a, int b) { return KeyOutOfOrder(base[b], base[a], d); });
    start = end + 1;
  }
}

void SortContractsByValue(STKPTR *handles, double *keys, int count, int places, int d) {
  if (handles == nullptr || keys == nullptr) return;
  for (int i = 0; i < places && i < count; ++i) {
    for (int j = count - 1; j > i; --j) {
      if (KeyOutOfOrder(keys[j - 1], keys[j], d)) {
        std::swap(handles[j - 1], handles[j]);
        std::swap(keys[j - 1], keys[j]);
      }
    }
  }
}

void SortReplyKeys(int field, const BYTE *data, size_t size, const ReportRow *rows, int count, int d,
                   double *keys) {
  if (rows == nullptr || keys == nullptr || count <= 0) return;
  const double missing = MissingSortKey(d);
  const int recordSize = SortReplyRecordSize(field);
  size_t offset = 0;
  if (field == 14) offset = static_cast<size_t>(recordSize);  // the leading record is not read

  bool benchmarkUsable = false;
  const double benchmark = field == 14 ? Benchmark(rows[0].stk.market, &benchmarkUsable) : 0.0;

  for (int i = 0; i < count; ++i) {
    // The fallback of a row the reply does not cover or whose condition fails.
    double fallback = missing;
    if (field == 12 || field == 20 || field == 21) fallback = 0.0;
    if (field == 13) fallback = 1.0;

    const bool readable = data != nullptr && offset <= size && size - offset >= static_cast<size_t>(recordSize);
    if (!readable) {
      keys[i] = fallback;
      continue;
    }
    const ReplyRecord r = ReadRecord(data + offset, recordSize);
    offset += static_cast<size_t>(recordSize);
    const double a = r.a;
    const double b = r.b;
    const double c = r.c;
    const bool bWhole = static_cast<long long>(std::trunc(std::isfinite(b) ? b : 0.0)) != 0;

    double key = fallback;
    switch (field) {
      case 10: {
        const DWORD div = PriceDivisor(rows[i].stk);
        if (div != 0) key = (a - b) / div;
        break;
      }
      case 11:
      case 21:
        if (bWhole) key = (a - b) * 100.0 / b;
        break;
      case 12:
        if (std::isfinite(c) && static_cast<long long>(std::trunc(c)) != 0) key = (a - b) * 100.0 / c;
        break;
      case 13:
        if (b > 0.01 && b < 100000000.0) {
          const TMarketData *m = TDataIO::Market(rows[i].stk.market);
          if (m != nullptr) {
            const MKCATEGORY &cat = m->info.categories[m->GetCategory(rows[i].stk.index)];
            key = static_cast<double>(cat.tradingMinutes) * a / b / (cat.minuteIndex + 1.0);
          }
        }
        break;
      case 14:
        if (bWhole && benchmarkUsable) key = (a - b) * 100.0 / b - benchmark;
        break;
      case 20:
        if (a + b > 0) key = (a - b) * 100.0 / (a + b);
        break;
      default: {
        const DWORD div = PriceDivisor(rows[i].stk);
        if (div != 0) key = a / div;
        break;
      }
    }
    // A damaged reply may carry values that do not compare: they count as missing.
    if (std::isnan(key)) key = missing;
    keys[i] = key;

    if (field == 21) {
      STKREAL *q = QuoteRecord(r.market, r.index);
      if (q != nullptr) q->quickChange = static_cast<float>(key);
    }
  }
}
