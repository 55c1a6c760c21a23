// The windows the technical chart opens from its menu: each comes to the front over the
// chart, and when it is closed the keys belong to the chart again (Up widens its bars).
#include <gtest/gtest.h>

#include <string>

#include "techchart/ChartViewOptions.h"
#include "techchart/TQuoteOptionDlg.h"
#include "techchart/tests/ChartViewTestSupport.h"

using namespace chart_view_test;

namespace {

class ChartDialogKeys : public ChartViewTest {
 protected:
  void SetUp() override {
    ChartViewTest::SetUp();
    SetChartOptionsDialog(&ShowChartViewOptions);
  }
  void TearDown() override {
    SetChartOptionsDialog(nullptr);
    ChartViewTest::TearDown();
  }
};

TEST_F(ChartDialogKeys, AfterEachDialogOfTheMenuTheKeysAreTheChartsAgain) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  const POINT inside{chart->chart.ChartRect.left + 200, chart->chart.PaneRects[0].top + 60};
  struct Case {
    const char *item;    // the menu path
    const char *window;  // the caption of the window it opens
    WORD close;          // the key that closes it
  } cases[] = {
      {"变更商品", "选择商品", VK_ESCAPE},
      {"商品叠加", "选择商品", VK_ESCAPE},
      {"套利分析", "选择商品", VK_ESCAPE},
      {"技术分析/参考线", "参考线", VK_ESCAPE},
      {"技术分析/指标管理", "指标管理", VK_ESCAPE},
      {"变换周期/任意分", "任意分钟技术分析", VK_ESCAPE},
      {"属性", "参数设置", VK_ESCAPE},
      {"大单提取", "大单提取", VK_RETURN},  // its one button
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.item);
    ExpectDialogFromMenu(chart, inside, c.item, c.window, c.close);
    // The chart's keys again: Up widens its bars.
    const uint32_t zoom = chart->chart.ZoomLevel;
    driver_.PressKey(VK_UP);
    EXPECT_EQ(chart->chart.ZoomLevel, zoom + 1) << "the key went to "
                                                 << (driver_.FocusedControl() ? driver_.FocusedControl()->Name() : "nothing");
    driver_.PressKey(VK_DOWN);
  }
}

}  // namespace
