// Enter on a sorted quote board hands its rows, in the order shown, to every linked view:
// each linked chart (the minute trend and the technical chart alike) and an F10 text view
// page through them, and so does the chart that takes the board's place when the last view
// told is an F10 text. Each view holds the list once; when the views go, so does the list.
#include <algorithm>
#include <string>
#include <vector>

#include "datacore/TDataIO.h"
#include "mainframe/tests/views/ViewsFrameSupport.h"
#include "pages/StkList.h"
#include "pages/ViewRoutines.h"
#include "quoteviews/TReport.h"
#include "quoteviews/TTextForm.h"

namespace {

class LinkedListsTest : public FrameViewsTest {
 protected:
  // A view of `kind` split off below the board (the board stays active).
  IView *SplitOffBelow(int16_t kind) {
    IView *board = Active();
    std::vector<IView *> before;
    for (int i = 0; i < Page()->ViewCount(); ++i) before.push_back(Page()->ViewAt(i));
    SplitActive();
    for (int i = 0; i < Page()->ViewCount(); ++i) {
      IView *v = Page()->ViewAt(i);
      if (std::find(before.begin(), before.end(), v) == before.end()) {
        IView *made = Replace(v, kind);
        ClickInto(board);
        return made;
      }
    }
    return nullptr;
  }
  // "页面" / "联动(&S)": every view of the page linked.
  void LinkPage() {
    OpenBarMenu(driver, frame, "页面", "联动(&S)");
    driver.Pump();
  }
  // A double click on the board's 代码 title: the rows sorted by code (largest first).
  void SortByCode(TReport *board) {
    int column = -1;
    for (int c = 0; c < static_cast<int>(board->attributes.columnCount); ++c)
      if (board->attributes.columns[c] == FIELD_CODE) column = c;
    ASSERT_GE(column, 0);
    const RECT title = board->DrawGrid1->CellRect(column, 0);
    platform::ForgetLastClick();
    driver.DoubleClick(board->DrawGrid1, POINT{(title.left + title.right) / 2, (title.top + title.bottom) / 2});
    driver.Pump();
    ASSERT_EQ(board->SortField(), FIELD_CODE);
  }
  // The board's rows, in the order shown.
  static std::vector<STKPTR> Rows(TReport *board) {
    std::vector<STKPTR> rows;
    for (int r = 0; r < board->RowCount(); ++r) rows.push_back(board->RowInstrument(r));
    return rows;
  }
  // A click on the board's grid row `row` (1 the first), then Enter.
  void EnterOnRow(TReport *board, int row) {
    const RECT r = board->DrawGrid1->CellRect(1, row);
    driver.Click(board->DrawGrid1, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    driver.Pump();
    ASSERT_EQ(board->DrawGrid1->Row(), row);
    driver.PressKey("Enter");
    driver.Pump();
  }
  // Page Down in the view (made active by a click).
  void PageDownIn(IView *view) {
    ClickInto(view);
    driver.PressKey("PageDown");
    driver.Pump();
  }
  // The board again in the views' places (the charts and the F10 text close).
  void ReplaceByBoards(const std::vector<IView *> &views) {
    for (IView *v : views) Replace(v, VIEW_REPORT);
  }
};

TEST_F(LinkedListsTest, EveryLinkedChartPagesThroughTheSortedRowsAndHoldsTheListOnce) {
  auto *board = As<TReport>(Active());
  ASSERT_NE(board, nullptr);
  IView *trend = SplitOffBelow(VIEW_TREND);
  IView *tech = SplitOffBelow(VIEW_TECH);
  ASSERT_NE(trend, nullptr);
  ASSERT_NE(tech, nullptr);
  LinkPage();
  const std::vector<STKPTR> blockOrder = Rows(board);
  SortByCode(board);
  const std::vector<STKPTR> sorted = Rows(board);
  ASSERT_GE(sorted.size(), 5u);
  ASSERT_FALSE(sorted[2].SameAs(blockOrder[2])) << "the sort did not change the order";
  const int lists = LiveStkListCount();

  // Enter on the second row: both charts show it and page through the sorted rows.
  ASSERT_NE(board, nullptr);
  ASSERT_FALSE(sorted[1].SameAs(STKPTR(0, 0, 3))) << "the charts show the row already";
  EnterOnRow(board, 2);
  ASSERT_EQ(ViewOfKind(VIEW_REPORT), static_cast<IView *>(board)) << "the board was replaced";
  const DWORD list = trend->Commands()->ListHandle();
  ASSERT_NE(list, 0u);
  for (IView *chart : {trend, tech}) {
    SCOPED_TRACE(chart->Kind() == VIEW_TREND ? "minute trend" : "technical chart");
    EXPECT_TRUE(chart->Instrument().SameAs(sorted[1]));
    EXPECT_EQ(chart->Commands()->ListHandle(), list) << "the chart got no list of its own";
    EXPECT_EQ(chart->Commands()->ListPosition(), 1);
  }
  ASSERT_NE(StkListOf(list), nullptr);
  EXPECT_EQ(StkListOf(list)->holders, 2u) << "one hold per chart";
  // Page Down in each: it shows the sorted board's next row, and the other linked chart
  // follows it there with the same list.
  int place = 1;
  for (IView *paged : {trend, tech, trend}) {
    SCOPED_TRACE(paged->Kind() == VIEW_TREND ? "Page Down in the minute trend" : "Page Down in the technical chart");
    PageDownIn(paged);
    ++place;
    for (IView *chart : {trend, tech}) {
      EXPECT_TRUE(chart->Instrument().SameAs(sorted[static_cast<size_t>(place)]))
          << (chart == paged ? "not the sorted board's next row" : "the other chart did not follow");
      EXPECT_EQ(chart->Commands()->ListHandle(), list);
      EXPECT_EQ(chart->Commands()->ListPosition(), place);
    }
    EXPECT_EQ(StkListOf(list)->holders, 2u);
  }
  Shot(frame, "linked_charts_paged");

  // The charts go: the list with them.
  ReplaceByBoards({trend, tech});
  EXPECT_EQ(StkListOf(list), nullptr) << "a hold was left on the list";
  EXPECT_EQ(LiveStkListCount(), lists);
}

TEST_F(LinkedListsTest, TheChartThatTakesTheBoardsPlaceBesideALinkedF10TextPagesThroughTheSortedRows) {
  auto *board = As<TReport>(Active());
  ASSERT_NE(board, nullptr);
  IView *f10 = SplitOffBelow(VIEW_F10);
  ASSERT_NE(f10, nullptr);
  LinkPage();
  SortByCode(board);
  const std::vector<STKPTR> sorted = Rows(board);
  ASSERT_GE(sorted.size(), 4u);
  const int lists = LiveStkListCount();

  // Enter on the second row: the F10 text shows it, and the last view told being an F10
  // text, a chart takes the board's place; both page through the sorted rows.
  EnterOnRow(board, 2);
  ASSERT_EQ(ViewOfKind(VIEW_REPORT), nullptr) << "no chart in the board's place";
  IView *chart = ViewOfKind(VIEW_TECH) ? ViewOfKind(VIEW_TECH) : ViewOfKind(VIEW_TREND);
  ASSERT_NE(chart, nullptr);
  EXPECT_TRUE(f10->Instrument().SameAs(sorted[1]));
  EXPECT_TRUE(chart->Instrument().SameAs(sorted[1]));
  const DWORD list = f10->Commands()->ListHandle();
  ASSERT_NE(list, 0u);
  EXPECT_EQ(chart->Commands()->ListHandle(), list) << "the chart in the board's place got no list";
  ASSERT_NE(StkListOf(list), nullptr);
  EXPECT_EQ(StkListOf(list)->holders, 2u);
  PageDownIn(chart);
  EXPECT_TRUE(chart->Instrument().SameAs(sorted[2])) << "not the sorted board's next row";
  // The F10 text's ▼: its next row as well.
  auto *text = As<TTextForm>(f10);
  ASSERT_NE(text, nullptr);
  platform::ForgetLastClick();
  driver.Click(text, POINT{105 + 75 * text->ButtonsPerRow() + 20, 38});
  driver.Pump();
  EXPECT_TRUE(f10->Instrument().SameAs(sorted[2]));

  ReplaceByBoards({chart, f10});
  EXPECT_EQ(StkListOf(list), nullptr) << "a hold was left on the list";
  EXPECT_EQ(LiveStkListCount(), lists);
}

}  // namespace
