// Zoom levels, the time-axis search, the visible range and the pane layout.
#include <gtest/gtest.h>

#include <vector>

#include "techchart/ChartGeometry.h"
#include "techchart/tests/ChartTestSupport.h"

TEST(ChartGeometry, ZoomTablesAsWritten) {
  EXPECT_DOUBLE_EQ(ZoomBarStep(0), 0.5);
  EXPECT_DOUBLE_EQ(ZoomBarWidth(3), 0.61538461);
  EXPECT_DOUBLE_EQ(ZoomBarWidth(9), 1.142857);
  EXPECT_DOUBLE_EQ(ZoomBarStep(11), 1.6);
  EXPECT_DOUBLE_EQ(ZoomBarStep(16), 6.0);
  EXPECT_DOUBLE_EQ(ZoomBarGap(24), 3.0);
  EXPECT_DOUBLE_EQ(ZoomBarStep(28), 28.0);
  // Outside the table: the default level.
  EXPECT_DOUBLE_EQ(ZoomBarStep(29), 6.0);
  EXPECT_DOUBLE_EQ(ZoomBarStep(-1), 6.0);
}

TEST(ChartGeometry, LowerBoundTime) {
  const std::vector<uint32_t> t = {10, 20, 30, 40};
  struct Case {
    uint32_t time;
    uint32_t expected;
  } cases[] = {{5, 0}, {10, 0}, {11, 1}, {20, 1}, {35, 3}, {40, 3}, {41, 4}};
  for (const Case &c : cases) EXPECT_EQ(LowerBoundTime(t.data(), 4, c.time), c.expected) << c.time;
  EXPECT_EQ(LowerBoundTime(nullptr, 0, 7), 0u);
  // Unsigned comparison: a time with the top bit set is larger than all.
  EXPECT_EQ(LowerBoundTime(t.data(), 4, 0x80000000u), 4u);
}

TEST(ChartGeometry, VisibleRangeNumbers) {
  struct Case {
    uint32_t bars;
    int32_t width;
    int level;
    int32_t first, count;
  } cases[] = {
      {100, 600, 16, 7, 93},  // n = trunc(600 x 0.93 / 6) = 93
      {50, 600, 16, 0, 50},
      {0, 600, 16, 0, 0},
      {100, 600, 8, 0, 100},  // 558 bars fit
      // A chart narrower than its axis column: the first position stays on the axis.
      {100, -40, 16, 99, 0},
      {100, 3, 16, 99, 0},
  };
  for (const Case &c : cases) {
    const int32_t first = FirstVisibleBar(-1, c.bars, c.width, c.level);
    EXPECT_EQ(first, c.first) << c.bars << " " << c.width;
    EXPECT_EQ(VisibleBarCount(first, c.bars, c.width, c.level), c.count) << c.bars << " " << c.width;
  }
  // A held first bar is kept (and clamped to the axis).
  EXPECT_EQ(FirstVisibleBar(20, 100, 600, 16), 20);
  EXPECT_EQ(VisibleBarCount(20, 100, 600, 16), 80);
  EXPECT_EQ(FirstVisibleBar(150, 100, 600, 16), 99);
}

TEST(ChartGeometry, PaneLayout) {
  double ratios[kMaxChartPanes];
  DefaultPaneRatios(2, ratios);
  RECT panes[kMaxChartPanes];
  LayoutPanes(RECT{0, 0, 600, 400}, 2, ratios, panes);
  EXPECT_EQ(panes[0].left, 0);
  EXPECT_EQ(panes[0].top, 18);
  EXPECT_EQ(panes[0].right, 600);
  EXPECT_EQ(panes[0].bottom, 274);  // trunc(366 x 0.7 + 18)
  EXPECT_EQ(panes[1].top, 274);
  EXPECT_EQ(panes[1].bottom, 384);
  // The ratios come back from the heights.
  double back[kMaxChartPanes] = {};
  StorePaneRatios(panes, 2, back);
  EXPECT_NEAR(back[0], 256.0 / 366, 1e-12);
  EXPECT_NEAR(back[1], 110.0 / 366, 1e-12);
  // Heights that sum to nothing keep the ratios.
  RECT flat[kMaxChartPanes] = {};
  StorePaneRatios(flat, 2, back);
  EXPECT_NEAR(back[0], 256.0 / 366, 1e-12);
}

TEST(ChartGeometry, PaneRatiosFromRecord) {
  double r[kMaxChartPanes];
  const float zero[5] = {0, 0.5f, 0.5f, 0, 0};
  EXPECT_EQ(PaneRatiosFromRecord(3, zero, r), 3);
  EXPECT_DOUBLE_EQ(r[0], 0.6);
  EXPECT_DOUBLE_EQ(r[1], 0.16);
  EXPECT_NEAR(r[2], 0.24, 1e-12);
  const float stored[5] = {0.5f, 0.25f, 0, 0, 0};
  EXPECT_EQ(PaneRatiosFromRecord(3, stored, r), 3);
  EXPECT_DOUBLE_EQ(r[0], 0.5);
  EXPECT_DOUBLE_EQ(r[2], 0.25);
  for (int count : {0, 1, 7, 9}) {
    EXPECT_EQ(PaneRatiosFromRecord(count, stored, r), 1) << count;
    EXPECT_DOUBLE_EQ(r[0], 1.0);
  }
  DefaultPaneRatios(6, r);
  EXPECT_NEAR(r[5], 0.12, 1e-12);
}

class ZoomSettingTest : public chart_test::ChartTest {};

TEST_F(ZoomSettingTest, ZoomLevelSettingAboveTableIsDefault) {
  const std::string ini = UserFile("SETTING.INI");
  struct Case {
    const char *value;
    int expected;
  } cases[] = {{"20", 20}, {"28", 28}, {"29", 16}, {"400", 16}, {"-3", 16}};
  for (const Case &c : cases) {
    WritePrivateProfileString("PARAMETER", "ZoomLevel", c.value, ini.c_str());
    platform::FlushProfileCache();
    EXPECT_EQ(ReadZoomLevelSetting(), c.expected) << c.value;
  }
}
