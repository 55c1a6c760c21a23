// The output painter: candles, bars, tower blocks, sticks, volume sticks, points, lines,
// volume-by-price bands, the highest and lowest price labels, selection marks, the
// colour rules, relative overlays and the chain, and values far outside any scale.
#include <gtest/gtest.h>

#include <cmath>

#include "formula/tests/DrawTestUtil.h"

using namespace draw_test;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

class OutputDrawTest : public DrawTest {};

// A rising, a falling and a flat candle at positions 0, 1 and 2.
std::vector<BarRecord> ThreeCandles() {
  return {PriceBar(0, 20, 50, 10, 40), PriceBar(1, 60, 70, 25, 30), PriceBar(2, 45, 55, 35, 45)};
}

TEST_F(OutputDrawTest, CandlesRisingFallingAndFlat) {
  struct Case {
    const char *what;
    BYTE kLineMode;
    int x, y;
    COLORREF expect;
  } cases[] = {
      {"rising body filled", 0, 3, 85, kRising},
      {"rising body edge", 0, 1, 77, kRising},
      {"right of the body", 0, 6, 85, kBackground},
      {"upper wick", 0, 3, 70, kRising},
      {"lower wick", 0, 3, 105, kRising},
      {"below the low", 0, 3, 108, kBackground},
      {"falling body", 0, 9, 70, kFalling},
      {"flat candle: a line the width of the body", 0, 13, 72, kFlat},
      {"flat candle, last column of the body", 0, 17, 72, kFlat},
      {"flat candle ends before the next bar", 0, 18, 72, kBackground},
      {"KLineMode: rising body framed, hollow inside", 1, 3, 85, kBackground},
      {"KLineMode: frame", 1, 1, 85, kRising},
      {"KLineMode: falling body still filled", 1, 9, 70, kFalling},
  };
  for (const Case &c : cases) {
    MakeBuffer(200, 140);
    KLineMode = c.kLineMode;
    Chart chart("KLINE:C,KSTICK;", ThreeCandles());
    chart.Draw(dib);
    EXPECT_EQ(At(c.x, c.y), c.expect) << c.what;
    if (c.kLineMode) SavePng("formula_draw_candles_hollow");
  }
}

TEST_F(OutputDrawTest, NarrowZoomDrawsFlatCandlesAndBarsAsOnePixel) {
  for (const char *source : {"KLINE:C,KSTICK;", "KLINE:C,BARSTICK;"}) {
    MakeBuffer(20, 140);
    Chart chart(source, {PriceBar(0, 45, 45, 45, 45), PriceBar(1, 45, 45, 45, 45)});
    chart.width = 0.5;
    chart.gap = 0;
    chart.Draw(dib);
    // Both bars fall into column 0: one pixel of the rising colour (the close is not below
    // the open), nothing beside it.
    EXPECT_EQ(At(0, 72), kRising) << source;
    EXPECT_EQ(Count(kRising, 0, 0, 20, 140), 1) << source;
  }
}

TEST_F(OutputDrawTest, BarsHaveTicksForOpenAndClose) {
  MakeBuffer(200, 140);
  Chart chart("K:C,BARSTICK,COLORWHITE;", {PriceBar(0, 20, 50, 10, 40)});
  chart.Draw(dib);
  // l = 1, r = 6, xm = 3, tick 1: open tick from 2 to 3 on row 97, close tick 3..5 on 77.
  ExpectPixels({
      {3, 67, kWhite},  // high
      {3, 107, kWhite},  // low, the line reaches it
      {2, 97, kWhite},
      {1, 97, kBackground},
      {5, 77, kWhite},
      {6, 77, kBackground},
  });
}

TEST_F(OutputDrawTest, TowerBlocksRiseAndFall) {
  MakeBuffer(200, 140);
  // Closes 20 (start, rising from an open of 10), 40 (rising), 15 (turns down below the
  // previous block's bottom).
  Chart chart("TWR:C,TOWERSTICK;",
              {PriceBar(0, 10, 20, 10, 20), PriceBar(1, 20, 40, 20, 40), PriceBar(2, 40, 40, 15, 15)});
  chart.Draw(dib);
  ExpectPixels({
      {3, 105, kRising},  // 10 .. 20
      {9, 87, kRising},  // 20 .. 40
      {15, 87, kRising},  // the up block kept
      {15, 100, kFalling},  // and the down block from 20 down to 15
      {15, 110, kBackground},
  });
  SavePng("formula_draw_tower");
}

