// Statistical and moving-average built-in functions: window functions over the bars that
// end at the current bar (LLV, HHV, SUM, COUNT, MA, WMA, AVEDEV, DEVSQ, VAR, VARP, STD,
// STDP) and the recursive averages (SMA, DMA, EMA).
//
// Window: N is evaluated at the current bar t at every call; N < 0 gives 0; n = N
// truncated; n > 0 covers bars max(0, t - n + 1) .. t, n = 0 all bars 0 .. t. A window
// function keeps, per call site and pass, a ring of the window's argument values (up to
// 1,024 or 8,192 of them), so a pass evaluates its argument once per bar. The ring holds
// the window oldest first from `start`; when it slides, the value that leaves the window
// (the oldest, at `start`) is taken out of the running sum before its place is reused.
// A call whose N differs from the one its ring was laid out for computes in full.
#include <cmath>

#include "formula/NrBuiltins.h"
#include "formula/NrEvalSupport.h"
#include "formula/NrScratch.h"

namespace {

using nreval::ArgAt;
using nreval::EvalAt;
using nreval::EvalHere;
using nreval::HistoryGet;
using nreval::HistoryLength;
using nreval::HistoryPut;
using nreval::HistoryResume;
using nreval::kLargeRingSize;
using nreval::kRingSize;
using nreval::LargeRingBlock;
using nreval::RingBlock;
using nreval::ScratchContinue;
using nreval::ScratchHeader;
using nreval::ScratchId;
using nreval::ScratchRelease;
using nreval::ScratchTake;

inline bool IsLastBar(const CNrIndexContext *c) { return static_cast<uint64_t>(c->bar) + 1 >= c->barCount; }

// The window length of a call: false when N is negative (the function gives 0).
inline bool WindowLength(const CNrIndexContext *c, CNrIndexFunctionParam *args, uint64_t *n) {
  double N = EvalHere(ArgAt(args, 1), c);
  if (!(N >= 0.0)) return false;
  *n = static_cast<uint64_t>(nreval::TruncToInt64(N));
  return true;
}

// ---------------------------------------------------------------------------------------
// LLV, HHV, SUM, COUNT, MA, WMA.

enum class Ring { kLlv, kHhv, kSum, kCount, kMa, kWma };

inline double Sample(Ring kind, CNrIndexFunctionParam *x, const CNrIndexContext *c, uint32_t bar) {
  double v = EvalAt(x, c, bar);
  return kind == Ring::kCount ? (nreval::IsTrue(v) ? 1.0 : 0.0) : v;
}

inline bool SumsRunning(Ring kind) { return kind == Ring::kSum || kind == Ring::kCount || kind == Ring::kMa; }

// The result over k values given oldest first by at(i); `sum` is the running sum of the
// sum-based kinds.
template <typename At>
double Combine(Ring kind, uint32_t k, double sum, At at) {
  switch (kind) {
    case Ring::kSum:
    case Ring::kCount: return sum;
    case Ring::kMa: return sum / k;
    case Ring::kLlv: {
      double m = at(0);
      for (uint32_t i = 1; i < k; ++i) m = at(i) < m ? at(i) : m;
      return m;
    }
    case Ring::kHhv: {
      double m = at(0);
      for (uint32_t i = 1; i < k; ++i) m = at(i) > m ? at(i) : m;
      return m;
    }
    case Ring::kWma: {
      double w = 0.0;
      for (uint32_t i = 0; i < k; ++i) w += (i + 1.0) * at(i);
      return w / (k * (k + 1.0) / 2.0);
    }
  }
  return 0.0;
}

// The running state of the cumulative case (N = 0) after bar i, from the state after bar
// i - 1 (the value alone at bar 0).
inline double Accumulate(Ring kind, double state, double v, uint32_t i) {
  if (i == 0) return v;
  switch (kind) {
    case Ring::kLlv: return v < state ? v : state;
    case Ring::kHhv: return v > state ? v : state;
    case Ring::kWma: return state + (i + 1.0) * v;
    default: return state + v;
  }
}

inline double CumulativeResult(Ring kind, double state, uint32_t t) {
  switch (kind) {
    case Ring::kMa: return state / (t + 1.0);
    case Ring::kWma: return state / ((t + 1.0) * (t + 2.0) / 2.0);
    default: return state;
  }
}

inline __attribute__((always_inline)) double CumulativeRing(Ring kind, ScratchId id, const CNrIndexContext *c,
                                                            CNrIndexFunctionParam *x) {
  const uint32_t t = c->bar;
  auto *b = reinterpret_cast<RingBlock *>(ScratchContinue(id, c, x));
  if (b && b->n != 0) {
    ScratchRelease(id, &b->h);
    b = nullptr;
  }
  double state;
  if (b) {
    state = Accumulate(kind, b->running, Sample(kind, x, c, t), t);
    HistoryPut(c, x, t, state);
    b->running = state;
    b->h.lastBar = t;
    if (IsLastBar(c)) ScratchRelease(id, &b->h);
    return CumulativeResult(kind, state, t);
  }
  // From bar 0, or from the last bar the call's history holds: the same sums in the same
  // order either way.
  state = 0.0;
  uint32_t i = HistoryResume(x, t, &state);
  for (; i <= t; ++i) {
    state = Accumulate(kind, state, Sample(kind, x, c, i), i);
    HistoryPut(c, x, i, state);
  }
  if (!IsLastBar(c)) {
    if (auto *keep = reinterpret_cast<RingBlock *>(ScratchTake(id, c, x))) {
      keep->start = 0;
      keep->n = 0;
      keep->running = state;
    }
  }
  return CumulativeResult(kind, state, t);
}

// Inlined into each function, so the kind is known where it is tested.
inline __attribute__((always_inline)) double RingFunction(Ring kind, ScratchId id, const CNrIndexContext *c,
                                                          CNrIndexFunctionParam *args) {
  uint64_t n;
  if (!WindowLength(c, args, &n)) return 0.0;
  CNrIndexFunctionParam *x = args;
  if (n == 0) return CumulativeRing(kind, id, c, x);
  const uint32_t t = c->bar;
  const uint32_t k = n > t ? t + 1 : static_cast<uint32_t>(n);  // bars in the window

  auto *b = reinterpret_cast<RingBlock *>(ScratchContinue(id, c, x));
  if (b && b->n != n) {
    ScratchRelease(id, &b->h);
    b = nullptr;
  }
  if (b) {
    const double v = Sample(kind, x, c, t);
    const uint32_t held = n > t ? t : static_cast<uint32_t>(n);  // window before this step
    if (held < n) {
      // Still growing from bar 0: position i holds bar i.
      b->ring[held] = v;
      if (SumsRunning(kind)) b->running += v;
    } else {
      // Sliding: the oldest value leaves, the new one takes the next place.
      const uint32_t start = b->start;
      const double leaving = b->ring[start];
      b->ring[(start + n) % kRingSize] = v;
      b->start = (start + 1) % kRingSize;
      if (SumsRunning(kind)) b->running += v - leaving;
    }
    const uint32_t s = b->start;
    double r = Combine(kind, k, b->running, [b, s](uint32_t i) { return b->ring[(s + i) % kRingSize]; });
    b->h.lastBar = t;
    if (IsLastBar(c)) ScratchRelease(id, &b->h);
    return r;
  }

  const uint32_t from = t + 1 - k;
  RingBlock *keep = nullptr;
  if (n <= kRingSize && !IsLastBar(c)) keep = reinterpret_cast<RingBlock *>(ScratchTake(id, c, x));
  if (keep) {
    double sum = 0.0;
    for (uint32_t i = 0; i < k; ++i) {
      keep->ring[i] = Sample(kind, x, c, from + i);
      sum += keep->ring[i];
    }
    keep->start = 0;
    keep->n = static_cast<uint32_t>(n);
    keep->running = sum;
    return Combine(kind, k, sum, [keep](uint32_t i) { return keep->ring[i]; });
  }
  // No state: every value of the window evaluated for this call.
  switch (kind) {
    case Ring::kLlv:
    case Ring::kHhv: {
      double m = Sample(kind, x, c, from);
      for (uint32_t i = from + 1; i <= t; ++i) {
        double v = Sample(kind, x, c, i);
        if (kind == Ring::kLlv ? v < m : v > m) m = v;
      }
      return m;
    }
    case Ring::kWma: {
      double w = 0.0;
      for (uint32_t i = 0; i < k; ++i) w += (i + 1.0) * Sample(kind, x, c, from + i);
      return w / (k * (k + 1.0) / 2.0);
    }
    default: {
      double sum = 0.0;
      for (uint32_t i = from; i <= t; ++i) sum += Sample(kind, x, c, i);
      return kind == Ring::kMa ? sum / k : sum;
    }
  }
}

// ---------------------------------------------------------------------------------------
// AVEDEV, DEVSQ, VAR, VARP (STD and STDP through VAR and VARP).

enum class Dev { kAvedev, kDevsq, kVar, kVarp };

// Sums over a window are taken in four interleaved partial sums (values 0, 4, 8 ...; 1, 5,
// 9 ...; and so on), added together at the end: four independent chains of additions
// instead of one. The values are still reached in increasing order, and the same order
// serves every way of computing, so results do not depend on whether a ring was kept.
template <bool kSquares, typename At>
inline __attribute__((always_inline)) void WindowSums(uint32_t k, At at, double *sum, double *squares) {
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  double q0 = 0.0, q1 = 0.0, q2 = 0.0, q3 = 0.0;
  uint32_t i = 0;
  for (; i + 4 <= k; i += 4) {
    const double v0 = at(i), v1 = at(i + 1), v2 = at(i + 2), v3 = at(i + 3);
    s0 += v0;
    s1 += v1;
    s2 += v2;
    s3 += v3;
    if (kSquares) {
      q0 += v0 * v0;
      q1 += v1 * v1;
      q2 += v2 * v2;
      q3 += v3 * v3;
    }
  }
  double *lanes[3] = {&s0, &s1, &s2};
  double *squareLanes[3] = {&q0, &q1, &q2};
  for (uint32_t lane = 0; i < k; ++i, ++lane) {
    const double v = at(i);
    *lanes[lane] += v;
    if (kSquares) *squareLanes[lane] += v * v;
  }
  *sum = (s0 + s1) + (s2 + s3);
  if (kSquares) *squares = (q0 + q1) + (q2 + q3);
}

template <typename At>
inline __attribute__((always_inline)) double Deviation(Dev kind, uint32_t k, At at) {
  switch (kind) {
    case Dev::kAvedev:
    case Dev::kDevsq: {
      double sum;
      WindowSums<false>(k, at, &sum, nullptr);
      const double m = sum / k;
      double d;
      if (kind == Dev::kAvedev) {
        WindowSums<false>(k, [&](uint32_t i) { return std::fabs(at(i) - m); }, &d, nullptr);
        return d / k;
      }
      WindowSums<false>(k, [&](uint32_t i) { double e = at(i) - m; return e * e; }, &d, nullptr);
      return d;
    }
    case Dev::kVar:
    case Dev::kVarp: {
      if (k == 1) return 0.0;
      double sum, squares;
      WindowSums<true>(k, at, &sum, &squares);
      const double kk = k;
      return (kk * squares - sum * sum) / (kind == Dev::kVar ? kk * (kk - 1.0) : kk * kk);
    }
  }
  return 0.0;
}

inline __attribute__((always_inline)) double LargeRingFunction(Dev kind, ScratchId id, const CNrIndexContext *c,
                                                               CNrIndexFunctionParam *args) {
  uint64_t n;
  if (!WindowLength(c, args, &n)) return 0.0;
  CNrIndexFunctionParam *x = args;
  const uint32_t t = c->bar;
  const uint32_t k = (n == 0 || n > t) ? t + 1 : static_cast<uint32_t>(n);

  auto *b = reinterpret_cast<LargeRingBlock *>(ScratchContinue(id, c, x));
  if (b && (b->n != n || (n == 0 && t >= kLargeRingSize))) {
    // Another window, or the cumulative window has outgrown the ring.
    ScratchRelease(id, &b->h);
    b = nullptr;
  }
  if (b) {
    const double v = EvalHere(x, c);
    const uint32_t held = (n == 0 || n > t) ? t : static_cast<uint32_t>(n);
    if (held < k) {
      b->ring[held] = v;
    } else {
      const uint32_t start = b->start;
      b->ring[(start + n) % kLargeRingSize] = v;
      b->start = (start + 1) % kLargeRingSize;
    }
    const uint32_t s = b->start;
    const double *window = b->ring + s;
    // The window lies in one piece except for the calls where it wraps around the ring.
    double r = s + k <= kLargeRingSize
                   ? Deviation(kind, k, [window](uint32_t i) { return window[i]; })
                   : Deviation(kind, k, [b, s](uint32_t i) { return b->ring[(s + i) % kLargeRingSize]; });
    b->h.lastBar = t;
    if (IsLastBar(c)) ScratchRelease(id, &b->h);
    return r;
  }

  const uint32_t from = t + 1 - k;
  const bool fits = n == 0 ? t < kLargeRingSize : n <= kLargeRingSize;
  LargeRingBlock *keep = nullptr;
  if (fits && !IsLastBar(c)) keep = reinterpret_cast<LargeRingBlock *>(ScratchTake(id, c, x));
  if (keep) {
    for (uint32_t i = 0; i < k; ++i) keep->ring[i] = EvalAt(x, c, from + i);
    keep->start = 0;
    keep->n = static_cast<uint32_t>(n);
    return Deviation(kind, k, [keep](uint32_t i) { return keep->ring[i]; });
  }
  // No ring: the argument is evaluated at the window's bars in every sweep.
  return Deviation(kind, k, [x, c, from](uint32_t i) { return EvalAt(x, c, from + i); });
}

// ---------------------------------------------------------------------------------------
// Recursive averages. The state is the average at the last bar; the history of the call
// keeps it per bar, so a full computation continues from the bar before when it can.

struct Average {
  double y;
};

// Keeps the average reached at bar t for the next call of the pass.
void KeepAverage(ScratchId id, const CNrIndexContext *c, CNrIndexFunctionParam *x, double y) {
  if (IsLastBar(c)) return;
  if (ScratchHeader *keep = ScratchTake(id, c, x)) nreval::StatePayload<Average>(keep)->y = y;
}

// Continues the kept average, when the call continues its pass.
template <typename Step>
bool ContinueAverage(ScratchId id, const CNrIndexContext *c, CNrIndexFunctionParam *x, Step step, double *out) {
  ScratchHeader *b = ScratchContinue(id, c, x);
  if (!b) return false;
  Average *a = nreval::StatePayload<Average>(b);
  a->y = step(a->y);
  b->lastBar = c->bar;
  *out = a->y;
  if (IsLastBar(c)) ScratchRelease(id, b);
  return true;
}

// An average with Y(0) = X(0) and Y(i) = step(Y(i - 1), i): continued from the kept
// average when the call continues its pass, else run from where the history ends up to the
// current bar.
template <typename Step>
double RecursiveAverage(ScratchId id, const CNrIndexContext *c, CNrIndexFunctionParam *x, Step step) {
  const uint32_t t = c->bar;
  double y;
  if (ContinueAverage(id, c, x, [&](double prev) { return step(prev, t); }, &y)) {
    HistoryPut(c, x, t, y);
    return y;
  }
  y = 0.0;
  uint32_t i = HistoryResume(x, t, &y);
  for (; i <= t; ++i) {
    y = i == 0 ? EvalAt(x, c, 0) : step(y, i);
    HistoryPut(c, x, i, y);
  }
  KeepAverage(id, c, x, y);
  return y;
}

}  // namespace

