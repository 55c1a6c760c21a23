// The road's side streets on one running frame: what a user opens from the menus and the
// keyboard besides the board and the charts — the tick chart of the board's row with its
// trade details and price distribution (F1, F2), the F10 text ("新闻" / "背景资料"), the
// news (F9), the ranking board ("81" through the keyboard wizard: the first market's
// category 1 ranked) and the fired-alert window. Each is checked for what it draws and saved as a screenshot named after it.
#include <algorithm>
#include <string>

#include "datacore/TBlockGroup.h"
#include "datacore/TDataIO.h"
#include "mainframe/tests/road/RoadSupport.h"
#include "platform/DrawnTexts.h"
#include "platform/MessageBox.h"
#include "quoteviews/InteSortStages.h"
#include "quoteviews/TInteSort.h"

namespace {

class RoadViews : public RoadTest {
 protected:
  // The view of that kind, active after the command that opened it, with its window's
  // picture saved under `name`; null (and a failure) when the command opened none.
  IView *Opened(int kind, const std::string &name) {
    Run(2000);
    IView *view = FindView(kind);
    if (!view) {
      ADD_FAILURE() << "no view of kind " << kind << " for " << name;
      return nullptr;
    }
    EXPECT_TRUE(Shot(ViewControl(view), name)) << name;
    return view;
  }
  // True when the control drew some non-blank text.
  bool DrewText(TWinControl *control) {
    for (const auto &t : driver.DrawnTexts(control))
      if (t.text.find_first_not_of(' ') != std::string::npos) return true;
    return false;
  }
};

TEST_F(RoadViews, RoadOpensTheTickChartItsDetailsF10NewsRankingAndTheAlertWindow) {
  ASSERT_TRUE(StartShown());

  // The board's first row, then "图表" / "闪电图(&T)": the trend chart of that instrument in
  // tick mode; F1 shows its trade details, F2 the price distribution.
  IView *board = FindView(VIEW_REPORT);
  ASSERT_NE(board, nullptr);
  ASSERT_TRUE(ChooseFromMenuBar("图表", "闪电图(&T)"));
  IView *tick = Opened(VIEW_TREND, "tick_chart");
  ASSERT_NE(tick, nullptr);
  EXPECT_TRUE(DrewText(ViewControl(tick)));
  ViewControl(tick)->SetFocus();
  driver.PressKey("F1");
  Run(1000);
  TWinControl *tickControl = ViewControl(FindView(VIEW_TREND));
  ASSERT_NE(tickControl, nullptr);
  EXPECT_TRUE(DrewText(tickControl));
  EXPECT_TRUE(DrawnStartingWith(tickControl, " 成交明细")) << "no trade details";
  Shot(tickControl, "trade_details");
  // F2: the price and volume distribution.
  tickControl->SetFocus();
  driver.PressKey("F2");
  Run(1000);
  Shot(tickControl, "price_distribution");

  // "新闻" / "背景资料": the F10 text of the chart's instrument.
  tickControl->SetFocus();
  ASSERT_TRUE(ChooseFromMenuBar("新闻", "背景资料"));
  IView *f10 = Opened(VIEW_F10, "f10");
  ASSERT_NE(f10, nullptr);
  EXPECT_TRUE(DrewText(ViewControl(f10)));

  // F9: the news view in the F10 text's place.
  ViewControl(f10)->SetFocus();
  driver.PressKey("F9");
  IView *news = Opened(VIEW_NEWS, "news");
  ASSERT_NE(news, nullptr);
  EXPECT_TRUE(DrewText(ViewControl(news)));

  // "81" typed on the frame, Enter in the keyboard wizard: the ranking board.
  ViewControl(news)->SetFocus();
  bool wizardShown = false;
  driver.AnswerNextModal([&] {
    TCustomForm *wizard = VisibleForm("智能键盘");
    wizardShown = wizard != nullptr;
    if (wizard) Shot(wizard, "keyboard_wizard");
    driver.TypeText("1");
    driver.PressKey("Enter");
  });
  driver.TypeText("8");
  EXPECT_TRUE(wizardShown);
  IView *ranking = Opened(VIEW_RANKING, "ranking");
  ASSERT_NE(ranking, nullptr);
  EXPECT_TRUE(DrawnStartingWith(ViewControl(ranking), "今日涨幅排名"));
  EXPECT_TRUE(ShowsInPixels(ViewControl(ranking), "今日涨幅排名"));
  // "81" ranks the first market's category 1: its members fill the lists, with their names.
  auto *rankingBoard = dynamic_cast<TInteSort *>(ViewControl(ranking));
  ASSERT_NE(rankingBoard, nullptr);
  const int rankedBlock = TDataIO::marketCount + 1;
  EXPECT_EQ(rankingBoard->RankedBlock(), rankedBlock);
  const BLOCKINFO *ranked = TBlockGroup::GetBlock(rankedBlock);
  ASSERT_NE(ranked, nullptr);
  ASSERT_GT(ranked->count, 0);
  // The six sorts of the chain come from the quote peer one after another.
  const int places = RankingPlaces(rankingBoard->drawing.rows, ranked->count);
  EXPECT_TRUE(Until([&] {
    driver.Pump();
    return std::all_of(rankingBoard->panels, rankingBoard->panels + kRankingPanels,
                       [&](InteSortChild *p) { return p->list.GetSize() == places; });
  }));
  const STKNAME *first = TDataIO::GetNameEntry(ranked->members[0].stk.Packed());
  ASSERT_NE(first, nullptr);
  for (int i = 0; i < kRankingPanels; ++i)
    EXPECT_NE(platform::FindDrawnText(platform::DrawnTexts(rankingBoard->panels[i]->m_hWnd), first->name), nullptr)
        << "panel " << i;
  Shot(ViewControl(ranking), "ranking");

  // "工具" / "预警列表(&L)": alerts are armed from the start, so no question comes before
  // the fired-alert window.
  platform::MessageBoxScript::Clear();
  ASSERT_TRUE(ChooseFromMenuBar("工具", "预警列表(&L)"));
  Run(1000);
  TCustomForm *alerts = VisibleForm("预警系统");
  ASSERT_NE(alerts, nullptr);
  EXPECT_TRUE(platform::MessageBoxScript::Records().empty());
  EXPECT_TRUE(DrewText(alerts));
  Shot(alerts, "alert_window");
  alerts->Close();
  driver.Pump();
}

}  // namespace