TEST_F(OutputDrawTest, LineRunsBreakWherePositionsHaveNoData) {
  for (BYTE antialias : {0, 1}) {
    MakeBuffer(200, 140);
    std::vector<BarRecord> bars = FlatBars(5);
    Chart chart("X:C,COLORWHITE;", bars);
    // Position 2's time lies between two bars: no data there.
    chart.times[2] = bars[1].time + 1;
    chart.times[3] = bars[3].time;
    chart.Draw(dib, 1, antialias);
    const int y = chart.Y(50);
    EXPECT_EQ(At(chart.Centre(0), y), kWhite) << int(antialias);
    EXPECT_EQ(At(chart.Centre(0) + 3, y), kWhite) << int(antialias);
    for (int x = chart.Centre(1) + 1; x < chart.Centre(3); ++x) EXPECT_EQ(At(x, y), kBackground) << x;
    EXPECT_EQ(At(chart.Centre(3) + 2, y), kWhite) << int(antialias);
  }
}

TEST_F(OutputDrawTest, AntialiasedLinesOnlyWhenAllowedAndOnePixelThick) {
  struct Case {
    BYTE setting, allowed;
    const char *source;
    bool blended;
  } cases[] = {
      {1, 1, "X:C,COLORWHITE;", true},
      {0, 1, "X:C,COLORWHITE;", false},
      {1, 0, "X:C,COLORWHITE;", false},
      {1, 1, "X:C,COLORWHITE,LINETHICK2;", false},
  };
  for (const Case &c : cases) {
    MakeBuffer(200, 140);
    AntiAlias = c.setting;
    std::vector<BarRecord> bars = {PriceBar(0, 50, 50, 50, 50), PriceBar(1, 54, 54, 54, 54)};
    Chart chart(c.source, bars);
    chart.Draw(dib, 1, c.allowed);
    int partial = 0;
    for (int y = 55; y < 75; ++y)
      for (int x = 0; x < 20; ++x) {
        const COLORREF p = At(x, y);
        partial += p != kBackground && p != kWhite;
      }
    EXPECT_EQ(partial > 0, c.blended) << c.source << " " << int(c.setting) << int(c.allowed);
  }
}

TEST_F(OutputDrawTest, SticksStandOnTheBaseOfTheRange) {
  struct Case {
    double min, max;
    double value;
    int yFrom, yTo;  // rows that must be set
    int yClear;      // a row that must stay clear
  } cases[] = {
      {40, 100, 60, 85, 117, 125},  // wholly above 0: stands on min, the pane's bottom row
      {-50, 50, 30, 38, 67, 70},    // across 0: stands on 0
  };
  for (const Case &c : cases) {
    MakeBuffer(200, 140);
    Chart chart("X:C,COLORSTICK;", FlatBars(1, c.value));
    chart.min = c.min;
    chart.max = c.max;
    chart.Draw(dib);
    for (int y = c.yFrom; y <= c.yTo; ++y) EXPECT_EQ(At(3, y), kRising) << c.min << " row " << y;
    EXPECT_EQ(At(3, c.yClear), kBackground) << c.min;
  }
  // Below 0 the falling colour; STICK keeps the output's own colour.
  MakeBuffer(200, 140);
  Chart falling("X:C-80,COLORSTICK;", FlatBars(1, 50));
  falling.min = -50;
  falling.max = 50;
  falling.Draw(dib);
  EXPECT_EQ(At(3, 80), kFalling);
  Chart stick("X:C-80,STICK,COLORWHITE;", FlatBars(1, 50));
  stick.min = -50;
  stick.max = 50;
  stick.pane.left = 20;
  stick.Draw(dib);
  EXPECT_EQ(At(23, 80), kWhite);
}

