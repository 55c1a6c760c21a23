// Built-in functions that relate the current bar to other bars: REF and REFX, VALUEWHEN,
// BARSLAST, BARSSINCE, CROSS and LONGCROSS, the signal shapers BACKSET and FILTER, the
// zigzag ZIG and the two stop-and-reverse forms SAR and SAR_NORV.
//
// BACKSET, FILTER and ZIG compute the whole series on the first call of a pass and answer
// every later call of the pass from what they kept; REFX, BACKSET and ZIG read later bars
// and, with FILTER, SAR and SAR_NORV, are only ever calculated in full.
#include <cstring>

#include "elib/EMem.h"
#include "formula/NrBuiltins.h"
#include "formula/NrCalcReport.h"
#include "formula/NrEvalSupport.h"
#include "formula/NrScratch.h"
#include "platform/MessageBox.h"

namespace {

using nreval::ArgAt;
using nreval::CrossBlock;
using nreval::EvalAt;
using nreval::EvalHere;
using nreval::HistoryGet;
using nreval::HistoryLength;
using nreval::HistoryPut;
using nreval::HistoryResume;
using nreval::IsTrue;
using nreval::kCrossLookBack;
using nreval::ScratchContinue;
using nreval::ScratchHeader;
using nreval::ScratchId;
using nreval::ScratchRelease;
using nreval::ScratchTake;
using nreval::StatePayload;

inline bool IsLastBar(const CNrIndexContext *c) { return static_cast<uint64_t>(c->bar) + 1 >= c->barCount; }

// A one-double state carried from bar to bar (VALUEWHEN, BARSLAST, BARSSINCE).
struct Carried {
  double value;
};

// Continues the kept state of a call when the call continues its pass; `step` gives the
// result at the current bar from the result at the bar before.
template <typename Step>
bool ContinueCarried(ScratchId id, const CNrIndexContext *c, CNrIndexFunctionParam *key, Step step, double *out) {
  ScratchHeader *b = ScratchContinue(id, c, key);
  if (!b) return false;
  Carried *s = StatePayload<Carried>(b);
  s->value = step(s->value);
  b->lastBar = c->bar;
  *out = s->value;
  if (IsLastBar(c)) ScratchRelease(id, b);
  return true;
}

void KeepCarried(ScratchId id, const CNrIndexContext *c, CNrIndexFunctionParam *key, double value) {
  if (IsLastBar(c)) return;
  if (ScratchHeader *keep = ScratchTake(id, c, key)) StatePayload<Carried>(keep)->value = value;
}

}  // namespace

// REF(X, N): X(t - n), X(0) when the offset reaches before the first bar.
double BuiltinRef(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  const double N = EvalHere(ArgAt(a, 1), c);
  if (!(N >= 0.0)) return 0.0;
  const int64_t n = nreval::TruncToInt64(N);
  const uint32_t t = c->bar;
  return EvalAt(a, c, n < static_cast<int64_t>(t) ? t - static_cast<uint32_t>(n) : 0);
}

// REFX(X, N): X(t + n), X(last bar) beyond the last bar.
double BuiltinRefx(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  const double N = EvalHere(ArgAt(a, 1), c);
  if (!(N >= 0.0) || c->barCount == 0) return 0.0;
  const int64_t n = nreval::TruncToInt64(N);
  const uint32_t last = c->barCount - 1;
  const uint32_t t = c->bar;
  return EvalAt(a, c, n >= static_cast<int64_t>(last) - t ? last : t + static_cast<uint32_t>(n));
}

