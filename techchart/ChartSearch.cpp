#include "techchart/ChartSearch.h"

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

}  // namespace

int FindBarByTime(const BarRecord *bars, int count, PACKTIME time) {
  if (bars == nullptr) return -1;
  return FindTime(count, time, [bars](int i) { return bars[i].time; });
}

int FindTimeIndex(const uint32_t *times, int count, uint32_t time) {
  if (times == nullptr) return -1;
  return FindTime(count, time, [times](int i) { return times[i]; });
}