double BuiltinLlv(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  return RingFunction(Ring::kLlv, nreval::kScratchLlv, c, a);
}
double BuiltinHhv(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  return RingFunction(Ring::kHhv, nreval::kScratchHhv, c, a);
}
double BuiltinSum(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  return RingFunction(Ring::kSum, nreval::kScratchSum, c, a);
}
double BuiltinCount(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  return RingFunction(Ring::kCount, nreval::kScratchCount, c, a);
}
double BuiltinMa(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  return RingFunction(Ring::kMa, nreval::kScratchMa, c, a);
}
double BuiltinWma(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  return RingFunction(Ring::kWma, nreval::kScratchWma, c, a);
}

double BuiltinAvedev(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  return LargeRingFunction(Dev::kAvedev, nreval::kScratchAvedev, c, a);
}
double BuiltinDevsq(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  return LargeRingFunction(Dev::kDevsq, nreval::kScratchDevsq, c, a);
}
double BuiltinVar(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  return LargeRingFunction(Dev::kVar, nreval::kScratchVar, c, a);
}
double BuiltinVarp(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  return LargeRingFunction(Dev::kVarp, nreval::kScratchVarp, c, a);
}
double BuiltinStd(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  double v = LargeRingFunction(Dev::kVar, nreval::kScratchVar, c, a);
  return v > 0.0 ? std::sqrt(v) : 0.0;
}
double BuiltinStdp(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  double v = LargeRingFunction(Dev::kVarp, nreval::kScratchVarp, c, a);
  return v > 0.0 ? std::sqrt(v) : 0.0;
}