TEST_F(OutputDrawTest, VolumeSticksArePlotBlocksColouredByTheBar) {
  MakeBuffer(200, 140);
  // Volume sticks of the close, the first bar rising, the second falling; the range
  // [40, 100] puts the base on the pane's bottom.
  Chart chart("V:C,VOLSTICK;", {PriceBar(0, 50, 80, 50, 80), PriceBar(1, 80, 80, 60, 60)});
  chart.min = 40;
  chart.Draw(dib);
  const int yTop = chart.Y(80);
  ExpectPixels({
      {1, yTop + 1, kRising},
      {5, 116, kRising},
      {6, 100, kBackground},
  });
  EXPECT_EQ(At(9, chart.Y(60) + 2), kFalling);
  EXPECT_EQ(At(9, chart.Y(60) - 2), kBackground);
  EXPECT_EQ(At(3, 118), kBackground);  // the block ends at the pane's bottom row
  KLineMode = 1;
  MakeBuffer(200, 140);
  chart.Draw(dib);
  ExpectPixels({
      {3, 100, kBackground},  // a rising block is framed
      {1, 100, kRising},
      {9, 110, kFalling},  // a falling one still filled
  });
}

TEST_F(OutputDrawTest, PointStylesAroundTheirValue) {
  struct Case {
    const char *source;
    int dx, dy;  // offset from (centre, y) that is set
    int cx, cy;  // one that is not
  } cases[] = {
      {"X:C,CIRCLEDOT,COLORWHITE;", -1, -2, 0, 0},
      {"X:C,CROSSDOT,COLORWHITE;", -2, -2, 0, -2},
      {"X:C,POINTDOT,COLORWHITE,LINETHICK3;", -1, -1, 2, 0},
  };
  for (const Case &c : cases) {
    MakeBuffer(200, 140);
    Chart chart(c.source, FlatBars(1, 50));
    chart.Draw(dib);
    EXPECT_EQ(At(3 + c.dx, 67 + c.dy), kWhite) << c.source;
    EXPECT_EQ(At(3 + c.cx, 67 + c.cy), kBackground) << c.source;
  }
  MakeBuffer(200, 140);
  Chart none("X:C,POINTDOT,COLORWHITE,LINETHICK0;", FlatBars(1, 50));
  none.Draw(dib);
  EXPECT_EQ(Count(kWhite, 0, 0, 200, 140), 0);
}

TEST_F(OutputDrawTest, VolumeByPriceBandsBehindTheLine) {
  struct Case {
    int paneBottom;
    int row;  // a row of the band that holds the value 50
  } cases[] = {
      {27, 24},   // H = 10, below one band pitch: still one band
      {167, 85},  // H = 150: ten bands, 50 in band 5, the fifth from the top
  };
  for (const Case &c : cases) {
    MakeBuffer(200, 180);
    Chart chart("X:C,SSL_NORVINTERNAL,COLORWHITE;", FlatBars(5, 50));
    chart.pane.bottom = c.paneBottom;
    chart.Draw(dib);
    // COLOR05 (blue) blended with alpha 72 over black, from x = 1 to the right edge.
    EXPECT_EQ(At(100, c.row), RGB(0, 0, 72)) << c.paneBottom;
    EXPECT_EQ(At(198, c.row), RGB(0, 0, 72)) << c.paneBottom;
    EXPECT_EQ(At(199, c.row), kBackground) << c.paneBottom;
    EXPECT_EQ(At(100, c.row - 10), kBackground) << c.paneBottom;
  }
}

