// The numbers of value axes and hit tests: axis steps and their decimals, the decimals a
// value needs (with its deliberate 3e-9 quirk), the point-near-segment test and the
// conversion of reals into pixel coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "chartdraw/ChartNumeric.h"

namespace {

TEST(AxisStep, MantissaThresholdsAndDecimals) {
  struct Case {
    double span;
    double step;
    int32_t decimals;
  } cases[] = {
      {250, 50, 0},         // mantissa 2.5: half the decade
      {0.0037, 0.0005, 4},  // 3.7 below 1
      {1.2, 0.2, 1},        // up to 1.4: a fifth
      {2.0, 0.3, 1},        // up to 2.1: three tenths
      {4.9, 0.5, 1},        // up to 4.9: half
      {7.0, 1, 0},          // above: the power of ten itself
      {1500, 300, 0},
      {0.00012, 0.00002, 5},
  };
  for (const Case &c : cases) {
    double step = 0;
    int32_t decimals = -1;
    AxisStep(c.span, &step, &decimals);
    EXPECT_NEAR(step, c.step, c.step * 1e-9) << c.span;
    EXPECT_EQ(decimals, c.decimals) << c.span;
  }
}

TEST(AxisStep, SpansThatAreNotPositiveFiniteNumbersGiveOneAndNoDecimals) {
  const double bad[] = {0.0, -5.0, std::numeric_limits<double>::infinity(), std::nan(""),
                        -std::numeric_limits<double>::infinity()};
  for (double span : bad) {
    double step = 0;
    int32_t decimals = -1;
    AxisStep(span, &step, &decimals);
    EXPECT_EQ(step, 1.0) << span;
    EXPECT_EQ(decimals, 0) << span;
  }
  // The extremes of the doubles end too.
  double step = 0;
  int32_t decimals = 0;
  AxisStep(std::numeric_limits<double>::max(), &step, &decimals);
  EXPECT_TRUE(std::isfinite(step));
  AxisStep(std::numeric_limits<double>::denorm_min(), &step, &decimals);
  EXPECT_GE(decimals, 0);
}

TEST(DecimalsNeeded, FractionsTrailingZerosAndTheQuirk) {
  struct Case {
    double value;
    int32_t decimals;
  } cases[] = {
      {0.5, 1}, {0.25, 5},  // the 3e-9 added per digit grows past the threshold: 5, as designed
      {1500, -2}, {123, 0}, {1e8, -8}, {5e-8, 0}, {-1500, -2}, {1e12, -8}, {0, 0}, {3.5, 1}, {1200, -2},
      {40000, -4}, {35000, -3}, {200000000, -8},
  };
  for (const Case &c : cases) EXPECT_EQ(DecimalsNeeded(c.value), c.decimals) << c.value;
  // Non-finite values give an answer in range.
  for (double v : {std::numeric_limits<double>::infinity(), std::nan(""), 1e308}) {
    int32_t d = DecimalsNeeded(v);
    EXPECT_GE(d, -8);
    EXPECT_LE(d, 5);
  }
}

TEST(PointNearSegment, ThreePixelToleranceInTheThreeCases) {
  struct Case {
    POINT p, a, b;
    bool near;
  } cases[] = {
      {{5, 2}, {0, 0}, {10, 0}, true},  // horizontal
      {{5, 3}, {0, 0}, {10, 0}, false},
      {{11, 0}, {0, 0}, {10, 0}, false},
      {{10, -2}, {10, 0}, {0, 0}, true},  // either direction
      {{2, 5}, {0, 0}, {0, 10}, true},    // vertical
      {{3, 5}, {0, 0}, {0, 10}, false},
      {{0, 11}, {0, 0}, {0, 10}, false},
      {{5, 9}, {0, 0}, {10, 10}, true},  // sloped: squared distance 8
      {{5, 10}, {0, 0}, {10, 10}, false},
      {{11, 11}, {0, 0}, {10, 10}, false},  // beyond the two x
      {{500000, 500001}, {-1000000, -1000000}, {1000000, 1000000}, true},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(PointNearSegment(c.p, c.a, c.b), c.near) << c.p.x << "," << c.p.y;
  }
}

TEST(ToPixel, SaturatesAndTruncates) {
  EXPECT_EQ(ToPixel(12.9), 12);
  EXPECT_EQ(ToPixel(-12.9), -12);
  EXPECT_EQ(ToPixel(1e308), 1000000);
  EXPECT_EQ(ToPixel(-std::numeric_limits<double>::infinity()), -1000000);
  EXPECT_EQ(ToPixel(std::nan("")), 0);
  EXPECT_EQ(ClampPixel(int64_t{5000000}), 1000000);
}

}  // namespace
