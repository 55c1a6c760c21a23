#include "datacore/ChartSearch.h"

#include <initializer_list>

namespace {

// Binary search over [0, count - 1] of a series whose i-th time is timeAt(i).
template <typename TimeAt>
int FindTime(int count, uint32_t time, TimeAt timeAt) {
  if (count <= 0) return -1;
  if (time < timeAt(0) || time > timeAt(count - 1)) return -1;
  int lo = 0;
  int hi = count - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const uint32_t t = timeAt(mid);
    if (t == time) return mid;
    if (time < t) {
      // Between the previous bar and this one: no bar has the time.
      if (mid > 0 && timeAt(mid - 1) < time) return -1;
      hi = mid - 1;
    } else {
      if (mid + 1 < count && timeAt(mid + 1) > time) return -1;
      lo = mid + 1;
    }
  }
  return -1;
}

// The bar found last on this thread, by series. Paintings ask for the bars of the shown
// times one after another, and the legends for the newest bar: the found bar's successor,
// the found bar itself and the newest bar are tried before the search. A guess is taken only
// when its time is there once (its neighbours' times differ), which is the index the search
// gives too.
struct FoundBar {
  const BarRecord *bars = nullptr;
  int index = -1;
};
thread_local FoundBar g_foundBar;

bool OnlyBarAt(const BarRecord *bars, int count, int i, PACKTIME time) {
  return i >= 0 && i < count && bars[i].time == time && (i == 0 || bars[i - 1].time != time) &&
         (i + 1 == count || bars[i + 1].time != time);
}

}  // namespace

int FindBarByTime(const BarRecord *bars, int count, PACKTIME time) {
  if (bars == nullptr || count <= 0) return -1;
  FoundBar &found = g_foundBar;
  if (found.bars == bars) {
    for (const int guess : {found.index + 1, found.index}) {
      if (OnlyBarAt(bars, count, guess, time)) {
        found.index = guess;
        return guess;
      }
    }
  }
  if (OnlyBarAt(bars, count, count - 1, time)) return count - 1;
  const int at = FindTime(count, time, [bars](int i) { return bars[i].time; });
  if (at >= 0) found = FoundBar{bars, at};
  return at;
}

int FindTimeIndex(const uint32_t *times, int count, uint32_t time) {
  if (times == nullptr) return -1;
  return FindTime(count, time, [times](int i) { return times[i]; });
}