TEST_F(OutputDrawTest, PriceLabelsPointAtTheExtremesFromTheSideWithRoom) {
  // The highest high at position 0: no room on the left, the label goes right.
  MakeBuffer(200, 140);
  Chart right("KLINE:C,KSTICK;", {PriceBar(0, 40, 60, 30, 50), PriceBar(1, 45, 50, 40, 45)});
  right.Draw(dib);
  const int yHigh = right.Y(60);  // xm = 3
  ExpectPixels({
      {4, yHigh, kLabel},
      {5, yHigh - 1, kLabel},
      {6, yHigh + 2, kLabel},
  });
  for (int x = 7; x <= 14; ++x) EXPECT_EQ(At(x, yHigh), kLabel) << x;
  EXPECT_EQ(At(2, yHigh), kBackground);
  EXPECT_GT(Count(kExtreme, 16, yHigh - 10, 80, yHigh + 10), 0);  // the text "60.00" right of the arrow
  // The lowest low, at position 0 too.
  EXPECT_EQ(At(4, right.Y(30)), kLabel);
  SavePng("formula_draw_price_labels");

  // At position 20 there is room on the left.
  MakeBuffer(200, 140);
  std::vector<BarRecord> bars;
  for (uint32_t i = 0; i < 21; ++i) bars.push_back(PriceBar(i, 45, i == 20 ? 60 : 50, 40, 45));
  Chart left("KLINE:C,KSTICK;", bars);
  left.Draw(dib);
  const int xm = (left.Left(20) + left.Right(20)) >> 1;
  EXPECT_EQ(At(xm - 1, yHigh), kLabel);
  EXPECT_EQ(At(xm - 3, yHigh - 2), kLabel);
  for (int x = xm - 11; x <= xm - 4; ++x) EXPECT_EQ(At(x, yHigh), kLabel) << x;
  EXPECT_EQ(At(xm + 1, yHigh), kBackground);
  EXPECT_GT(Count(kExtreme, xm - 60, yHigh - 10, xm - 13, yHigh + 10), 0);
  // An output with its own colour has no labels.
  MakeBuffer(200, 140);
  Chart own("KLINE:C,KSTICK,COLORWHITE;", bars);
  own.Draw(dib);
  EXPECT_EQ(Count(kLabel, 0, 0, 200, 140), 0);
}

TEST_F(OutputDrawTest, SelectedOutputsShowXorMarksSeventyPixelsApart) {
  MakeBuffer(200, 140);
  Chart chart("X:C,COLORWHITE;", FlatBars(30, 50));
  chart.f->selected = 1;
  chart.Draw(dib);
  // Marks at x = 3, 75 and 147 (positions 0, 12 and 24): five rows inverted around each.
  for (int x : {3, 75, 147}) {
    EXPECT_EQ(At(x - 2, 65), kWhite) << x;
    EXPECT_EQ(At(x + 2, 69), kWhite) << x;
    EXPECT_EQ(At(x, 67), kBackground) << x;  // the line's own pixel inverted
    EXPECT_EQ(At(x + 3, 65), kBackground) << x;
  }
  EXPECT_EQ(At(9, 65), kBackground);  // position 1 is too near the first mark
  EXPECT_EQ(At(40, 65), kBackground);
}

TEST_F(OutputDrawTest, OutputsColouredWithTheBackgroundEntryAreNeverDrawn) {
  MakeBuffer(200, 140, RGB(50, 50, 50));
  Chart hidden("X:C,COLORSYSCOLOR0;Y:C*0+30,COLORSYSCOLOR2;", FlatBars(5, 50));
  hidden.Draw(dib);
  EXPECT_EQ(Count(kBackground, 0, 0, 200, 140), 0);
  EXPECT_GT(Count(kRising, 0, 87, 200, 88), 0);  // COLOR03 by its table entry
}

TEST_F(OutputDrawTest, ChainedFormulasAndRelativeOverlays) {
  MakeBuffer(200, 140);
  Chart chart("KLINE:C,KSTICK;", FlatBars(5, 50));
  Chart second("MA:C*0+30,COLORWHITE;", FlatBars(5, 50));
  chart.f->next = second.f.release();
  chart.Draw(dib, 0);
  EXPECT_EQ(Count(kWhite, 0, chart.Y(30), 200, chart.Y(30) + 1), 0);  // without the chain
  chart.Draw(dib, 1);
  EXPECT_GT(Count(kWhite, 0, chart.Y(30), 200, chart.Y(30) + 1), 0);

  // A relative overlay draws on its own range: its values 500 and 600 lie far above the
  // pane's range, yet it is drawn inside the pane.
  MakeBuffer(200, 140);
  Chart overlay("X:C*10,COLORWHITE;", {PriceBar(0, 50, 50, 50, 50), PriceBar(1, 60, 60, 60, 60)});
  overlay.f->flags = (overlay.f->flags & ~kNrPaneKindMask) | 1 | kNrRelativeOverlay;
  overlay.Draw(dib);
  EXPECT_GT(Count(kWhite, 0, 17, 200, 117), 0);
  // One without a value in view draws nothing, and nothing of its chain.
  MakeBuffer(200, 140);
  Chart empty("X:C,COLORWHITE,LINETHICK0;", FlatBars(5, 50));
  empty.f->flags = (empty.f->flags & ~kNrPaneKindMask) | 1 | kNrRelativeOverlay;
  Chart behind("MA:C*0+30,COLORWHITE;", FlatBars(5, 50));
  empty.f->next = behind.f.release();
  empty.Draw(dib);
  EXPECT_EQ(Count(kWhite, 0, 0, 200, 140), 0);
}

