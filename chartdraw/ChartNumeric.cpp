/*
 * Turns value ranges into axis steps and label precision, and tests points against line segments.
 * The functions share no state and work from their arguments alone.
 */
#include "chartdraw/ChartNumeric.h"

#include <cmath>
#include <cstdlib>

namespace {

// No finite double needs more decade steps than this to reach the mantissa.
constexpr int kMaxDecades = 400;

}  // namespace

void AxisStep(double span, double *step, int32_t *decimals) {
  double s = 1.0;
  int32_t d = 0;
  if (!std::isfinite(span) || !(span > 0.0)) {
    if (step) *step = s;
    if (decimals) *decimals = d;
    return;
  }
  double x = span;
  for (int i = 0; x < 1.0 && i < kMaxDecades; ++i) {
    x *= 10.0;
    s *= 0.1;
  }
  int32_t n = 0;
  for (int i = 0; x >= 10.0 && i < kMaxDecades; ++i) {
    x *= 0.1;
    s *= 10.0;
    ++n;
  }
  // x is now the mantissa and s its decade: a span of 1500 gives 1.5 and 1000, hence step 300.
  if (x <= 1.4) {
    s *= 0.2;
  } else if (x <= 2.1) {
    s *= 0.3;
  } else if (x <= 4.9) {
    s *= 0.5;
  }
  if (s < 0.0001) {
    d += 5;
  } else if (s < 0.001) {
    d += 4;
  } else if (s < 0.01) {
    d += 3;
  } else if (s < 0.1) {
    d += 2;
  } else if (s < 1.0) {
    d += 1;
  }
  // If the span was scaled down, s is at least 2 and d still 0, so this goes negative and is
  // clamped back to 0.
  d -= n;
  if (d < 0) d = 0;
  if (step) *step = s;
  if (decimals) *decimals = d;
}

int32_t DecimalsNeeded(double value) {
  double a = std::fabs(value);
  // Without this, zero would pass every trailing-zero test below and give -8.
  if (a < 1e-7) return 0;
  double f = a;
  for (int32_t n = 0; n < 5; ++n) {
    // The addition absorbs binary rounding just below a whole number, where floor would leave
    // almost 1.
    f = f - std::floor(f) + 3e-9;
    if (f < 1e-7) {
      if (n > 0) return n;
      // A whole number: count its trailing zeros.
      int32_t z = 0;
      // 1500 becomes 150, then 15, where 10 differs from 15: the result is -2.
      while (z > -8 && std::fabs(std::floor(a * 0.1 + 3e-9) * 10.0 - a) < 1e-7) {
        a *= 0.1;
        --z;
      }
      return z;
    }
    f *= 10.0;
  }
  return 5;
}

bool PointNearSegment(POINT p, POINT a, POINT b) {
  auto between = [](LONG v, LONG e1, LONG e2) { return e1 <= e2 ? (e1 <= v && v <= e2) : (e2 <= v && v <= e1); };
  if (a.x == b.x) return std::llabs(static_cast<int64_t>(p.x) - a.x) < 3 && between(p.y, a.y, b.y);
  if (a.y == b.y) return std::llabs(static_cast<int64_t>(p.y) - a.y) < 3 && between(p.x, a.x, b.x);
  if (!between(p.x, a.x, b.x)) return false;
  // Squares in doubles: exact for any coordinate the painters make, defined for any int.
  auto square = [](int64_t dx, int64_t dy) {
    const double x = static_cast<double>(dx), y = static_cast<double>(dy);
    return x * x + y * y;
  };
  const double d1 = square(static_cast<int64_t>(p.x) - a.x, static_cast<int64_t>(p.y) - a.y);
  const double d2 = square(static_cast<int64_t>(p.x) - b.x, static_cast<int64_t>(p.y) - b.y);
  const double d3 = square(static_cast<int64_t>(b.x) - a.x, static_cast<int64_t>(b.y) - a.y);
  // By the law of cosines l is twice the dot product of p-a and b-a, so l * l / (4 * d3) is the
  // squared projection. For (5,9) against (0,0)-(10,10): 106 - 280 * 280 / 800 = 8, which is near.
  // d3 is not 0, since equal x returned earlier.
  const double l = d1 - d2 + d3;
  return d1 - l * l / (4.0 * d3) < 9.0;
}
