// Statistical and moving-average functions: every window function against a loop written
// from its definition, the warm-up bars, and the recursive averages.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <span>

#include "formula/tests/EvalTestUtil.h"

using namespace eval_test;

namespace {

using Window = std::span<const double>;  // the window's values, oldest first

// Compares window functions with a slow, direct calculation of their definitions, and recursive
// averages with a plain step-by-step recursion. BruteForce looks a function up in kDefinitions,
// cuts the window for each bar and applies the definition to it, while Series runs the same call
// through the evaluator. The input series also comes from Series, so both sides start from the
// same numbers. Small hand-calculated cases pin down the warm-up bars separately.
double Sum(const Window &w) {
  double s = 0;
  for (double v : w) s += v;
  return s;
}

// Works from the sum and the sum of squares instead of deviations from the mean. For 12 and 13 the
// numerator is 2 * 313 - 25 * 25 = 1, so the sample variance is 1 / 2 and the population variance
// 1 / 4.
double Variance(const Window &w, bool sample) {
  double k = static_cast<double>(w.size());
  // One value has no spread, and the sample divisor k * (k - 1) would be 0.
  if (w.size() == 1) return 0;
  double squares = 0;
  for (double v : w) squares += v * v;
  double s = Sum(w);
  // For nearly equal values, rounding can leave this difference slightly below zero, so STD and
  // STDP take the root only of a positive variance.
  return (k * squares - s * s) / (sample ? k * (k - 1) : k * k);
}

// The definitions, over the window of k bars ending at the current bar.
const std::map<std::string, std::function<double(const Window &)>> kDefinitions = {
    {"LLV", [](const Window &w) { return *std::min_element(w.begin(), w.end()); }},
    {"HHV", [](const Window &w) { return *std::max_element(w.begin(), w.end()); }},
    {"SUM", Sum},
    {"COUNT", [](const Window &w) { return static_cast<double>(std::count_if(w.begin(), w.end(), [](double v) { return v != 0; })); }},
    {"MA", [](const Window &w) { return Sum(w) / w.size(); }},
    {"WMA",
     [](const Window &w) {
       // Weights run from 1 for the oldest value to k for the newest, and their total is k * (k +
       // 1) / 2: 12, 13, 14 give (12 + 26 + 42) / 6.
       double s = 0, k = static_cast<double>(w.size());
       for (size_t i = 0; i < w.size(); ++i) s += (i + 1.0) * w[i];
       return s / (k * (k + 1) / 2);
     }},
    {"AVEDEV",
     [](const Window &w) {
       double m = Sum(w) / w.size(), d = 0;
       for (double v : w) d += std::fabs(v - m);
       return d / w.size();
     }},
    {"DEVSQ",
     [](const Window &w) {
       double m = Sum(w) / w.size(), d = 0;
       for (double v : w) d += (v - m) * (v - m);
       return d;
     }},
    {"VAR", [](const Window &w) { return Variance(w, true); }},
    {"VARP", [](const Window &w) { return Variance(w, false); }},
    {"STD", [](const Window &w) { double v = Variance(w, true); return v > 0 ? std::sqrt(v) : 0.0; }},
    {"STDP", [](const Window &w) { double v = Variance(w, false); return v > 0 ? std::sqrt(v) : 0.0; }},
};

// The definition's value at bar t, over the window of N bars ending there (0: every bar
// so far; negative: 0). COUNT counts the non-zero values.
class BruteForce {
 public:
  // EMA2 has no entry of its own and is checked against WMA's. An unknown name makes at() throw.
  // The series is copied, so turning it into zeros and ones for COUNT leaves the caller's data
  // alone.
  BruteForce(const std::string &fn, const std::vector<double> &x)
      : definition_(kDefinitions.at(fn == "EMA2" ? "WMA" : fn)), x_(x) {
    if (fn == "COUNT")
      for (double &v : x_) v = v != 0 ? 1 : 0;
  }
  double At(size_t t, double N) const {
    // Must come before the cast below, because converting a negative double to size_t is
    // undefined.
    if (N < 0) return 0;
    size_t n = static_cast<size_t>(std::trunc(N));
    // The test n > t keeps the unsigned subtraction from wrapping during warm-up. With N = 5, bar
    // 1 uses bars 0 to 1 and bar 6 uses bars 2 to 6.
    size_t from = n == 0 || n > t ? 0 : t - n + 1;
    return definition_(Window(x_).subspan(from, t + 1 - from));
  }
  std::vector<double> Values(double N) const {
    std::vector<double> out;
    for (size_t t = 0; t < x_.size(); ++t) out.push_back(At(t, N));
    return out;
  }

