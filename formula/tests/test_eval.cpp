// The evaluator: operators and their evaluation order, self reference, output styles,
// other-instrument references and their subscriptions.
#include <gtest/gtest.h>

#include "formula/tests/EvalTestUtil.h"
#include "formula/tests/FormulaTestUtil.h"

using namespace eval_test;

namespace {

// Three bars; the last closes at 12.50 after opening at 10.00.
std::vector<BarRecord> ThreeBars() {
  // Prices are stored in hundredths, so 1250 reads as 12.50. The arguments of Bar after the day
  // are open, high, low and close.
  return {Bar(0, 1000, 1100, 900, 1000), Bar(1, 1000, 1200, 950, 1100), Bar(2, 1000, 1300, 990, 1250)};
}

// The expected value is that of the last bar of ThreeBars, where C is 12.5 and O is 10.
struct ExprCase {
  const char *expression;
  double expected;
};

class EvalExpressions : public EvalTest, public ::testing::WithParamInterface<ExprCase> {};

TEST_P(EvalExpressions, LastBarValue) {
  const ExprCase &c = GetParam();
  EXPECT_DOUBLE_EQ(Last(c.expression, ThreeBars()), c.expected) << c.expression;
}

// Some cases pin down the grouping. C-O-1 is 1.5 only from the left; the other way it would be
// 12.5-9 = 3.5. 1 OR 0 AND 0 is 1 because AND binds tighter; taken left to right it would be 0.
// 0.5 AND 2 shows that nonzero operands count as true and that the result is 1. ASIN(2)+1 is 1
// because the invalid result becomes 0 before the addition, not after it.
INSTANTIATE_TEST_SUITE_P(
    Operators, EvalExpressions,
    ::testing::Values(ExprCase{"C+O*2", 32.5}, ExprCase{"(C+O)*2", 45}, ExprCase{"C-O-1", 1.5},
                      ExprCase{"C/O", 1.25}, ExprCase{"C/0", 0}, ExprCase{"C/(O-10)", 0}, ExprCase{"-C", -12.5},
                      ExprCase{"2*(-C)", -25}, ExprCase{"C>O", 1}, ExprCase{"C<O", 0}, ExprCase{"C>=12.5", 1},
                      ExprCase{"C<=12.4", 0}, ExprCase{"C=12.5", 1}, ExprCase{"C<>12.5", 0},
                      ExprCase{"1 OR 0 AND 0", 1}, ExprCase{"0 AND 1 OR 1", 1}, ExprCase{"1=2<3", 1},
                      ExprCase{"0.5 AND 2", 1}, ExprCase{"0 OR 0", 0},
                      // No infinity or not-a-number leaves the evaluator.
                      ExprCase{"LN(0)", 0}, ExprCase{"EXP(1000)", 0}, ExprCase{"POW(10,400)", 0},
                      ExprCase{"POW(10,200)*POW(10,200)", 0}, ExprCase{"ASIN(2)+1", 1}, ExprCase{"LOG(0-1)", 0},
                      ExprCase{"1/LN(1)", 0}));

// The last argument of Name is the price divisor. With 0 there, C reads as 0 instead of dividing
// by zero, which leaves the constant 1 on each bar.
TEST_F(EvalTest, PriceDivisorOfZeroGivesZeroPrices) {
  auto f = Compile("X:C+1;");
  STKNAME name = Name("CU1009", 3, 1, 0);
  std::vector<BarRecord> bars = ThreeBars();
  ASSERT_TRUE(Calc(*f, bars, bars.size(), false, &name));
  EXPECT_EQ(Values(*f), (std::vector<double>{1, 1, 1}));
}

// Operands an operator does not need are never evaluated: a reference that is evaluated
// reads its series, so the count of reads shows it.
TEST_F(EvalTest, ShortCircuitAndDivisionSkipTheOperandThatDoesNotDecide) {
  formula_test::FakeLookup lookup(4);
  lookup.Add(2, "CU1010", 7);
  FakeSeries series;
  series.AddInstrument(STKPTR(2, 0, 7), Name("CU1010", 2), ThreeBars());
  const HWND window = reinterpret_cast<HWND>(0x51);
  // In the first six cases another operand settles the result: a zero divisor, a false condition,
  // or in RANGE the fact that 1 is not above 2. The last three are counterparts in which the
  // reference is needed, so a counter that never moved would fail them.
  struct Case {
    const char *expression;
    bool reads;
  } cases[] = {
      {"0 AND \"CU1010$CLOSE\"", false}, {"\"CU1010$CLOSE\"/0", false}, {"1 OR \"CU1010$CLOSE\"", false},
      {"IF(0,(\"CU1010$CLOSE\"),1)", false}, {"RANGE(1,2,(\"CU1010$CLOSE\"))", false}, {"MOD(\"CU1010$CLOSE\",0)", false},
      {"1 AND \"CU1010$CLOSE\"", true}, {"\"CU1010$CLOSE\"/2", true}, {"IF(1,(\"CU1010$CLOSE\"),1)", true},
  };
  STKNAME name = Name();
  std::vector<BarRecord> bars = ThreeBars();
  for (const Case &c : cases) {
    auto f = Compile(std::string("X:") + c.expression + ";");
    // The counter is shared by the cases. It is cleared after compiling, so only reads made by the
    // calculation count.
    series.reads = 0;
    ASSERT_TRUE(Calc(*f, bars, bars.size(), false, &name, window));
    EXPECT_EQ(series.reads > 0, c.reads) << c.expression;
  }
}

TEST_F(EvalTest, VariableReadsItsOwnEarlierBarsAndEarlierVariables) {
  std::vector<BarRecord> bars = RandomWalk(6, 3);
  auto f = Compile("X:REF(X,1)+1;Y:REF(X,2)*10;Z:=C;W:Z-C;");
  STKNAME name = Name();
  ASSERT_TRUE(Calc(*f, bars, bars.size(), false, &name));
  // REF reaching back past the start stays on bar 0. There X refers to its own value, not yet
  // computed and taken as 0, so it starts at 1 and grows by one per bar.
  EXPECT_EQ(Values(*f, 0), (std::vector<double>{1, 2, 3, 4, 5, 6}));
  // Bars 0 to 2 all use X of bar 0, hence 10 three times; bar 3 uses bar 1, giving 20.
  EXPECT_EQ(Values(*f, 1), (std::vector<double>{10, 10, 10, 20, 30, 40}));
  // Z is not drawn but still takes index 2, so W is variable 3.
  EXPECT_EQ(Values(*f, 3), (std::vector<double>(6, 0.0)));
}

// Laid over the value block of a TOWERSTICK variable, which holds these records instead of
// doubles. Field order and sizes must match what the evaluator stores there.
struct Tower {
  int32_t state, upTop, upBottom, downA, downB;
};

TEST_F(EvalTest, TowerStickStatesFollowTheCloses) {
  // Closes 10, 11, 12, 9, 8, the first bar opening at 9.
  std::vector<BarRecord> bars = BarsFromCloses({10, 11, 12, 9, 8}, 9);
  auto f = Compile("T:C,TOWERSTICK;");
  STKNAME name = Name();
  ASSERT_TRUE(Calc(*f, bars, bars.size(), false, &name));
  const auto *t = static_cast<const Tower *>(f->variables->values);
  std::vector<int> states;
  for (int i = 0; i < 5; ++i) states.push_back(t[i].state);
  // The closes rise through bar 2 (state 1). At bar 3 the close of 9 drops below 11, the bottom of
  // the last rising block, and gives state 3 with a falling part from 11 to 9. Bar 4 falls on from
  // 9 to 8 as state 4.
  EXPECT_EQ(states, (std::vector<int>{1, 1, 1, 3, 4}));
  EXPECT_EQ(t[0].upTop, 10);
  EXPECT_EQ(t[0].upBottom, 9);
  EXPECT_EQ(t[2].upTop, 12);
  EXPECT_EQ(t[2].upBottom, 11);
  EXPECT_EQ(t[3].downA, 9);
  EXPECT_EQ(t[3].downB, 11);
  EXPECT_EQ(t[4].downA, 8);
  EXPECT_EQ(t[4].downB, 9);
}

// An incremental calculation continues each tower record from the one before, so its
// records equal those of a full calculation over the same bars.
TEST_F(EvalTest, TowerStickIncrementalEqualsFull) {
  std::vector<BarRecord> bars = RandomWalk(400, 11);
  STKNAME name = Name();
  auto full = Compile("T:C,TOWERSTICK;");
  auto live = Compile("T:C,TOWERSTICK;");
  ASSERT_TRUE(Calc(*full, bars, bars.size(), false, &name));
  ASSERT_TRUE(Calc(*live, bars, 5, false, &name));
  // Growing by one bar per call makes each step resume from a record that an earlier step wrote,
  // so an error in one carry-over would spread to later bars.
  for (size_t n = 6; n <= bars.size(); ++n) ASSERT_TRUE(Calc(*live, bars, n, true, &name));
  const auto *a = static_cast<const Tower *>(full->variables->values);
  const auto *b = static_cast<const Tower *>(live->variables->values);
  for (size_t i = 0; i < bars.size(); ++i) {
    ASSERT_EQ(a[i].state, b[i].state) << i;
    // Which fields are compared depends on the state: below 3 only the up pair, in states 4 and 5
    // only the down pair, and in state 3 both.
    if (a[i].state != 4 && a[i].state != 5) {
      EXPECT_EQ(a[i].upTop, b[i].upTop) << i;
      EXPECT_EQ(a[i].upBottom, b[i].upBottom) << i;
    }
    if (a[i].state >= 3) {
      EXPECT_EQ(a[i].downA, b[i].downA) << i;
      EXPECT_EQ(a[i].downB, b[i].downB) << i;
    }
  }
}

TEST_F(EvalTest, KStickCopiesTheBars) {
  std::vector<BarRecord> bars = RandomWalk(5, 2);
  auto f = Compile("K:C,KSTICK;P:C,POINTFIGURE;");
  STKNAME name = Name();
  ASSERT_TRUE(Calc(*f, bars, bars.size(), false, &name));
  EXPECT_EQ(std::memcmp(f->variables->values, bars.data(), sizeof(BarRecord) * bars.size()), 0);
  // The block of K holds bar records, so ValueAt answers 0 rather than reading their bytes as a
  // double.
  EXPECT_EQ(f->variables->ValueAt(2), 0.0);
}

TEST_F(EvalTest, FindBarAtOrBefore) {
  std::vector<BarRecord> bars = {Bar(2, 1, 1, 1, 1), Bar(4, 1, 1, 1, 1), Bar(5, 1, 1, 1, 1), Bar(9, 1, 1, 1, 1)};
  auto day = [](uint32_t d) { return Bar(d, 0, 0, 0, 0).time; };
  struct Case {
    uint32_t day;
    // The result is an index, not a day: day 8 falls between the bars of days 5 and 9 and gives
    // index 2. Days before the first bar give -1.
    int expected;
  } cases[] = {{0, -1}, {1, -1}, {2, 0}, {3, 0}, {4, 1}, {5, 2}, {8, 2}, {9, 3}, {30, 3}};
  for (const Case &c : cases) EXPECT_EQ(FindBarAtOrBefore(bars.data(), 4, day(c.day)), c.expected) << c.day;
  EXPECT_EQ(FindBarAtOrBefore(bars.data(), 0, day(5)), -1);
  // The null pointer comes with a count of 3, so the count alone cannot stop the search.
  EXPECT_EQ(FindBarAtOrBefore(nullptr, 3, day(5)), -1);
}

// ---------------------------------------------------------------------------------------
// Other instruments.

class OtherInstrumentTest : public EvalTest {
 protected:
  void SetUp() override {
    EvalTest::SetUp();
    // The market and last number given here must agree with the STKPTR constants below, under
    // which the series are registered.
    lookup.Add(2, "CU1010", 7);
    lookup.Add(3, "AL1010", 8);
    lookup.Add(0, "600000", 9);
    // Their bars: days 3, 5, 6 and 9 (the chart has days 0 .. 9); divisor 10.
    series.AddInstrument(cu, Name("CU1010", 2, 1, 10),
                         {Bar(3, 10, 10, 10, 30), Bar(5, 10, 10, 10, 50), Bar(6, 10, 10, 10, 60), Bar(9, 10, 10, 10, 90)});
    series.AddInstrument(al, Name("AL1010", 3, 1, 1), {Bar(0, 1, 1, 1, 7)});
    series.AddInstrument(stock, Name("600000", 0, 1, 100), {Bar(0, 1, 1, 1, 1234)});
    for (uint32_t d = 0; d < 10; ++d) chart.push_back(Bar(d, 100, 100, 100, 100));
  }

