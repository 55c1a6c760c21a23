// A drawn line on the technical chart as a trader points at it: the pointer on the line
// shows its handles, resting there its tip. Both go when the pointer goes on to the trading
// panel, and when a dialog of the frame comes up over the chart while the pointer rests on
// the line; the chart then shows what its full repaint shows.
#include <string>

#include "elib/EToolTip.h"
#include "mainframe/tests/road/RoadTradingSupport.h"
#include "techchart/TTechForm.h"

namespace {

class RoadChartHover : public RoadTradingViews {
 protected:
  static bool TipShown() {
    return TTechForm::SharedToolTip != nullptr && IsWindowVisible(TTechForm::SharedToolTip->m_hWnd);
  }
};

TEST_F(RoadChartHover, RoadALinesTipAndHandlesGoForTheTradingPanelAndForADialog) {
  const std::string code = FreshContract();
  ASSERT_FALSE(code.empty());
  ASSERT_NE(OpenChart(code, true), nullptr);
  TTechForm *chart = TechChart();
  ASSERT_NE(chart, nullptr);
  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  // A horizontal line across the main pane; its handle is drawn at the point it was placed.
  PressDrawingTool(24);
  driver.Click(chart, InMainPane(0.5, 0.5));
  driver.Pump();
  ASSERT_EQ(chart->DrawnLines.LineCount, 1u);
  TLine *line = chart->DrawnLines.Lines[0];
  const POINT corner{line->anchors[0].x + 3, line->anchors[0].y + 3};
  const POINT on{InMainPane(0.3, 0.5).x, line->anchors[0].y};
  const POINT away = InMainPane(0.3, 0.2);
  driver.MouseMove(chart, away);
  auto pixel = [&] { return driver.PixelAt(chart, corner) & 0xFFFFFF; };
  const TColor plain = pixel();
  auto expectGone = [&] {
    EXPECT_EQ(chart->TipX, -1);
    EXPECT_FALSE(TipShown());
    EXPECT_EQ(line->hovered, 0);
    EXPECT_EQ(pixel(), plain) << "handles drawn";
    chart->RefreshChart();
    EXPECT_EQ(pixel(), plain) << "handles drawn";
  };

  struct Case {
    const char *name;
    bool rest;    // the pointer rests on the line until its tip shows
    bool dialog;  // 工具 → 选项 from the frame's menu bar, else the pointer moves on to the panel
  };
  for (const Case c : {Case{"moved on", false, false}, Case{"rested, moved on", true, false},
                       Case{"rested, dialog", true, true}}) {
    SCOPED_TRACE(c.name);
    driver.MouseMove(chart, away);
    driver.MouseMove(chart, on);
    ASSERT_EQ(line->hovered, 1);
    ASSERT_NE(pixel(), plain) << "no handles";
    if (c.rest) {
      driver.Advance(600);
      ASSERT_NE(chart->TipX, -1);
      ASSERT_TRUE(TipShown());
    }
    if (!c.dialog) {
      // The station list of the trading panel's login page.
      driver.MouseMove(panel->XPListBox1, POINT{20, 10});
      expectGone();
      if (c.rest) Shot(frame, "tech_chart_line_left_for_the_trading_panel");
      continue;
    }
    bool inDialog = false;
    driver.AnswerNextModal([&] {
      TCustomForm *dialog = driver.ActiveForm();
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->Caption(), "修改默认属性（仅对新建窗口有效）");
      inDialog = true;
      expectGone();
      Shot(frame, "tech_chart_line_under_a_dialog");
      driver.PressKey("Esc");
    });
    ASSERT_TRUE(ChooseFromMenuBar("工具", "选项(&O)"));
    EXPECT_TRUE(inDialog);
  }
}

}  // namespace