// VALUEWHEN(X, A): A at the latest bar up to t where X holds; 0 when there is none.
double BuiltinValueWhen(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  CNrIndexFunctionParam *x = a;
  CNrIndexFunctionParam *value = ArgAt(a, 1);
  const uint32_t t = c->bar;
  double r;
  auto step = [&](double before) { return IsTrue(EvalHere(x, c)) ? EvalHere(value, c) : before; };
  if (ContinueCarried(nreval::kScratchValueWhen, c, x, step, &r)) {
    HistoryPut(c, x, t, r);
    return r;
  }
  // Back from t; the result at a bar the history holds answers for every bar up to it.
  const uint32_t held = HistoryLength(x);
  r = 0.0;
  for (uint32_t i = t;; --i) {
    if (i < t && i < held) {
      HistoryGet(x, i, &r);
      break;
    }
    if (IsTrue(EvalAt(x, c, i))) {
      r = EvalAt(value, c, i);
      break;
    }
    if (i == 0) break;
  }
  HistoryPut(c, x, t, r);
  KeepCarried(nreval::kScratchValueWhen, c, x, r);
  return r;
}

// BARSLAST(X): bars since the latest bar where X holds, bar 0 counting as one.
double BuiltinBarslast(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  CNrIndexFunctionParam *x = a;
  const uint32_t t = c->bar;
  double r;
  auto step = [&](double before) { return IsTrue(EvalHere(x, c)) ? 0.0 : before + 1.0; };
  if (ContinueCarried(nreval::kScratchBarsLast, c, x, step, &r)) {
    HistoryPut(c, x, t, r);
    return r;
  }
  const uint32_t held = HistoryLength(x);
  for (uint32_t i = t;; --i) {
    if (i < t && i < held) {
      HistoryGet(x, i, &r);
      r += t - i;
      break;
    }
    if (i == 0 || IsTrue(EvalAt(x, c, i))) {
      r = t - i;
      break;
    }
  }
  HistoryPut(c, x, t, r);
  KeepCarried(nreval::kScratchBarsLast, c, x, r);
  return r;
}

// BARSSINCE(X): with f the first bar where X holds, t - f + 1 from bar f on (1 at f
// itself), 0 while X has never held; so 0 always means "never", whichever way a bar is
// reached. Once X has held it is not evaluated again.
double BuiltinBarssince(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  CNrIndexFunctionParam *x = a;
  const uint32_t t = c->bar;
  auto next = [&](double before, uint32_t i) {
    if (before != 0.0) return before + 1.0;
    return IsTrue(EvalAt(x, c, i)) ? 1.0 : 0.0;
  };
  double r;
  if (ContinueCarried(nreval::kScratchBarsSince, c, x, [&](double before) { return next(before, t); }, &r)) {
    HistoryPut(c, x, t, r);
    return r;
  }
  r = 0.0;
  uint32_t i = HistoryResume(x, t, &r);
  for (; i <= t; ++i) {
    r = next(r, i);
    HistoryPut(c, x, i, r);
  }
  KeepCarried(nreval::kScratchBarsSince, c, x, r);
  return r;
}

// ---------------------------------------------------------------------------------------
// CROSS and LONGCROSS: the rings hold A and B of bar t and up to 511 bars before it.