  formula_test::FakeLookup lookup{5};
  // As a fixture member it outlives the formulas, which are locals of the test bodies, so it still
  // exists when they release their subscriptions.
  FakeSeries series;
  const STKPTR cu{2, 0, 7};
  const STKPTR al{3, 0, 8};
  const STKPTR stock{0, 0, 9};
  const HWND window = reinterpret_cast<HWND>(0x77);
  std::vector<BarRecord> chart;
  STKNAME name = Name();
};

TEST_F(OtherInstrumentTest, ZeroBeforeTheirFirstBarThenTheBarAtOrBeforeTheTime) {
  auto f = Compile("X:\"CU1010$CLOSE\";Y:\"SH600000$C\";Z:\"cu1010$DATE\";");
  ASSERT_TRUE(Calc(*f, chart, chart.size(), false, &name, window));
  // Day 3 closes at 30, which the instrument's own divisor of 10 turns into 3; day 4 has no bar
  // and repeats it. The chart's divisor plays no part.
  EXPECT_EQ(Values(*f, 0), (std::vector<double>{0, 0, 0, 3, 3, 5, 6, 6, 6, 9}));
  EXPECT_EQ(Values(*f, 1), std::vector<double>(10, 12.34));
  EXPECT_EQ(Values(*f, 2)[3], 1060105);  // 2006-01-05, the bar found, not the chart's
  EXPECT_EQ(Values(*f, 2)[4], 1060105);
}

TEST_F(OtherInstrumentTest, UnknownInstrumentSubscribesNothingAndReadsZero) {
  // 600000 is registered and is found with the SH prefix, but not with SZ, so the prefix has to
  // match as well as the code.
  auto f = Compile("X:\"XX9999$CLOSE\"+\"SZ600000$CLOSE\";");
  ASSERT_TRUE(Calc(*f, chart, chart.size(), false, &name, window));
  EXPECT_EQ(Values(*f), std::vector<double>(10, 0.0));
  EXPECT_EQ(series.attaches, 0);
  const CNrIndexRefother *r = f->variables->expression->refs;
  EXPECT_TRUE(r->stkptr.IsEmpty());
  EXPECT_EQ(r->agent, -1);
}

TEST_F(OtherInstrumentTest, FullRecalculationKeepsTheSubscriptionAndResetReleasesIt) {
  auto f = Compile("X:MA(\"CU1010$CLOSE\",3);DRAWTEXT(\"AL1010$C\">1,L,'A');");
  ASSERT_TRUE(Calc(*f, chart, chart.size(), false, &name, window));
  EXPECT_EQ(series.Subscriptions(cu, window), 1);
  EXPECT_EQ(series.Subscriptions(al, window), 1);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Calc(*f, chart, chart.size(), false, &name, window));
  EXPECT_EQ(series.Subscriptions(cu, window), 1);  // attach, then detach of the one held
  EXPECT_EQ(series.Subscriptions(al, window), 1);
  // Two references over four full calculations make 8 attaches. The first calculation had nothing
  // to release, so there are 2 * 3 = 6 detaches.
  EXPECT_EQ(series.attaches, 8);
  EXPECT_EQ(series.detaches, 6);