// SMA(X, N, M): Y(0) = X(0), Y(i) = (M X(i) + (n - M) Y(i - 1)) / n with the N and M of
// the current bar; 0 unless N > 0, n > 0, M > 0 and M <= n.
double BuiltinSma(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  const double N = EvalHere(ArgAt(a, 1), c);
  const double M = EvalHere(ArgAt(a, 2), c);
  const int64_t n64 = nreval::TruncToInt64(N);
  if (!(N > 0.0) || n64 <= 0 || !(M > 0.0) || !(M <= static_cast<double>(n64))) return 0.0;
  const double n = static_cast<double>(n64);
  CNrIndexFunctionParam *x = a;
  const uint32_t t = c->bar;
  auto step = [&](double y, double v) { return (M * v + (n - M) * y) / n; };
  double y;
  if (ContinueAverage(nreval::kScratchSma, c, x, [&](double prev) { return step(prev, EvalHere(x, c)); }, &y)) {
    // The history holds averages of one N and M only.
    if (nreval::HistoryMatchTag(c, x, n, M)) HistoryPut(c, x, t, y);
    return y;
  }
  uint32_t i = 0;
  y = 0.0;
  if (nreval::HistoryMatchTag(c, x, n, M)) i = HistoryResume(x, t, &y);
  for (; i <= t; ++i) {
    double v = EvalAt(x, c, i);
    y = i == 0 ? v : step(y, v);
    HistoryPut(c, x, i, y);
  }
  KeepAverage(nreval::kScratchSma, c, x, y);
  return y;
}