namespace {

// The pair of the bar `back` bars before the newest.
inline void PairBack(const CrossBlock *b, uint32_t back, double *a, double *v) {
  uint32_t pos = (b->newest + kCrossLookBack - back) % kCrossLookBack;
  *a = b->a[pos];
  *v = b->b[pos];
}

// CROSS: A(t) > B(t), and walking back past equal bars, the first unequal bar has A < B.
template <typename Pair>
double CrossDecision(uint32_t available, Pair pair) {
  double a, b;
  pair(0, &a, &b);
  if (a <= b) return 0.0;
  for (uint32_t back = 1; back < available; ++back) {
    pair(back, &a, &b);
    if (a < b) return 1.0;
    if (a > b) return 0.0;
  }
  return 0.0;
}

// LONGCROSS: A(t) > B(t), A <= B at the n - 1 bars before, A < B at bar t - n.
template <typename Pair>
double LongCrossDecision(uint32_t t, int64_t n, Pair pair) {
  double a, b;
  pair(0, &a, &b);
  if (a <= b) return 0.0;
  if (n <= 0 || static_cast<int64_t>(t) < n) return 0.0;
  for (uint32_t back = 1; back < n; ++back) {
    pair(back, &a, &b);
    if (a > b) return 0.0;
  }
  pair(static_cast<uint32_t>(n), &a, &b);
  return a < b ? 1.0 : 0.0;
}

// One of the two: `decide` (available pairs, pair accessor) gives the result.
template <typename Decide>
double CrossFunction(ScratchId id, const CNrIndexContext *c, CNrIndexFunctionParam *args, Decide decide) {
  CNrIndexFunctionParam *aArg = args;
  CNrIndexFunctionParam *bArg = ArgAt(args, 1);
  const uint32_t t = c->bar;
  const uint32_t span = t + 1 < kCrossLookBack ? t + 1 : kCrossLookBack;  // bars t - span + 1 .. t

  auto *block = reinterpret_cast<CrossBlock *>(ScratchContinue(id, c, args));
  if (block) {
    block->newest = (block->newest + 1) % kCrossLookBack;
    block->a[block->newest] = EvalHere(aArg, c);
    block->b[block->newest] = EvalHere(bArg, c);
    if (block->count < kCrossLookBack) ++block->count;
    double r = decide(block->count, [block](uint32_t back, double *a, double *b) { PairBack(block, back, a, b); });
    block->h.lastBar = t;
    if (IsLastBar(c)) ScratchRelease(id, &block->h);
    return r;
  }
  if (!IsLastBar(c)) block = reinterpret_cast<CrossBlock *>(ScratchTake(id, c, args));
  if (block) {
    // The look-back in increasing bar order, then decided from the rings.
    for (uint32_t i = 0; i < span; ++i) {
      const uint32_t bar = t + 1 - span + i;
      block->a[i] = EvalAt(aArg, c, bar);
      block->b[i] = EvalAt(bArg, c, bar);
    }
    block->count = span;
    block->newest = span - 1;
    return decide(span, [block](uint32_t back, double *a, double *b) { PairBack(block, back, a, b); });
  }
  // Without state: the bars as the decision needs them.
  return decide(span, [aArg, bArg, c, t](uint32_t back, double *a, double *b) {
    *a = EvalAt(aArg, c, t - back);
    *b = EvalAt(bArg, c, t - back);
  });
}

}  // namespace

double BuiltinCross(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  return CrossFunction(nreval::kScratchCross, c, a,
                       [](uint32_t available, auto pair) { return CrossDecision(available, pair); });
}

double BuiltinLongCross(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  int64_t n = nreval::TruncToInt64(EvalHere(ArgAt(a, 2), c));
  if (n > static_cast<int64_t>(kCrossLookBack) - 1) n = kCrossLookBack - 1;
  const uint32_t t = c->bar;
  return CrossFunction(nreval::kScratchLongCross, c, a,
                       [t, n](uint32_t, auto pair) { return LongCrossDecision(t, n, pair); });
}

// ---------------------------------------------------------------------------------------
// BACKSET, FILTER, ZIG: the whole series on the first call of a pass.

