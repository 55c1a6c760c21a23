// The census on the charts' windows and dialogs and the formula dialogs, each opened as a
// trader opens it from the technical chart, the minute trend or the tick chart: the chart's
// pop-up commands (another instrument, an alert, the indicator parameters and reference
// lines, the formula manager with its group, import, editor and function dialogs, overlay and
// spread pickers, a free period, the chart's options), the menu of a selected indicator with
// its editor, a drawn line's menu with its properties and their colour dialog, the text
// tool's dialog with its font dialog, the drawing palette, the information mine, and the trend's options, date picker and big-order filter.
#include <string>

#include "mainframe/tests/census/CensusSupport.h"

namespace {

class CensusCharts : public CensusTest {
 protected:
  TTechForm *Chart() { return dynamic_cast<TTechForm *>(ViewControl(FindView(VIEW_TECH))); }
  // A command of the chart's pop-up menu (right click in the main pane).
  std::function<void()> ChartMenu(TWinControl *chart, const std::string &path) {
    return [=] {
      driver.AnswerPopupMenu(path);
      driver.RightClick(chart, PlotPoint(chart, 2));
    };
  }
  std::function<void()> Menu(const std::string &top, const std::string &path) {
    return [=] { EXPECT_TRUE(ChooseFromMenuBar(top, path)) << census::Readable(path); };
  }
};

TEST_F(CensusCharts, EveryChartAndFormulaDialogHasSomethingBehindEachControl) {
  ASSERT_TRUE(StartShown());
  ASSERT_TRUE(ChooseFromMenuBar("图表", "K 线图(&K)"));
  Run(3000);
  TTechForm *chart = Chart();
  ASSERT_NE(chart, nullptr);

  WalkModal("chart: another instrument", ChartMenu(chart, "变更商品(&T)"));
  WalkModal("chart: alert editor", ChartMenu(chart, "加入预警(&A)"));
  WalkModal("chart: reference lines", ChartMenu(chart, "技术分析(&R)/参考线(&R)"));
  WalkModal("chart: overlay picker", ChartMenu(chart, "商品叠加"));
  WalkModal("chart: spread picker", ChartMenu(chart, "套利分析"));
  WalkModal("chart: free minutes", ChartMenu(chart, "变换周期(&C)/任意分"));
  WalkModal("chart: options", ChartMenu(chart, "属性(&O)"));
  // The formula manager with its group name, a new formula's editor and the editor's
  // function picker.
  WalkModal("formula manager", ChartMenu(chart, "技术分析(&R)/指标管理"), {}, [&](TCustomForm *manager) {
    ASSERT_NE(manager->Menu(), nullptr);
    WalkModal("formula group name", [&] {
      driver.AnswerPopupMenu("新建分组(&C)");
      manager->OpenMenuBarItem(0);
    });
    WalkCommonDialog("formula import file dialog", [&] {
      driver.AnswerPopupMenu("导入(&I)");
      manager->OpenMenuBarItem(1);
    });
    TControl *add = driver.FindByCaption("新建", manager);
    ASSERT_NE(add, nullptr);
    WalkModal("formula editor", [&] { driver.Click(add); }, {}, [&](TCustomForm *editor) {
      if (TControl *pick = driver.FindByCaption("插入函数(F)", editor))
        WalkModal("function picker", [&] { driver.Click(pick); });
      else
        ADD_FAILURE() << "no 插入函数 in the editor";
    });
  });

  // A selected indicator's menu: its parameters and its editor.
  WalkChartHandlerMenus(chart);
  const POINT onLegend = SelectIndicator(chart);
  WalkModal("indicator parameters", [&] {
    driver.AnswerPopupMenu("指标参数(&P)");
    driver.RightClick(chart, onLegend);
  });
  WalkModal("indicator editor", [&] {
    driver.AnswerPopupMenu("修改公式(&F)");
    driver.RightClick(chart, onLegend);
  });
  driver.Click(chart, EmptyPoint(chart));
  // A drawn line's properties; the drawing palette.
  const POINT onLine = PlotPoint(chart, 2);
  WalkModal("line properties", [&] {
    driver.AnswerPopupMenu("画线属性(&P)");
    driver.RightClick(chart, onLine);
  }, {}, [&](TCustomForm *dialog) {
    TControl *colour = driver.FindByCaption("颜色", dialog);
    ASSERT_NE(colour, nullptr);
    WalkCommonDialog("colour dialog", [&] { driver.Click(colour); });
  });
  TCustomForm *palette = VisibleForm("画线");
  census.WalkForm(palette, "drawing palette");
  // The text tool asks for its text.
  ASSERT_TRUE(ChooseFromMenuBar("分析", "画线工具/文字"));
  WalkModal("text tool", [&] {
    const POINT p = EmptyPoint(chart);
    driver.MouseMove(chart, p);
    driver.MouseDown(chart, p);
    driver.MouseUp(chart, p);
  }, {}, [&](TCustomForm *dialog) {
    TControl *font = driver.FindByCaption("字体(F)", dialog);
    ASSERT_NE(font, nullptr);
    WalkCommonDialog("font dialog", [&] { driver.Click(font); });
  });
  if (palette && palette->Visible()) palette->Close();
  driver.Pump();

  // The information mine of the chart's instrument.
  ASSERT_TRUE(ChooseFromMenuBar("新闻", "信息地雷"));
  Run(1000);
  census.WalkForm(VisibleForm("信息地雷"), "information mine");
  if (TCustomForm *mine = VisibleForm("信息地雷")) mine->Close();

  // The minute trend: its options, the date of another day, the big-order filter.
  ASSERT_TRUE(ChooseFromMenuBar("图表", "分时图(&M)"));
  Run(2000);
  TWinControl *trend = ViewControl(FindView(VIEW_TREND));
  ASSERT_NE(trend, nullptr);
  WalkModal("trend: options", ChartMenu(trend, "属性(&O)"));
  WalkModal("trend: another day", ChartMenu(trend, "历史回忆(&H)/选择日期(&D)"));
  WalkModal("trend: big orders", ChartMenu(trend, "大单提取(&F)"));
  ExpectNothingDead();
}

}  // namespace