// DMA(X, A): Y(0) = X(0); Y(i) = a X(i) + (1 - a) Y(i - 1) with a = A at bar i when
// 0 < a <= 1, else Y(i - 1) (X then not evaluated).
namespace {
inline double DmaStep(double y, CNrIndexFunctionParam *x, CNrIndexFunctionParam *alpha, const CNrIndexContext *c,
                      uint32_t i) {
  const double w = EvalAt(alpha, c, i);
  if (!(w > 0.0 && w <= 1.0)) return y;
  return w * EvalAt(x, c, i) + (1.0 - w) * y;
}
}  // namespace

double BuiltinDma(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  CNrIndexFunctionParam *x = a;
  CNrIndexFunctionParam *alpha = ArgAt(a, 1);
  return RecursiveAverage(nreval::kScratchDma, c, x,
                          [&](double y, uint32_t i) { return DmaStep(y, x, alpha, c, i); });
}

// EMA(X, N): Y(0) = X(0); Y(i) = (2 X(i) + (n - 1) Y(i - 1)) / (n + 1) with n = N at bar
// i, negative values taken as 0, truncated to an unsigned count.
namespace {
inline double EmaStep(double y, CNrIndexFunctionParam *x, CNrIndexFunctionParam *count, const CNrIndexContext *c,
                      uint32_t i) {
  const double n = nreval::TruncToUint32Clamped(EvalAt(count, c, i));
  return (2.0 * EvalAt(x, c, i) + (n - 1.0) * y) / (n + 1.0);
}
}  // namespace

double BuiltinEma(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  CNrIndexFunctionParam *x = a;
  CNrIndexFunctionParam *count = ArgAt(a, 1);
  return RecursiveAverage(nreval::kScratchEma, c, x,
                          [&](double y, uint32_t i) { return EmaStep(y, x, count, c, i); });
}