namespace {

struct WholeSeries {
  void *array;     // EMemAlloc: bits (BACKSET, FILTER) or points (ZIG)
  uint32_t count;  // ZIG: points held
};

inline bool Bit(const BYTE *bits, uint32_t i) { return (bits[i >> 3] >> (i & 7)) & 1; }
inline void SetBit(BYTE *bits, uint32_t i) { bits[i >> 3] |= static_cast<BYTE>(1u << (i & 7)); }

void ReportNoMemory(const CNrIndexContext *c) {
  if (c->bar == 0) ReportCalcOutOfMemoryLater(MB_OK | MB_ICONWARNING | MB_TOPMOST);
}

// The block of this call site for the pass, made and filled by `fill` (array, count out;
// false when memory is short) on the first call. Gives the block, or null when the answer
// is 0; `temporary` receives an array made for a last-bar call that keeps nothing.
template <typename Fill>
WholeSeries *SeriesFor(ScratchId id, const CNrIndexContext *c, CNrIndexFunctionParam *key, Fill fill,
                       WholeSeries *temporary) {
  if (ScratchHeader *b = nreval::ScratchFind(id, c, key)) return StatePayload<WholeSeries>(b);
  if (c->barCount == 0) return nullptr;
  if (IsLastBar(c)) {
    // Nothing to keep: the one answer from an array of its own.
    temporary->array = nullptr;
    temporary->count = 0;
    if (!fill(temporary)) {
      EMemFree(temporary->array);
      ReportNoMemory(c);
      return nullptr;
    }
    return temporary;
  }
  ScratchHeader *b = ScratchTake(id, c, key);
  if (!b) {
    ReportNoMemory(c);
    return nullptr;
  }
  WholeSeries *s = StatePayload<WholeSeries>(b);
  s->array = nullptr;
  s->count = 0;
  if (!fill(s)) {
    ScratchRelease(id, b);  // frees the array too
    ReportNoMemory(c);
    return nullptr;
  }
  return s;
}

// Releases the block after the call for the last bar (or the temporary array).
void DoneWith(ScratchId id, const CNrIndexContext *c, CNrIndexFunctionParam *key, WholeSeries *s,
              WholeSeries *temporary) {
  if (s == temporary) {
    EMemFree(temporary->array);
    return;
  }
  if (!IsLastBar(c)) return;
  if (ScratchHeader *b = nreval::ScratchFind(id, c, key)) ScratchRelease(id, b);
}

BYTE *NewBits(uint32_t count) { return static_cast<BYTE *>(EMemAlloc((static_cast<size_t>(count) + 7) / 8)); }

}  // namespace

// BACKSET(X, N): bars i - n + 1 .. i set for every bar i where X holds, n = round(N) of
// the first call's bar.
double BuiltinBackset(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  CNrIndexFunctionParam *x = a;
  auto fill = [&](WholeSeries *s) {
    BYTE *bits = NewBits(c->barCount);
    if (!bits) return false;
    s->array = bits;
    const int64_t n = nreval::RoundHalfUp(EvalHere(ArgAt(a, 1), c));
    if (n <= 0) return true;
    uint64_t setFrom = 0;  // bits below this are decided; each bit is set once
    for (uint32_t i = 0; i < c->barCount; ++i) {
      if (!IsTrue(EvalAt(x, c, i))) continue;
      uint64_t low = static_cast<uint64_t>(n) > i ? 0 : i - static_cast<uint64_t>(n) + 1;
      if (low < setFrom) low = setFrom;
      for (uint64_t j = low; j <= i; ++j) SetBit(bits, static_cast<uint32_t>(j));
      setFrom = static_cast<uint64_t>(i) + 1;
    }
    return true;
  };
  WholeSeries temporary;
  WholeSeries *s = SeriesFor(nreval::kScratchBackset, c, x, fill, &temporary);
  if (!s) return 0.0;
  double r = c->bar < c->barCount && Bit(static_cast<BYTE *>(s->array), c->bar) ? 1.0 : 0.0;
  DoneWith(nreval::kScratchBackset, c, x, s, &temporary);
  return r;
}

// FILTER(X, N): a bar where X holds is kept and the next n bars are passed over, n =
// round(N) of the first call's bar (a negative n passes over none).
double BuiltinFilter(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  CNrIndexFunctionParam *x = a;
  auto fill = [&](WholeSeries *s) {
    BYTE *bits = NewBits(c->barCount);
    if (!bits) return false;
    s->array = bits;
    int64_t n = nreval::RoundHalfUp(EvalHere(ArgAt(a, 1), c));
    if (n < 0) n = 0;
    uint64_t i = 0;
    while (i < c->barCount) {
      if (IsTrue(EvalAt(x, c, static_cast<uint32_t>(i)))) {
        SetBit(bits, static_cast<uint32_t>(i));
        i += static_cast<uint64_t>(n) + 1;
      } else {
        ++i;
      }
    }
    return true;
  };
  WholeSeries temporary;
  WholeSeries *s = SeriesFor(nreval::kScratchFilter, c, x, fill, &temporary);
  if (!s) return 0.0;
  double r = c->bar < c->barCount && Bit(static_cast<BYTE *>(s->array), c->bar) ? 1.0 : 0.0;
  DoneWith(nreval::kScratchFilter, c, x, s, &temporary);
  return r;
}