TEST_F(OutputDrawTest, ValuesNearTheLimitsOfDoublesDrawSanelyAndReturn) {
  MakeBuffer(200, 140);
  Chart chart("X:C,COLORWHITE;Y:C,COLORSTICK;Z:C,VOLSTICK;W:C,SSL_NORVINTERNAL,COLORWHITE;",
              FlatBars(40, 50));
  for (CNrIndexVariable *v = chart.f->variables; v; v = v->next) {
    double *values = static_cast<double *>(v->values);
    for (uint32_t i = 0; i < chart.f->barCount; ++i) values[i] = (i % 2) ? 1e308 : -1e308;
  }
  // The range of such values has no finite span: no range, and a pane given that range
  // draws nothing.
  double lo = 1, hi = 1;
  EXPECT_FALSE(chart.Range(&lo, &hi));
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);
  chart.min = -1e308;
  chart.max = 1e308;
  chart.Draw(dib);
  EXPECT_EQ(Count(kBackground, 0, 0, 200, 140), 200 * 140);
  EXPECT_FALSE(chart.Hit(3, 67));
  const RECT axis{200, 0, 260, 117};
  chart.f->DrawValueAxis(dib, chart.pane, axis, -1e308, 1e308, 0, 0, 0, 0);
  chart.f->DrawValueAxis(dib, chart.pane, axis, -1e300, 1e300, 1e-300, 1, 0, 0);
  chart.f->DrawValueAxis(dib, chart.pane, axis, -1e300, 1e300, 0, 0, 0, 0);
  // On an ordinary range the lines run off the pane and come back.
  chart.min = 0;
  chart.max = 100;
  chart.Draw(dib, 1, 1);
  chart.reverse = 1;
  chart.Draw(dib, 1, 0);
  EXPECT_GT(Count(kWhite, 0, 17, 200, 117), 0);
  EXPECT_TRUE(chart.Hit(chart.Centre(1), 60));
}

// The price labels' texts: the price with the instrument's decimals in COLOR43, 13 pixels
// beside the bar's centre; the highest-price label kept below the legend row, the
// lowest-price one no lower than 4 pixels past the pane's bottom.
TEST_F(OutputDrawTest, PriceLabelTextsAndTheirPlaces) {
  MakeBuffer(200, 140);
  std::vector<BarRecord> bars;
  for (uint32_t i = 0; i < 21; ++i) bars.push_back(PriceBar(i, 45, i == 20 ? 99.5 : 50, i == 0 ? 0.25 : 40, 45));
  Chart chart("KLINE:C,KSTICK;", bars);
  chart.Draw(dib);
  const std::vector<platform::DrawnText> texts = TextsInWindow();
  EXPECT_EQ(Joined(texts), "0.25|99.50");
  const platform::DrawnText *high = platform::FindDrawnText(texts, "99.50");
  const platform::DrawnText *low = platform::FindDrawnText(texts, "0.25");
  ASSERT_TRUE(high && low);
  // Highest at position 20 (centre 123): left of the bar, text ending 13 pixels before it;
  // its row 18 would put the text into the legend row, so it starts at row 17.
  const int xmHigh = (chart.Left(20) + chart.Right(20)) >> 1;
  EXPECT_EQ(high->rect.right, xmHigh - 13);
  EXPECT_EQ(high->rect.top, 17);
  // Lowest at position 0: no room on the left, 13 pixels right of the centre; its row 117
  // is the pane's bottom, so the text ends 4 pixels below it.
  EXPECT_EQ(low->rect.left, 3 + 13);
  EXPECT_EQ(low->rect.bottom, 117 + 4);
  EXPECT_EQ(high->color, kExtreme);
  EXPECT_EQ(high->face, "宋体");
  // With two decimals of the instrument; an instrument claiming 255 decimals gets at most 10.
  MakeBuffer(200, 140);
  chart.name.decimals = 255;
  chart.Draw(dib);
  EXPECT_EQ(Joined(TextsInWindow()), "0.2500000000|99.5000000000");
}

}  // namespace
