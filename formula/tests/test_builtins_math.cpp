// Arithmetic, mathematical and logical functions.
#include <gtest/gtest.h>

#include <cmath>

#include "formula/tests/EvalTestUtil.h"
#include "formula/tests/FormulaTestUtil.h"

using namespace eval_test;

namespace {

// Evaluates constant expressions over two bars and compares the last bar's value with a table
// entry, one parameterized test per entry. A separate test counts series reads to show which IF
// branch runs. The table's expressions name no bar field, so the random prices do not affect their
// results. Negative inputs are written as a subtraction from 0.
struct MathCase {
  const char *expression;
  double expected;
};

class MathFunctions : public EvalTest, public ::testing::WithParamInterface<MathCase> {};

TEST_P(MathFunctions, Value) {
  static const std::vector<BarRecord> bars = RandomWalk(2, 1);
  const MathCase &c = GetParam();
  // The tolerance is needed for results such as FRACPART(2.8), where 2.8 - 2 is not exactly 0.8 in
  // binary.
  EXPECT_NEAR(Last(c.expression, bars), c.expected, 1e-12) << c.expression;
}

// INTPART truncates toward zero while FLOOR goes down: -2.8 gives -2 and -3. MOD keeps the
// dividend's sign, and roots or powers without a finite real result give 0. The COLORRGB entries
// fit adding 0.5, truncating and keeping the low byte: 255.5 becomes 256, then 0; -2 becomes -1,
// then 255.
INSTANTIATE_TEST_SUITE_P(
    Table, MathFunctions,
    ::testing::Values(
        MathCase{"ABS(0-17)", 17}, MathCase{"ABS(2.5)", 2.5}, MathCase{"CEILING(2.8)", 3}, MathCase{"CEILING(0-2.8)", -2},
        MathCase{"FLOOR(2.8)", 2}, MathCase{"FLOOR(0-2.8)", -3}, MathCase{"INTPART(2.8)", 2},
        MathCase{"INTPART(0-2.8)", -2}, MathCase{"FRACPART(2.8)", 0.8}, MathCase{"FRACPART(0-2.8)", -0.8},
        MathCase{"SQRT(16)", 4}, MathCase{"SQRT(0-4)", 0}, MathCase{"SQRT(0)", 0}, MathCase{"MOD(13,10)", 3},
        MathCase{"MOD(0-13,10)", -3}, MathCase{"MOD(5,0)", 0}, MathCase{"MOD(7.5,2)", 1.5}, MathCase{"POW(0,0-1)", 0},
        MathCase{"POW(0,0)", 1}, MathCase{"POW(2,0-1)", 0.5}, MathCase{"POW(2,10)", 1024},
        MathCase{"POW(0-8,0.5)", 0}, MathCase{"RANGE(5,5,10)", 1}, MathCase{"RANGE(10,5,10)", 1},
        MathCase{"RANGE(4,5,10)", 0}, MathCase{"RANGE(11,5,10)", 0}, MathCase{"BETWEEN(7,10,5)", 1},
        MathCase{"BETWEEN(5,5,5)", 1}, MathCase{"BETWEEN(7,5,10)", 1}, MathCase{"BETWEEN(11,5,10)", 0},
        MathCase{"MAX(3,3)", 3}, MathCase{"MIN(3,0-3)", -3},
        MathCase{"MAX(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16)", 16},
        MathCase{"MIN(16,15,14,13,12,11,10,9,8,7,6,5,4,3,2,1)", 1}, MathCase{"IF(1,2,3)", 2},
        MathCase{"IFELSE(0,2,3)", 3}, MathCase{"IF(0.0001,2,3)", 2}, MathCase{"SGN(0-0.0001)", -1},
        MathCase{"SGN(0)", 0}, MathCase{"SGN(5)", 1}, MathCase{"NOT(0.0001)", 0}, MathCase{"NOT(0)", 1},
        MathCase{"REVERSE(2.5)", -2.5}, MathCase{"EXP(0)", 1}, MathCase{"LN(EXP(2))", 2}, MathCase{"LOG(100)", 2},
        MathCase{"SIN(0)", 0}, MathCase{"COS(0)", 1}, MathCase{"TAN(0)", 0}, MathCase{"ASIN(1)", M_PI / 2},
        MathCase{"ACOS(1)", 0}, MathCase{"ATAN(1)", M_PI / 4}, MathCase{"COLORRGB(255,0,0)", 255},
        MathCase{"COLORRGB(0,0,255)", 16711680}, MathCase{"COLORRGB(255.4,0,0)", 255},
        MathCase{"COLORRGB(255.5,0,0)", 0}, MathCase{"COLORRGB(0-0.7,0,0)", 0},
        MathCase{"COLORRGB(1,2,3)", 1 + 2 * 256 + 3 * 65536}, MathCase{"COLORRGB(0-2,0,0)", 255},
        MathCase{"COLORRGB(POW(10,300),0,0)", 255}));

// Only the branch IF chooses is evaluated: a reference that is evaluated reads its series.
TEST_F(EvalTest, IfEvaluatesOnlyTheChosenBranch) {
  formula_test::FakeLookup lookup(4);
  lookup.Add(2, "CU1010", 7);
  FakeSeries series;
  series.AddInstrument(STKPTR(2, 0, 7), Name("CU1010", 2), RandomWalk(3, 2));
  std::vector<BarRecord> bars = RandomWalk(3, 2);
  // Cleared after the setup, so only reads made by the evaluations below are counted.
  series.reads = 0;
  EXPECT_EQ(Series("IF(0,(\"CU1010$C\"),7)", bars), (std::vector<double>{7, 7, 7}));
  EXPECT_EQ(series.reads, 0);
  // Multiplying by 0 hides the referenced price, so the result is 2 while the reference is still
  // read.
  EXPECT_EQ(Series("MAX(1,2)+IF(1,(\"CU1010$C\"),7)*0", bars), (std::vector<double>{2, 2, 2}));
  EXPECT_EQ(series.reads, 3);  // chosen at every bar
}

}  // namespace