// ZIG(K, N): the zigzag through the turning points of the price chosen by K (0 open,
// 1 high, 2 low, 3 close, 4 highs for tops and lows for bottoms) with a reversal of at
// least N percent, interpolated between the points.
namespace {

struct ZigPoint {
  uint32_t bar;
  uint32_t price;  // raw
};

// Whether the price moved from `from` to `to` by at least r of `from` (down: a fall, else
// a rise), in double precision on the raw prices. A move away from 0 counts as unbounded;
// no move from 0 counts as none.
bool MovedBy(uint32_t from, uint32_t to, double r, bool down) {
  const double d = down ? static_cast<double>(from) - to : static_cast<double>(to) - from;
  if (from == 0) return d > 0.0;
  return d / from >= r;
}

bool ZigPoints(const CNrIndexContext *c, int64_t k, double r, WholeSeries *s) {
  const BarRecord *bars = c->bars;
  const uint32_t count = c->barCount;
  auto *points = static_cast<ZigPoint *>(EMemAlloc(sizeof(ZigPoint) * static_cast<size_t>(count)));
  if (!points) return false;
  s->array = points;
  uint32_t n = 0;
  auto P = [&](uint32_t i) -> uint32_t {
    switch (k) {
      case 0: return bars[i].open;
      case 1: return bars[i].high;
      case 2: return bars[i].low;
      default: return bars[i].close;
    }
  };
  const bool hl = k == 4;
  if (count < 3) {
    for (uint32_t i = 0; i < count; ++i) points[n++] = {i, hl ? bars[i].close : P(i)};
    s->count = n;
    return true;
  }
  if (hl) {
    if (bars[1].close < bars[0].close) {
      points[n++] = {0, bars[0].high};
      points[n++] = {1, bars[1].low};
    } else {
      points[n++] = {0, bars[0].low};
      points[n++] = {1, bars[1].high};
    }
  } else {
    points[n++] = {0, P(0)};
    points[n++] = {1, P(1)};
  }
  uint32_t A = 0;
  uint32_t B = 1;
  for (uint32_t i = 2; i < count; ++i) {
    const bool rising = bars[A].close <= bars[B].close;
    const bool last = i + 1 == count;
    if (rising) {
      const uint32_t from = hl ? bars[B].high : P(B);
      const uint32_t to = hl ? bars[i].low : P(i);
      if (MovedBy(from, to, r, true)) {
        points[n++] = {i, to};
        A = B;
        B = i;
        continue;
      }
    } else {
      const uint32_t from = hl ? bars[B].low : P(B);
      const uint32_t to = hl ? bars[i].high : P(i);
      if (MovedBy(from, to, r, false)) {
        points[n++] = {i, to};
        A = B;
        B = i;
        continue;
      }
    }
    // The leg's end moves to a new extreme.
    const uint32_t end = rising ? (hl ? bars[i].high : P(i)) : (hl ? bars[i].low : P(i));
    const uint32_t endB = rising ? (hl ? bars[B].high : P(B)) : (hl ? bars[B].low : P(B));
    const bool extends = rising ? end >= endB : end <= endB;
    if (extends) {
      points[n - 1] = {i, end};
      B = i;
    } else if (last) {
      points[n++] = {i, hl ? (rising ? bars[i].low : bars[i].high) : P(i)};
    }
  }
  s->count = n;
  return true;
}

double ZigValue(const WholeSeries *s, uint32_t t, uint32_t divisor) {
  const auto *points = static_cast<const ZigPoint *>(s->array);
  const uint32_t n = s->count;
  if (n == 0 || divisor == 0) return 0.0;
  double raw;
  if (t <= points[0].bar) {
    raw = points[0].price;
  } else if (t >= points[n - 1].bar) {
    raw = points[n - 1].price;
  } else {
    // points[lo].bar <= t < points[hi].bar
    uint32_t lo = 0;
    uint32_t hi = n - 1;
    while (hi - lo > 1) {
      uint32_t mid = lo + (hi - lo) / 2;
      if (points[mid].bar <= t) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    const ZigPoint &a = points[lo];
    const ZigPoint &b = points[hi];
    raw = a.price + (static_cast<double>(t) - a.bar) * (static_cast<double>(b.price) - a.price) /
                        (static_cast<double>(b.bar) - a.bar);
  }
  return raw / divisor;
}

}  // namespace

double BuiltinZig(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  if (!c->bars) return 0.0;
  auto fill = [&](WholeSeries *s) {
    int64_t k = nreval::TruncToInt64(EvalHere(a, c));
    if (k < 0 || k > 4) k = 3;
    const double r = EvalHere(ArgAt(a, 1), c) * 0.01;
    return ZigPoints(c, k, r, s);
  };
  WholeSeries temporary;
  WholeSeries *s = SeriesFor(nreval::kScratchZig, c, a, fill, &temporary);
  if (!s) return 0.0;
  double r = ZigValue(s, c->bar, c->priceDivisor);
  DoneWith(nreval::kScratchZig, c, a, s, &temporary);
  return r;
}

// ---------------------------------------------------------------------------------------
// SAR and SAR_NORV. Prices are the raw integers of the bars; the result is divided by the
// price divisor. A full computation is a fresh start at its bar; a continued one carries
// the trend (1 turned up, 2 rising, -1 turned down, -2 falling), extreme point,
// acceleration factor and last value.

namespace {

struct SarState {
  int32_t trend;
  double ep;
  double af;
  double sar;
};

struct SarInputs {
  uint32_t t;
  uint32_t wFrom, wTo;  // look-back window
  uint32_t eFrom, eTo;  // extreme window
  double step;          // S %
  double limit;         // M %
  double af0;
};

double Highest(const BarRecord *bars, uint32_t from, uint32_t to) {
  uint32_t m = bars[from].high;
  for (uint32_t i = from + 1; i <= to; ++i) m = bars[i].high > m ? bars[i].high : m;
  return m;
}

double Lowest(const BarRecord *bars, uint32_t from, uint32_t to) {
  uint32_t m = bars[from].low;
  for (uint32_t i = from + 1; i <= to; ++i) m = bars[i].low < m ? bars[i].low : m;
  return m;
}

// The window bounds and step of a call; false for a period that gives 0.
bool SarSetup(const CNrIndexContext *c, CNrIndexFunctionParam *a, SarInputs *in) {
  if (!c->bars || c->bar >= c->barCount) return false;
  const double N = EvalHere(a, c);
  const int64_t n = nreval::TruncToInt64(N);
  if (!(N > 0.0) || n <= 0) return false;
  const uint32_t t = c->bar;
  in->t = t;
  in->wFrom = static_cast<int64_t>(t) > n ? t - static_cast<uint32_t>(n) : 0;
  in->wTo = t > 0 ? t - 1 : 0;
  in->eFrom = in->wFrom + 1 < t ? in->wFrom + 1 : t;
  in->eTo = t;
  in->step = EvalHere(ArgAt(a, 1), c) * 0.01;
  in->limit = EvalHere(ArgAt(a, 2), c) * 0.01;
  in->af0 = in->step < in->limit ? in->step : in->limit;
  return true;
}

inline double Raise(double af, const SarInputs &in) {
  af += in.step;
  return af > in.limit ? in.limit : af;
}

inline bool FallingStart(const BarRecord *bars, const SarInputs &in) {
  return bars[in.t > 0 ? in.t - 1 : 0].close < bars[in.wFrom].open;
}

void SarStep(const BarRecord *bars, const SarInputs &in, SarState *s, bool fresh) {
  const BarRecord &bar = bars[in.t];
  auto fromAbove = [&]() {  // the SAR above the bars: a turn up or the falling trend
    s->sar = Highest(bars, in.wFrom, in.wTo);
    if (bar.high > s->sar) {
      s->trend = 1;
    } else {
      s->trend = -2;
      s->af = in.af0;
      s->ep = Lowest(bars, in.eFrom, in.eTo);
    }
  };
  auto fromBelow = [&]() {
    s->sar = Lowest(bars, in.wFrom, in.wTo);
    if (bar.low >= s->sar) {
      s->trend = 2;
      s->af = in.af0;
      s->ep = Highest(bars, in.eFrom, in.eTo);
    } else {
      s->trend = -1;
    }
  };
  if (fresh) {
    if (FallingStart(bars, in)) {
      fromAbove();
    } else {
      fromBelow();
    }
    return;
  }
  switch (s->trend) {
    case 1: fromBelow(); return;
    case -1: fromAbove(); return;
    case 2: {
      const double sar = s->sar + (s->ep - s->sar) * s->af;
      s->sar = sar;
      if (sar <= bar.low) {
        if (bar.high > s->ep) s->af = Raise(s->af, in);
        s->ep = Highest(bars, in.eFrom, in.eTo);
      } else {
        s->trend = -1;
      }
      return;
    }
    default: {  // -2
      const double sar = s->sar + (s->ep - s->sar) * s->af;
      s->sar = sar;
      if (bar.high > sar) {
        s->trend = 1;
      } else {
        if (bar.low < s->ep) s->af = Raise(s->af, in);
        s->ep = Lowest(bars, in.eFrom, in.eTo);
      }
      return;
    }
  }
}

void SarNorvStep(const BarRecord *bars, const SarInputs &in, SarState *s, bool fresh) {
  const BarRecord &bar = bars[in.t];
  const BarRecord &before = bars[in.t > 0 ? in.t - 1 : 0];
  const double hh = Highest(bars, in.wFrom, in.wTo);
  const double ll = Lowest(bars, in.wFrom, in.wTo);
  auto falling = [&]() {
    s->af = in.af0;
    s->sar = hh + (ll - hh) * in.af0;
    s->trend = bar.close <= s->sar ? -2 : 1;
  };
  auto rising = [&]() {
    s->af = in.af0;
    s->sar = ll + (hh - ll) * in.af0;
    s->trend = s->sar <= bar.close ? 2 : -1;
  };
  if (fresh) {
    if (FallingStart(bars, in)) {
      falling();
    } else {
      rising();
    }
    return;
  }
  switch (s->trend) {
    case 1: rising(); return;
    case -1: falling(); return;
    case 2:
      if (bar.high > before.high) s->af = Raise(s->af, in);
      s->sar = s->sar + (hh - s->sar) * s->af;
      s->trend = s->sar <= bar.close ? 2 : -1;
      return;
    default:  // -2
      if (bar.low < before.low) s->af = Raise(s->af, in);
      s->sar = s->sar + (ll - s->sar) * s->af;
      s->trend = bar.close <= s->sar ? -2 : 1;
      return;
  }
}

template <typename Step>
double SarFunction(ScratchId id, const CNrIndexContext *c, CNrIndexFunctionParam *a, Step step) {
  SarInputs in;
  if (!SarSetup(c, a, &in)) return 0.0;
  SarState state{};
  if (ScratchHeader *b = ScratchContinue(id, c, a)) {
    SarState *kept = StatePayload<SarState>(b);
    step(c->bars, in, kept, false);
    state = *kept;
    b->lastBar = c->bar;
    if (IsLastBar(c)) ScratchRelease(id, b);
  } else {
    step(c->bars, in, &state, true);
    if (!IsLastBar(c)) {
      if (ScratchHeader *keep = ScratchTake(id, c, a)) *StatePayload<SarState>(keep) = state;
    }
  }
  return c->priceDivisor ? state.sar / c->priceDivisor : 0.0;
}

}  // namespace

double BuiltinSar(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  return SarFunction(nreval::kScratchSar, c, a, SarStep);
}

double BuiltinSarNorv(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  return SarFunction(nreval::kScratchSarNorv, c, a, SarNorvStep);
}