 private:
  // Refers into kDefinitions, which is never changed and outlives the test objects.
  const std::function<double(const Window &)> &definition_;
  std::vector<double> x_;
};

class WindowFunctions : public EvalTest {};

// Every window function, with windows that grow from bar 0, slide, reach the ring's size,
// go beyond it, run over all bars (N = 0) or are negative, over random series (prices,
// a condition, values below zero: one test each); also with calls only at every third
// bar, each after a gap (a full computation each time).
class WindowFunctionsOf : public EvalTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(WindowFunctionsOf, MatchTheDefinitionAtEveryBar) {
  const char *arg = GetParam();
  // 1100 bars are enough for even the window of 1025 to slide: it first drops a bar at index 1025.
  const std::vector<BarRecord> bars = RandomWalk(1100, 21);
  const char *functions[] = {"LLV", "HHV", "SUM", "COUNT", "MA", "WMA", "EMA2", "AVEDEV", "DEVSQ", "VAR", "VARP", "STD", "STDP"};
  const double windows[] = {0, 1, 2, 5, 2.9, -1, 1024, 1025};
  const std::vector<double> x = Series(arg, bars);
  for (const char *fn : functions) {
    const BruteForce definition(fn, x);
    for (double N : windows) {
      char n[32];
      std::snprintf(n, sizeof(n), N < 0 ? "0-%g" : "%g", std::fabs(N));
      const std::string call = std::string(fn) + "(" + arg + "," + n + ")";
      const std::vector<double> expected = definition.Values(N);
      const std::vector<double> every = Series(call, bars);
      // IF skips the call on the other bars, where the result is -1. BARPOS starts at 1, so the
      // call runs at indexes 2, 5, 8 and so on, which is the (t + 1) % 3 test below.
      const std::vector<double> sparse = Series("IF(MOD(BARPOS,3)=0," + call + ",0-1)", bars);
      ASSERT_EQ(every.size(), expected.size());
      for (size_t t = 0; t < expected.size(); ++t) {
        ASSERT_TRUE(Close(expected[t], every[t], 1e-8)) << call << " at bar " << t;
        ASSERT_TRUE(Close((t + 1) % 3 == 0 ? expected[t] : -1, sparse[t], 1e-8)) << call << " every third, bar " << t;
      }
    }
  }
}

std::string ArgumentName(const ::testing::TestParamInfo<const char *> &info) {
  // In the order of the values in the instantiation below; test names may not hold characters such
  // as '>'.
  const char *names[] = {"Close", "Condition", "BelowZero"};
  return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Arguments, WindowFunctionsOf, ::testing::Values("C", "C>O", "V-3000"), ArgumentName);

TEST_F(WindowFunctions, WarmUpBars) {
  std::vector<BarRecord> bars = BarsFromCloses({1000, 1100, 1200, 1300, 1400, 1500, 1600});
  // Until five bars exist the average covers those present: bar 3 gives (10 + 11 + 12 + 13) / 4 =
  // 11.5. From bar 4 on the window has five bars.
  EXPECT_EQ(Series("MA(C,5)", bars), (std::vector<double>{10, 10.5, 11, 11.5, 12, 13, 14}));
  EXPECT_EQ(Series("MA(C,0)", bars), (std::vector<double>{10, 10.5, 11, 11.5, 12, 12.5, 13}));
  EXPECT_EQ(Series("MA(C,0-1)", bars), std::vector<double>(7, 0.0));
  EXPECT_EQ(Series("MA(C,2.9)", bars), Series("MA(C,2)", bars));
  EXPECT_EQ(Series("WMA(C,3)", bars)[1], (10 + 2 * 11) / 3.0);
  EXPECT_EQ(Series("WMA(C,3)", bars)[4], (12 + 2 * 13 + 3 * 14) / 6.0);
  EXPECT_EQ(Series("EMA2(C,3)", bars), Series("WMA(C,3)", bars));
  EXPECT_EQ(Series("HHV(H,0)", bars).back(), 16.05);
  EXPECT_EQ(Series("COUNT(C>O,0)", bars), (std::vector<double>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Series("VAR(C,1)+VARP(C,1)", bars), std::vector<double>(7, 0.0));
  EXPECT_DOUBLE_EQ(Series("VAR(C,2)", bars)[3], 0.5);    // (13 - 12)^2 / 2
  EXPECT_DOUBLE_EQ(Series("VARP(C,2)", bars)[3], 0.25);  // a quarter of the squared difference
  EXPECT_EQ(Series("AVEDEV(C,0)", bars)[0], 0);
  std::vector<BarRecord> flat = BarsFromCloses({500, 500, 500, 500});
  EXPECT_EQ(Series("STD(C,3)+STDP(C,0)", flat), std::vector<double>(4, 0.0));
}

// A window whose N changes from bar to bar is the window of each bar's own N.
TEST_F(WindowFunctions, WindowLengthChangingFromBarToBar) {
  const std::vector<BarRecord> bars = RandomWalk(300, 31);
  const std::vector<double> x = Series("C", bars);
  // N is 5 up to index 99, 12 up to index 199 and then 0. At index 100 the window reaches back to
  // bar 89, which the window of 5 had already left behind, and at index 200 back to bar 0.
  const std::vector<double> n = Series("IF(BARPOS>100,IF(BARPOS>200,0,12),5)", bars);
  for (const char *fn : {"MA", "HHV", "SUM", "WMA", "VAR", "AVEDEV"}) {
    const std::vector<double> v = Series(std::string(fn) + "(C,IF(BARPOS>100,IF(BARPOS>200,0,12),5))", bars);
    const BruteForce definition(fn, x);
    for (size_t t = 0; t < bars.size(); ++t)
      ASSERT_TRUE(Close(definition.At(t, n[t]), v[t], 1e-9)) << fn << " at bar " << t;
  }
}

// ---------------------------------------------------------------------------------------
// Recursive averages.

std::vector<double> Recursion(const std::vector<double> &x, const std::function<double(double, double, size_t)> &step) {
  std::vector<double> y;
  // The first result is the first value itself, so step, and any parameter it picks by index, is
  // used from bar 1 on.
  for (size_t i = 0; i < x.size(); ++i) y.push_back(i == 0 ? x[0] : step(y.back(), x[i], i));
  return y;
}

void ExpectSeries(const std::vector<double> &expected, const std::vector<double> &actual, const std::string &what) {
  // A failed ASSERT returns only from this helper; the calling test goes on to its next series.
  ASSERT_EQ(expected.size(), actual.size()) << what;
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_TRUE(Close(expected[i], actual[i], 1e-12)) << what << " bar " << i;
}

TEST_F(WindowFunctions, RecursiveAverages) {
  const std::vector<BarRecord> bars = RandomWalk(300, 5);
  const std::vector<double> x = Series("C", bars);
  const std::vector<double> up = Series("C>O", bars);
  // SMA(C,N,M) follows (M * v + (N - M) * y) / N, where y is the previous result.
  ExpectSeries(Recursion(x, [](double y, double v, size_t) { return (v + 2 * y) / 3; }), Series("SMA(C,3,1)", bars),
               "SMA(C,3,1)");
  ExpectSeries(Recursion(x, [](double y, double v, size_t) { return (2 * v + 3 * y) / 5; }), Series("SMA(C,5,2)", bars),
               "SMA(C,5,2)");
  ExpectSeries(x, Series("SMA(C,1,1)", bars), "SMA(C,1,1)");
  // M above N, N = 0, M = 0 and a negative N each give 0, so the four are checked as one sum.
  ExpectSeries(std::vector<double>(300, 0.0), Series("SMA(C,3,4)+SMA(C,0,1)+SMA(C,3,0)+SMA(C,0-3,1)", bars), "SMA 0");
  ExpectSeries(x, Series("EMA(C,1)", bars), "EMA(C,1)");
  ExpectSeries(Recursion(x, [](double y, double v, size_t) { return (2 * v + y) / 3; }), Series("EMA(C,2)", bars),
               "EMA(C,2)");
  // With N = 0 the EMA step (2 * v + (N - 1) * y) / (N + 1) becomes 2 * v - y; the next check
  // shows that a negative N acts as 0.
  ExpectSeries(Recursion(x, [](double y, double v, size_t) { return 2 * v - y; }), Series("EMA(C,0)", bars), "EMA(C,0)");
  ExpectSeries(Series("EMA(C,0)", bars), Series("EMA(C,0-5)", bars), "EMA negative N");
  ExpectSeries(Recursion(x, [&](double y, double v, size_t i) {
                 double n = up[i] ? 3 : 9;
                 return (2 * v + (n - 1) * y) / (n + 1);
               }),
               Series("EMA(C,IF(C>O,3,9))", bars), "EMA with N per bar");
  // A factor above 1 leaves the previous result in place, so the first close is carried through to
  // the last bar.
  ExpectSeries(std::vector<double>(300, x[0]), Series("DMA(C,1.5)", bars), "DMA(C,1.5)");
  ExpectSeries(x, Series("DMA(C,1)", bars), "DMA(C,1)");
  ExpectSeries(Recursion(x, [&](double y, double v, size_t i) { return up[i] ? 0.25 * v + 0.75 * y : y; }),
               Series("DMA(C,IF(C>O,0.25,0))", bars), "DMA with A per bar");
}

}  // namespace