  // Incremental calculations leave the subscriptions alone.
  ASSERT_TRUE(Calc(*f, chart, chart.size(), true, &name, window));
  EXPECT_EQ(series.attaches, 8);

  // Resetting the expression releases its series; deleting the formula the others.
  f->variables->expression->Reset();
  EXPECT_EQ(series.Subscriptions(cu, window), 0);
  // The AL1010 reference belongs to the drawing call, so resetting the variable's expression
  // leaves it subscribed.
  EXPECT_EQ(series.Subscriptions(al, window), 1);
  f.reset();
  EXPECT_EQ(series.LiveSeries(), 0);
}

TEST_F(OtherInstrumentTest, UsesInstrumentAtAnyDepthAndAlongTheChain) {
  auto f = Compile("X:C+\"AL1010$C\"*2+\"CU1010$CLOSE\";");
  f->next = Compile("Y:MA(IF(C>1,(\"SH600000$C\"),0),5);").release();
  ASSERT_TRUE(f->Calculate(window, chart.data(), 7, 1, &name, chart.data(), 10, true, false));
  EXPECT_TRUE(f->UsesInstrument(cu, false));  // the second reference of the expression
  EXPECT_TRUE(f->UsesInstrument(al, false));
  EXPECT_FALSE(f->UsesInstrument(stock, false));
  // C is 1.00 on every chart bar, so C>1 is false and this reference is never evaluated. It is
  // found all the same: the search goes by what the formula contains, not by what was read.
  EXPECT_TRUE(f->UsesInstrument(stock, true));  // in a call argument of the chained formula
  // Market of CU1010 with the last number of AL1010: matching in parts is not enough.
  EXPECT_FALSE(f->UsesInstrument(STKPTR(2, 0, 8), true));
}

}  // namespace
