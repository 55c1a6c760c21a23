// The drawing tools' geometry: work points of the percent, golden, Gann, speed, regression
// and parallel tools, the cycle lines, the box, the sine and far-away anchors; and a
// picture of every tool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/Gdi.h"
#include "platform/Surface.h"
#include "techchart/DrawnObjects.h"
#include "techchart/tests/DrawnTestSupport.h"

using namespace drawn_test;

namespace {

using LinePtr = std::unique_ptr<TLine>;

// An object with anchors at exact pixels (not snapped), work points from them.
TLine *AtPixels(Pane &pane, int tool, int x1, int y1, int x2, int y2) {
  TLine *line = CreateDrawingTool(tool);
  pane.Attach(line);
  line->anchors[0].x = x1, line->anchors[0].y = y1;
  if (line->anchorCount > 1) line->anchors[1].x = x2, line->anchors[1].y = y2;
  line->state = 1;
  line->ComputeWorkPoints();
  return line;
}

TEST(DrawToolGeometry, PercentLinesAtQuarters) {
  Pane pane;
  LinePtr line(AtPixels(pane, 6, 100, 100, 200, 203));
  const int expected[5] = {100, 125, 151, 177, 203};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(line->workPoints[2 * k].y, expected[k]) << k;
    EXPECT_EQ(line->workPoints[2 * k].x, kArea.left);
    EXPECT_EQ(line->workPoints[2 * k + 1].x, kArea.right);
    EXPECT_NEAR(line->workPoints[2 * k].value, 20 - (expected[k] - 20) / 26.0, 1e-4);
  }
  EXPECT_EQ(line->anchors[1].y, 203);
  // Eleven lines of the complex percent tool: eighths, then thirds.
  LinePtr complex(AtPixels(pane, 29, 100, 100, 200, 196));
  const int eighths[9] = {100, 112, 124, 136, 148, 160, 172, 184, 196};
  for (int j = 0; j < 9; ++j) EXPECT_EQ(complex->workPoints[2 * j].y, eighths[j]) << j;
  EXPECT_EQ(complex->workPoints[18].y, 132);
  EXPECT_EQ(complex->workPoints[20].y, 164);
  EXPECT_EQ(complex->anchors[1].y, 196);
}

TEST(DrawToolGeometry, GannFanWithFewPixelsAndOnTheEdge) {
  Pane pane;
  // x2 - x1 = 4: e = 0, the first four steep lines are the vertical through A.
  LinePtr fan(AtPixels(pane, 9, 100, 200, 104, 150));
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(fan->workPoints[2 * j + 1].x, 100) << j;
    EXPECT_EQ(fan->workPoints[2 * j + 1].y, kArea.top) << j;
  }
  EXPECT_EQ(fan->workPoints[9].y, kArea.top);  // through B2, up to the top
  EXPECT_EQ(fan->workPoints[9].x, 100 + static_cast<int>(4.0 * 180 / 50));
  // Anchors in one column right of the area: lines end on the edge without a division by 0.
  LinePtr edge(AtPixels(pane, 9, 380, 200, 380, 150));
  for (int k = 1; k < 18; k += 2) {
    EXPECT_LT(std::abs(edge->workPoints[k].x), 100000) << k;
    EXPECT_LT(std::abs(edge->workPoints[k].y), 100000) << k;
  }
  LinePtr speed(AtPixels(pane, 12, 380, 200, 380, 230));
  for (int k = 1; k < 6; k += 2) EXPECT_LT(std::abs(speed->workPoints[k].y), 100000) << k;
  // Right to left: nothing.
  LinePtr back(AtPixels(pane, 9, 200, 200, 150, 150));
  EXPECT_EQ(back->workPoints[1].x, 0);
  back->Recalculate(pane.dc, false);
  EXPECT_EQ(back->HitTest(POINT{175, 175}), -1);
}

TEST(DrawToolGeometry, SpeedLinesThroughThirds) {
  Pane pane;
  LinePtr line(AtPixels(pane, 12, 100, 250, 160, 190));
  // Through B2 (rise 60 over 60) to the top: x = 100 + 60 x 230 / 60.
  EXPECT_EQ(line->workPoints[5].x, 330);
  EXPECT_EQ(line->workPoints[5].y, kArea.top);
  // Through two thirds of the rise: past the right edge, so cut there.
  EXPECT_EQ(line->workPoints[3].x, kArea.right);
  EXPECT_EQ(line->workPoints[3].y, 250 - static_cast<int>(40.0 * 260 / 60));
  // One third of the rise: the flattest line.
  EXPECT_EQ(line->workPoints[1].x, kArea.right);
  EXPECT_EQ(line->workPoints[1].y, 250 - static_cast<int>(20.0 * 260 / 60));
}

TEST(DrawToolGeometry, RegressionOnNeighbouringSlotsKeepsItsWorkPoints) {
  Pane pane;
  LinePtr band(pane.Placed(13, Centre(10), 200, Centre(11), 100));
  band->ComputeWorkPoints();
  for (int k = 0; k < band->workCount; ++k) {
    EXPECT_EQ(band->workPoints[k].x, 0) << k;
    EXPECT_EQ(band->workPoints[k].y, 0) << k;
  }
  // Over ten slots: the regression line from slot 10 to slot 20, the channel around it.
  LinePtr channel(pane.Placed(14, Centre(10), 200, Centre(20), 100));
  channel->Recalculate(pane.dc, false);
  const LinePoint *w = channel->workPoints;
  EXPECT_EQ(w[4].x, Centre(10));
  EXPECT_EQ(w[5].x, Centre(20));
  EXPECT_LE(w[0].y, w[4].y);  // the upper line above the regression line
  EXPECT_GE(w[2].y, w[4].y);  // the lower one below
  EXPECT_EQ(w[7].x == kArea.right || w[7].y == kArea.top || w[7].y == kArea.bottom, true);
  EXPECT_EQ(channel->anchors[0].y, w[4].y);
}

