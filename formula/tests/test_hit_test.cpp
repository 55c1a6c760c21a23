// Hit testing of drawn outputs: the boxes and tolerances of each style, line segments
// between points, outputs that are never hit, relative overlays on their own scale.
#include <gtest/gtest.h>

#include "formula/tests/DrawTestUtil.h"

using namespace draw_test;

namespace {

class HitTestTest : public DrawTest {};

TEST_F(HitTestTest, BoxesAndTolerancesByStyle) {
  struct Case {
    const char *source;
    int x, y;
    bool hit;
  } cases[] = {
      // A candle at position 1 (columns 7 .. 12, high 70 on row 47, low 25 on row 92; position 0 reaches up to row 67):
      // one pixel beside its body hits, two do not.
      {"K:C,KSTICK;", 6, 50, true},
      {"K:C,KSTICK;", 5, 50, false},
      {"K:C,KSTICK;", 13, 50, true},
      {"K:C,KSTICK;", 14, 50, false},
      {"K:C,KSTICK;", 9, 46, true},
      {"K:C,KSTICK;", 9, 45, false},
      {"K:C,KSTICK;", 9, 93, true},
      {"K:C,BARSTICK;", 9, 94, false},
      // Sticks: centre 9 +- 1, from the base (0, row 117) to the value 30 (row 87), +- 1.
      {"X:C,COLORSTICK;", 10, 100, true},
      {"X:C,STICK;", 11, 100, false},
      {"X:C,STICK;", 9, 86, true},
      {"X:C,STICK;", 9, 85, false},
      // A volume stick spans its body: columns 6 .. 13.
      {"X:C,VOLSTICK;", 13, 100, true},
      {"X:C,VOLSTICK;", 14, 100, false},
      // Points: within 3 pixels of the value.
      {"X:C,CIRCLEDOT;", 12, 90, true},
      {"X:C,CROSSDOT;", 13, 87, false},
      {"X:C,POINTDOT;", 9, 84, true},
      // Drawing calls are never hit, nor is an output of style 7.
      {"STICKLINE(1,C,0,4,0);", 9, 100, false},
      {"X:C,POINTFIGURE;", 9, 87, false},
  };
  for (const Case &c : cases) {
    Chart chart(c.source, {PriceBar(0, 20, 50, 10, 40), PriceBar(1, 60, 70, 25, 30)});
    EXPECT_EQ(chart.Hit(c.x, c.y), c.hit) << c.source << " at " << c.x << "," << c.y;
  }
}

TEST_F(HitTestTest, LinesAreHitAlongTheirSegmentsAndBreakWithoutData) {
  std::vector<BarRecord> bars = {PriceBar(0, 20, 20, 20, 20), PriceBar(1, 20, 20, 20, 20),
                                 PriceBar(2, 20, 20, 20, 20), PriceBar(3, 50, 50, 50, 50),
                                 PriceBar(4, 20, 20, 20, 20), PriceBar(5, 20, 20, 20, 20)};
  Chart chart("X:C;", bars);
  chart.width = 19;  // a bar pitch of 20: centres 10.5 -> 10, 30, 50, 70 ...
  // Halfway between position 2 (50, 97) and 3 (70, 67), near the segment, far from both
  // points.
  EXPECT_TRUE(chart.Hit(60, 82));
  EXPECT_TRUE(chart.Hit(61, 82));
  EXPECT_FALSE(chart.Hit(64, 82));
  EXPECT_FALSE(chart.Hit(60, 70));
  // A position without data breaks the line: no segment across the gap.
  chart.times[4] = bars[3].time + 1;
  EXPECT_FALSE(chart.Hit(80, 82));
  EXPECT_TRUE(chart.Hit(110, 97));  // the first point of the next run
  // A line of thickness 0 is not drawn and not hit.
  Chart thin("X:C,LINETHICK0;", bars);
  EXPECT_FALSE(thin.Hit(3, 97));
}

TEST_F(HitTestTest, BackgroundColouredOutputsAreNeverHitButCountInTheRange) {
  Chart chart("X:C,COLORSYSCOLOR0;", {PriceBar(0, 30, 30, 30, 30), PriceBar(1, 40, 40, 40, 40)});
  EXPECT_FALSE(chart.Hit(3, 87));
  double lo = 0, hi = 0;
  ASSERT_TRUE(chart.Range(&lo, &hi));
  EXPECT_EQ(lo, 30);
  EXPECT_EQ(hi, 40);
}

TEST_F(HitTestTest, RelativeOverlayIsHitWhereItIsDrawn) {
  Chart chart("X:C*10;", {PriceBar(0, 50, 50, 50, 50), PriceBar(1, 60, 60, 60, 60)});
  chart.f->flags |= 1 | kNrRelativeOverlay;
  // Its own range [500, 600] with margins of 7 and 14 pixels of the 117-pixel pane: 600
  // lies near the top of the plot, not beyond the pane's [0, 100].
  double lo = 0, hi = 0;
  ASSERT_TRUE(chart.Range(&lo, &hi, 0));
  const int y600 = chart.pane.bottom - static_cast<int>((600 - lo) * 100 / (hi - lo));
  EXPECT_TRUE(chart.Hit(9, y600));
  EXPECT_FALSE(chart.Hit(9, 117 - 600));
  chart.f->flags &= ~kNrRelativeOverlay;
  EXPECT_FALSE(chart.Hit(9, y600));
}

}  // namespace
