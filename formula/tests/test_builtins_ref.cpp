// Reference, signal and turning-point functions.
#include <gtest/gtest.h>

#include "elib/EMem.h"
#include "formula/NrCalcReport.h"
#include "formula/tests/EvalTestUtil.h"
#include "platform/Message.h"
#include "platform/MessageBox.h"

using namespace eval_test;

namespace {

class RefFunctions : public EvalTest {};

using V = std::vector<double>;

// Bars whose closes are the given prices (in whole units, divisor 100).
std::vector<BarRecord> Closes(const std::vector<double> &prices) {
  std::vector<uint32_t> raw;
  for (double p : prices) raw.push_back(static_cast<uint32_t>(p * 100 + 0.5));
  return BarsFromCloses(raw);
}

TEST_F(RefFunctions, RefAndRefx) {
  std::vector<BarRecord> bars = Closes({1, 2, 3, 4, 5});
  EXPECT_EQ(Series("REF(C,1)", bars), (V{1, 1, 2, 3, 4}));
  EXPECT_EQ(Series("REF(C,0)", bars), (V{1, 2, 3, 4, 5}));
  EXPECT_EQ(Series("REF(C,2.7)", bars), (V{1, 1, 1, 2, 3}));
  EXPECT_EQ(Series("REF(C,100)", bars), (V{1, 1, 1, 1, 1}));
  EXPECT_EQ(Series("REF(C,0-1)", bars), (V{0, 0, 0, 0, 0}));
  EXPECT_EQ(Series("REF(C,BARPOS-1)", bars), (V{1, 1, 1, 1, 1}));
  EXPECT_EQ(Series("REFX(C,1)", bars), (V{2, 3, 4, 5, 5}));
  EXPECT_EQ(Series("REFX(C,3)", bars), (V{4, 5, 5, 5, 5}));
  EXPECT_EQ(Series("REFX(C,POW(10,30))", bars), (V{5, 5, 5, 5, 5}));
  EXPECT_EQ(Series("REFX(C,0-1)", bars), (V{0, 0, 0, 0, 0}));
}

TEST_F(RefFunctions, ValueWhenBarsLastBarsSince) {
  std::vector<BarRecord> bars = Closes({5, 4, 6, 6, 3, 7, 7, 2});  // rising at bars 2 and 5
  EXPECT_EQ(Series("VALUEWHEN(C>REF(C,1),C)", bars), (V{0, 0, 6, 6, 6, 7, 7, 7}));
  EXPECT_EQ(Series("VALUEWHEN(0,C)", bars), V(8, 0.0));
  EXPECT_EQ(Series("BARSLAST(C>REF(C,1))", bars), (V{0, 1, 0, 1, 2, 0, 1, 2}));
  EXPECT_EQ(Series("BARSLAST(0)", bars), (V{0, 1, 2, 3, 4, 5, 6, 7}));
  // 0 while the condition has never held, 1 at the bar where it first holds.
  EXPECT_EQ(Series("BARSSINCE(C>REF(C,1))", bars), (V{0, 0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Series("BARSSINCE(BARPOS=1)", bars), (V{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(Series("BARSSINCE(0)", bars), V(8, 0.0));
}

TEST_F(RefFunctions, CrossOverEqualRunsAndItsLookBack) {
  EXPECT_EQ(Series("CROSS(C,10)", Closes({9, 10, 10, 10, 11})), (V{0, 0, 0, 0, 1}));
  EXPECT_EQ(Series("CROSS(C,10)", Closes({11, 10, 10, 10, 11})), (V{0, 0, 0, 0, 0}));
  EXPECT_EQ(Series("CROSS(C,10)", Closes({10, 10, 11})), (V{0, 0, 0}));
  EXPECT_EQ(Series("CROSS(C,10)", Closes({9, 11, 12, 9, 11})), (V{0, 1, 0, 0, 1}));
  EXPECT_EQ(Series("CROSS(10,C)", Closes({11, 9})), (V{0, 1}));
  // A 9 at bar 100 is within the look-back of bar 611 (bars 100 .. 611) but not of bar 612.
  for (size_t crossing : {611u, 612u}) {
    std::vector<double> prices(crossing + 1, 10.0);
    for (size_t i = 0; i < 100; ++i) prices[i] = 12;
    prices[100] = 9;
    prices[crossing] = 11;
    EXPECT_EQ(Series("CROSS(C,10)", Closes(prices)).back(), crossing == 611 ? 1 : 0) << crossing;
  }
}

TEST_F(RefFunctions, LongCross) {
  struct Case {
    std::vector<double> closes;
    const char *expression;
    double expected;  // at the last bar
  } cases[] = {
      {{9, 10, 10, 11}, "LONGCROSS(C,10,3)", 1},  {{9, 9, 9, 11}, "LONGCROSS(C,10,3)", 1},
      {{10, 10, 10, 11}, "LONGCROSS(C,10,3)", 0}, {{9, 11, 10, 11}, "LONGCROSS(C,10,3)", 0},
      {{9, 10, 10, 10}, "LONGCROSS(C,10,3)", 0},  {{9, 11}, "LONGCROSS(C,10,3)", 0},
      {{9, 11}, "LONGCROSS(C,10,1)", 1},          {{9, 11}, "LONGCROSS(C,10,0)", 0},
      {{12, 9, 10, 10, 11}, "LONGCROSS(C,10,3)", 1}, {{12, 9, 10, 10, 11}, "LONGCROSS(C,10,4)", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(Series(c.expression, Closes(c.closes)).back(), c.expected) << c.expression;
  std::vector<double> long600(600, 9.0);
  long600.back() = 11;
  EXPECT_EQ(Series("LONGCROSS(C,10,5000)", Closes(long600)).back(), 1);  // N taken as 511
}

TEST_F(RefFunctions, BacksetAndFilterWindows) {
  std::vector<BarRecord> bars = RandomWalk(15, 4);
  V backset(15, 0.0);
  backset[8] = backset[9] = backset[10] = 1;
  EXPECT_EQ(Series("BACKSET(BARPOS=11,3)", bars), backset);
  EXPECT_EQ(Series("BACKSET(BARPOS=11,2.5)", bars), backset);  // rounded
  EXPECT_EQ(Series("BACKSET(BARPOS=11,0)", bars), V(15, 0.0));
  V two(15, 0.0);
  two[0] = two[1] = two[2] = 1;
  EXPECT_EQ(Series("BACKSET(BARPOS=2 OR BARPOS=3,2)", bars), two);
  V overlapping(15, 0.0);
  for (int i = 2; i <= 9; ++i) overlapping[i] = 1;
  EXPECT_EQ(Series("BACKSET(BARPOS=7 OR BARPOS=10,5)", bars), overlapping);

  V filter(15, 0.0);
  filter[5] = filter[8] = 1;
  EXPECT_EQ(Series("FILTER(BARPOS>=6 AND BARPOS<=9,2)", bars), filter);
  V all(15, 0.0);
  for (int i = 5; i <= 8; ++i) all[i] = 1;
  EXPECT_EQ(Series("FILTER(BARPOS>=6 AND BARPOS<=9,0)", bars), all);
  EXPECT_EQ(Series("FILTER(BARPOS>=6 AND BARPOS<=9,0-3)", bars), all);  // still moves forward
  // Evaluated in any order within a pass: REF reads earlier bars of the kept result.
  V shifted(15, 0.0);
  shifted[6] = shifted[9] = 1;
  EXPECT_EQ(Series("REF(FILTER(BARPOS>=6 AND BARPOS<=9,2),1)", bars), shifted);
}

TEST_F(RefFunctions, Zigzag) {
  EXPECT_EQ(Series("ZIG(3,10)", Closes({10, 12, 11, 13, 10})), (V{10, 11, 12, 13, 10}));
  EXPECT_EQ(Series("ZIG(9,10)", Closes({10, 12, 11, 13, 10})), (V{10, 11, 12, 13, 10}));  // K above 4: close
  EXPECT_EQ(Series("ZIG(3,10)", Closes({10, 12})), (V{10, 12}));
  // A small move does not turn; the line runs straight to the extreme.
  EXPECT_EQ(Series("ZIG(3,50)", Closes({10, 12, 11, 13, 14})), (V{10, 11, 12, 13, 14}));

  // K = 4: highs for tops, lows for bottoms; a rising last leg that makes a new high at the
  // last bar ends at that bar's high.
  std::vector<BarRecord> bars = {Bar(0, 1000, 1050, 950, 1000), Bar(1, 1000, 1250, 1150, 1200),
                                 Bar(2, 1200, 1240, 1150, 1180), Bar(3, 1180, 1400, 1140, 1350)};
  V zig = Series("ZIG(4,10)", bars);
  EXPECT_DOUBLE_EQ(zig[0], 9.5);   // low of bar 0
  EXPECT_DOUBLE_EQ(zig.back(), 14);  // high of the last bar
  EXPECT_DOUBLE_EQ(zig[1], 9.5 + (14 - 9.5) / 3);
  // A rising leg whose last bar neither turns nor extends adds it at its low.
  std::vector<BarRecord> stalls = {Bar(0, 1000, 1050, 950, 1000), Bar(1, 1000, 1250, 1150, 1200),
                                   Bar(2, 1200, 1240, 1150, 1180)};
  V z2 = Series("ZIG(4,10)", stalls);
  EXPECT_DOUBLE_EQ(z2[1], 12.5);
  EXPECT_DOUBLE_EQ(z2[2], 11.5);
}

// SAR on a steady rise: the acceleration factor starts at the step, grows by it while new
// highs come and stops at the limit. Each value moves toward the extreme point (the last
// high) by the factor, so the factor shows in consecutive values.
TEST_F(RefFunctions, SarAccelerationStaysWithinItsBounds) {
  std::vector<BarRecord> bars;
  for (uint32_t i = 0; i < 30; ++i) bars.push_back(Bar(i, 9800 + 1000 * i, 10000 + 1000 * i, 9500 + 1000 * i, 9900 + 1000 * i));
  V sar = Series("SAR(10,2,20)", bars);
  EXPECT_DOUBLE_EQ(sar[0], 95);  // the lowest low of the look-back
  for (size_t t = 1; t < bars.size(); ++t) {
    const double extreme = bars[t - 1].high / 100.0;
    const double af = (sar[t] - sar[t - 1]) / (extreme - sar[t - 1]);
    EXPECT_NEAR(af, std::min(0.02 * t, 0.2), 1e-9) << t;
    EXPECT_LT(sar[t], bars[t].low / 100.0);
  }
  EXPECT_EQ(Series("SAR(0,2,20)+SAR_NORV(0-1,2,20)", bars), V(30, 0.0));
}

TEST_F(RefFunctions, SarNorvFollowsTheTrend) {
  std::vector<BarRecord> rising, falling;
  for (uint32_t i = 0; i < 40; ++i) {
    rising.push_back(Bar(i, 9800 + 500 * i, 10000 + 500 * i, 9700 + 500 * i, 9950 + 500 * i));
    falling.push_back(Bar(i, 60000 - 500 * i, 60100 - 500 * i, 59700 - 500 * i, 59800 - 500 * i));
  }
  V up = Series("SAR_NORV(10,2,20)", rising);
  V down = Series("SAR_NORV(10,2,20)", falling);
  for (size_t t = 12; t < 40; ++t) {
    EXPECT_GT(up[t], up[t - 1]) << t;
    EXPECT_LE(up[t], rising[t].close / 100.0) << t;
    EXPECT_LT(down[t], down[t - 1]) << t;
    EXPECT_GE(down[t], falling[t].close / 100.0) << t;
  }
}

// Counts, offsets and components far outside the integer range give defined values.
TEST_F(RefFunctions, ArgumentsBeyondTheIntegerRange) {
  std::vector<BarRecord> bars = RandomWalk(40, 12);
  const V close = Series("C", bars);
  EXPECT_EQ(Series("MA(C,POW(10,30))", bars), Series("MA(C,0)", bars));
  EXPECT_EQ(Series("SUM(C,POW(10,30))", bars), Series("SUM(C,0)", bars));
  EXPECT_EQ(Series("HHV(C,0-POW(10,30))", bars), V(40, 0.0));
  EXPECT_EQ(Series("REF(C,POW(10,30))", bars), V(40, close[0]));
  EXPECT_EQ(Series("ZIG(POW(10,30),10)", bars), Series("ZIG(3,10)", bars));
  EXPECT_EQ(Series("LONGCROSS(C,O,POW(10,30))", bars), V(40, 0.0));
  V backset(40, 0.0);
  backset[0] = backset[1] = backset[2] = 1;
  EXPECT_EQ(Series("BACKSET(BARPOS=3,POW(10,30))", bars), backset);
  V filter(40, 0.0);
  filter[0] = 1;
  EXPECT_EQ(Series("FILTER(C>0,POW(10,30))", bars), filter);
  EXPECT_EQ(Series("T0TOTIME(0-POW(10,30))+COLORRGB(0-POW(10,30),0,0)", bars), V(40, 0.0));
  for (const char *e : {"EMA(C,POW(10,30))", "SMA(C,POW(10,30),1)", "SAR(POW(10,30),2,20)", "SAR_NORV(POW(10,30),2,20)"}) {
    for (double v : Series(e, bars)) {
      EXPECT_TRUE(std::isfinite(v)) << e;
      EXPECT_NEAR(v, close[0], close[0] * 0.2) << e;
    }
  }
}

// No memory for BACKSET's bits at bar 0: 0 there, and the warning waits for the message
// loop; later bars try again.
TEST_F(RefFunctions, BacksetWithoutMemoryReportsLater) {
  platform::MessageBoxScript::Clear();
  std::vector<BarRecord> bars = RandomWalk(4, 4);
  auto f = Compile("X:BACKSET(BARPOS=2,2);");
  STKNAME name = Name();
  elib::EMemFailAfterForTests(1);  // the variable's values, then nothing
  ASSERT_TRUE(Calc(*f, bars, 4, false, &name));
  elib::EMemFailAfterForTests(-1);
  EXPECT_EQ(Values(*f), (V{0, 1, 0, 0}));
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
  platform::PumpUntilIdle();
  auto records = platform::MessageBoxScript::Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].text, kNrCalcOutOfMemoryText);
  EXPECT_EQ(records[0].type & (MB_ICONMASK | MB_TOPMOST), MB_ICONWARNING | MB_TOPMOST);
  platform::MessageBoxScript::Clear();
}

}  // namespace
