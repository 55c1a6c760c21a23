// A drawn line on the technical chart as a trader points at it: the pointer on the line
// shows its handles, resting there its tip. Both go when the pointer goes on to the trading
// panel, when a dialog of the frame comes up over the chart while the pointer rests on
// the line, and when the line's own menu opens at a right click on it; the chart then
// shows what its full repaint shows.
#include <memory>
#include <string>

#include "elib/EToolTip.h"
#include "mainframe/tests/road/RoadTradingSupport.h"
#include "platform/ScreenBackend.h"
#include "techchart/TTechForm.h"

namespace {

// A screen that wants pictures: popup menus open as drawn windows with a loop of their own,
// as on a desktop.
class PicturesScreen : public platform::HeadlessScreen {
 public:
  bool WantsFrames() const override { return true; }
};

class RoadChartHover : public RoadTradingViews {
 protected:
  void TearDown() override {
    platform::SetScreenBackend(nullptr);
    RoadTradingViews::TearDown();
  }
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

  enum class Then {
    Panel,     // the pointer moves on to the panel
    Dialog,    // 工具 → 选项 from the frame's menu bar
    LineMenu,  // a right click on the line: its menu, drawn, then Esc
  };
  struct Case {
    const char *name;
    bool rest;  // the pointer rests on the line until its tip shows
    Then then;
  };
  for (const Case c : {Case{"moved on", false, Then::Panel}, Case{"rested, moved on", true, Then::Panel},
                       Case{"rested, dialog", true, Then::Dialog}, Case{"line menu", false, Then::LineMenu},
                       Case{"rested, line menu", true, Then::LineMenu}}) {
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
    if (c.then == Then::LineMenu) {
      platform::SetScreenBackend(std::make_unique<PicturesScreen>());
      bool inMenu = false;
      driver.AnswerNextModal([&] {
        inMenu = platform::PopupMenuTracking();
        expectGone();
        if (c.rest) Shot(frame, "tech_chart_line_beside_its_menu");
        platform::DeliverKeyInput(WM_KEYDOWN, VK_ESCAPE);
        platform::DeliverKeyInput(WM_KEYUP, VK_ESCAPE);
      });
      driver.RightClick(chart, on);
      platform::SetScreenBackend(nullptr);
      EXPECT_TRUE(inMenu) << "no menu came up";
      EXPECT_EQ(chart->DrawnLines.LineCount, 1u);
      // Back on the line after the menu: its handles again.
      driver.MouseMove(chart, away);
      driver.MouseMove(chart, on);
      EXPECT_EQ(line->hovered, 1);
      EXPECT_NE(pixel(), plain) << "no handles after the menu";
      continue;
    }
    if (c.then == Then::Panel) {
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