TEST(DrawToolGeometry, CycleLinesFibonacciAndLeftward) {
  Pane pane;
  LinePtr fib(pane.Placed(10, Centre(0), 150));
  fib->Recalculate(pane.dc, false);
  for (int offset : {0, 1, 2, 3, 5, 8, 13, 21, 34})
    EXPECT_EQ(fib->HitTest(POINT{Centre(offset), 60}), 256) << offset;
  for (int offset : {4, 6, 10, 17, 27})
    EXPECT_EQ(fib->HitTest(POINT{Centre(offset), 60}), -1) << offset;
  // Offset 55 lies past the right edge: nothing right of offset 34.
  for (int x = Centre(34) + 4; x < kArea.right; ++x) EXPECT_FALSE(pane.Drawn(x, 100)) << x;

  LinePtr cycles(pane.Placed(11, Centre(30), 150, Centre(25), 150));
  cycles->Recalculate(pane.dc, false);
  for (int slot : {30, 25, 20, 15, 10, 5, 0}) EXPECT_EQ(cycles->HitTest(POINT{Centre(slot), 60}), 256) << slot;
  EXPECT_EQ(cycles->HitTest(POINT{Centre(35), 60}), -1);
  EXPECT_EQ(cycles->HitTest(POINT{Centre(12), 60}), -1);
}

TEST(DrawToolGeometry, BoxWithItsCornerBelowThePaneAndUprightSine) {
  Pane pane;
  LinePtr box(AtPixels(pane, 8, 100, 100, 200, 400));
  box->Draw(pane.dc, false);
  EXPECT_TRUE(pane.Drawn(150, 100));
  EXPECT_TRUE(pane.Drawn(100, 150));
  pane.Clear();
  LinePtr off(AtPixels(pane, 8, 100, 10, 200, 100));  // first corner above the pane
  off->Draw(pane.dc, false);
  EXPECT_FALSE(pane.Drawn(150, 100));

  pane.Clear();
  LinePtr sine(AtPixels(pane, 4, 150, 150, 150, 170));
  sine->Draw(pane.dc, false);
  for (int y : {131, 140, 150, 160, 169}) EXPECT_TRUE(pane.Drawn(150, y)) << y;
  for (int y : {125, 175}) EXPECT_FALSE(pane.Drawn(150, y)) << y;
  EXPECT_FALSE(pane.Drawn(151, 150));
  EXPECT_EQ(sine->HitTest(POINT{151, 140}), 256);
  EXPECT_EQ(sine->HitTest(POINT{151, 125}), -1);
}

TEST(DrawToolGeometry, FarAnchorsFromStoredValuesSaturate) {
  Pane pane;
  for (int tool : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 14, 24, 25, 26, 27, 29}) {
    LinePtr line(CreateDrawingTool(tool));
    pane.Attach(line.get());
    line->anchors[0].time = pane.times[3];
    line->anchors[0].value = 3.0e38f;
    if (line->anchorCount > 1) {
      line->anchors[1].time = pane.times[9];
      line->anchors[1].value = -3.0e38f;
    }
    line->state = 1;
    line->Recalculate(pane.dc, true);  // no overflow, no endless loop
    EXPECT_LE(std::abs(line->anchors[0].y), 1000000) << tool;
    line->HitTest(POINT{100, 100});
  }
}

TEST(DrawToolPicture, EveryTool) {
  // One pane per group of tools, three panes a row.
  const int groups[6][8] = {{1, 3, 24, 25, 26, 0}, {5, 0},           {6, 0},
                            {29, 0},               {7, 8, 9, 12, 11, 0}, {13, 14, 16, 17, 20, 21, 22, 23}};
  Pane pane;
  platform::Surface sheet;
  sheet.Resize(kWidth * 3, kHeight * 2, 0);
  for (int g = 0; g < 6; ++g) {
    pane.Clear();
    HPEN frame = CreatePen(PS_SOLID, 1, RGB(90, 90, 90));
    HGDIOBJ old = SelectObject(pane.dc, frame);
    SelectObject(pane.dc, GetStockObject(NULL_BRUSH));
    Rectangle(pane.dc, kArea.left - 1, kArea.top - 1, kArea.right + 1, kArea.bottom + 1);
    SelectObject(pane.dc, old);
    DeleteObject(frame);
    for (int i = 0; i < 8 && groups[g][i] != 0; ++i) {
      const int tool = groups[g][i];
      const int x1 = Centre(3 + 4 * i), y1 = 230 - 10 * i;
      LinePtr line(tool >= 16 && tool <= 23 ? pane.Placed(tool, Centre(24 + (i - 2) * 2), 60 + 25 * (i - 2))
                   : tool == 5                 ? pane.Placed(tool, Centre(8), 40, Centre(16), 200)
                   : tool == 6 || tool == 29   ? pane.Placed(tool, Centre(12), 40, Centre(20), 260)
                   : tool == 11                ? pane.Placed(tool, Centre(30), 250, Centre(27), 250)
                                               : pane.Placed(tool, x1, y1, x1 + 60, y1 - 70));
      line->Recalculate(pane.dc, tool == 1 || tool == 9);
    }
    const platform::Surface s = pane.Snapshot();
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) sheet.SetPixel((g % 3) * kWidth + x, (g / 3) * kHeight + y, s.Pixel(x, y));
  }
  EXPECT_TRUE(platform::SaveSurfacePng(sheet, "draw_tools.png"));
}

}  // namespace
