// How the technical chart draws its candles, as the user sets it: "空心 K 线" of the
// frame's default options (工具 → 选项) turns the rising candles' bodies hollow in the charts
// on show and back to filled, through the quote peer's world; as shipped the charts draw
// what the options show.
#include <string>

#include "datacore/TUtilData.h"
#include "mainframe/tests/road/RoadTradingSupport.h"
#include "techchart/TQuoteOptionDlg.h"
#include "techchart/TTechForm.h"

namespace {

class RoadChartLooks : public RoadTradingViews {
 protected:
  static TTechForm *Tech(IView *view) { return dynamic_cast<TTechForm *>(ViewControl(view)); }

  // 工具 → 选项: "空心 K 线" as the dialog shows it (into *shown), then set or cleared,
  // "确定", the note that follows closed.
  void HollowCandles(bool on, bool *shown = nullptr) {
    driver.AnswerNextModal([this, on, shown] {
      auto *dialog = dynamic_cast<TQuoteOptionDlg *>(driver.ActiveForm());
      ASSERT_NE(dialog, nullptr);
      ASSERT_TRUE(dialog->XPCheckBox10->Visible());
      if (shown) *shown = dialog->XPCheckBox10->Checked();
      dialog->XPCheckBox10->SetChecked(on);
      driver.Click(dialog->XPButton1);
    });
    platform::MessageBoxScript::QueueAnswer(IDOK);
    ASSERT_TRUE(ChooseFromMenuBar("工具", "选项(&O)"));
    Run(1000);
  }
  // The pixels of the chart's main pane (below its legend row) in the colour of the rising
  // candles.
  int RisingPixels(TTechForm *chart) {
    const platform::Surface picture = driver.Picture(chart);
    RECT window;
    GetWindowRect(chart->Handle(), &window);
    POINT client{0, 0};
    ClientToScreen(chart->Handle(), &client);
    const int dx = client.x - window.left, dy = client.y - window.top;
    const RECT pane = chart->chart.PaneRects[0];
    const COLORREF rising = ColorTable[2];
    const uint32_t wanted = 0xFF000000u | (GetRValue(rising) << 16) | (GetGValue(rising) << 8) | GetBValue(rising);
    int n = 0;
    for (int y = pane.top + 17; y < pane.bottom; ++y)
      for (int x = pane.left; x < pane.right; ++x) n += (picture.Pixel(x + dx, y + dy) | 0xFF000000u) == wanted;
    return n;
  }
};

// A fresh user's chart draws what the options show ("空心 K 线" unchecked: filled); on
// empties the rising bodies, off fills them again.
TEST_F(RoadChartLooks, RoadHollowCandlesOnAndOffChangeTheRisingBodies) {
  const std::string code = FreshContract();
  ASSERT_FALSE(code.empty());
  TTechForm *chart = Tech(OpenChart(code, true));
  ASSERT_NE(chart, nullptr);
  const int first = RisingPixels(chart);
  Shot(chart, "tech_chart_candles_as_shipped");
  bool shown = true;
  HollowCandles(true, &shown);
  EXPECT_FALSE(shown) << "空心 K 线 as shipped";
  const int hollow = RisingPixels(chart);
  Shot(chart, "tech_chart_hollow_candles_on");
  HollowCandles(false, &shown);
  EXPECT_TRUE(shown);
  const int filled = RisingPixels(chart);
  Shot(chart, "tech_chart_hollow_candles_off");
  EXPECT_EQ(first, filled) << "the chart as shipped draws what the options show";
  EXPECT_GT(hollow, 0);
  EXPECT_GT(filled, hollow * 3 / 2) << "hollow " << hollow << ", filled " << filled;
  HollowCandles(true, &shown);
  EXPECT_FALSE(shown);
  EXPECT_EQ(RisingPixels(chart), hollow);
}

}  // namespace
