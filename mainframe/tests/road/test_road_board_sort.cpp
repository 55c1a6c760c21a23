// The board keeps its sort when the user looks at the news (F9) and comes back (后退): the
// column the rows were sorted by is sorted again, its title keeps the arrow and the row the
// user highlighted is highlighted again, on the same instrument. Its 振幅%
// column is a signed percent in the colour of a rise, as the board's other percent columns.
#include <string>
#include <vector>

#include "datacore/TDataIO.h"
#include "datacore/TUtilData.h"
#include "mainframe/tests/road/RoadSupport.h"
#include "pages/ViewRoutines.h"
#include "platform/DrawnTexts.h"
#include "platform/Gbk.h"
#include "quoteviews/TReport.h"

namespace {

class RoadBoardSort : public RoadTest {
 protected:
  TReport *Board() { return dynamic_cast<TReport *>(ViewControl(FindView(VIEW_REPORT))); }
  static int ColumnOf(TReport *board, int field) {
    for (int c = 0; c < static_cast<int>(board->attributes.columnCount); ++c)
      if (board->attributes.columns[c] == field) return c;
    return -1;
  }
  static std::vector<std::string> Codes(TReport *board) {
    std::vector<std::string> codes;
    for (int r = 0; r < board->RowCount(); ++r) {
      const STKNAME *name = TDataIO::GetNameEntry(board->RowInstrument(r).Packed());
      codes.push_back(name ? name->code : "?");
    }
    return codes;
  }
  // True when the rows stand in the order of the sort field, largest first (the direction a
  // new sort takes): codes in the board's code order, changes from the quote records.
  static bool InOrder(TReport *board, int field) {
    double previous = 1e300;
    std::string previousCode;
    for (int r = 0; r < board->RowCount(); ++r) {
      const STKPTR stk = board->RowInstrument(r);
      const STKNAME *name = TDataIO::GetNameEntry(stk.Packed());
      if (!name) return false;
      if (field == FIELD_CODE) {
        // Within one market and category, codes ascending.
        const STKPTR before = r > 0 ? board->RowInstrument(r - 1) : stk;
        if (r > 0 && before.market == stk.market && before.category == stk.category && previousCode > name->code)
          return false;
        previousCode = name->code;
        continue;
      }
      const STKREAL &q = TDataIO::Market(stk.market)->quotes[stk.index];
      const double key = name->priceDivisor ? (static_cast<double>(q.last) - q.reference) / name->priceDivisor : 0;
      if (key > previous + 1e-9) return false;
      previous = key;
    }
    return true;
  }
  // The text drawn in a data cell, with its colour.
  const platform::DrawnText *CellText(TReport *board, int column, int row) {
    cellTexts_ = driver.DrawnTexts(board->DrawGrid1);
    const RECT cell = board->DrawGrid1->CellRect(column, row);
    for (const auto &t : cellTexts_)
      if (t.rect.top >= cell.top && t.rect.bottom <= cell.bottom + 1 && t.rect.left >= cell.left - 1 &&
          t.rect.right <= cell.right + 1)
        return &t;
    return nullptr;
  }
  std::vector<platform::DrawnText> cellTexts_;
  // The titles the board draws, in the order of its columns.
  std::vector<std::string> Titles(TReport *board) {
    std::vector<std::string> titles;
    const auto texts = driver.DrawnTexts(board->DrawGrid1);
    for (int c = 0; c < static_cast<int>(board->attributes.columnCount); ++c) {
      const RECT cell = board->DrawGrid1->CellRect(c, 0);
      std::string title;
      for (const auto &t : texts)
        if (t.rect.top >= cell.top && t.rect.bottom <= cell.bottom + 1 && t.rect.left >= cell.left - 1 &&
            t.rect.right <= cell.right + 1)
          title += t.text;
      titles.push_back(title);
    }
    return titles;
  }
};

TEST_F(RoadBoardSort, RoadTheBoardShowsItsAmplitudeAsASignedPercentAndKeepsItsSortAfterTheNews) {
  ASSERT_TRUE(StartShown());
  TReport *board = Board();
  ASSERT_NE(board, nullptr);
  ASSERT_TRUE(Until([&] {
    driver.Pump();
    return board->RowCount() > 2;
  }));
  // 振幅%: (high - low) x 100 / reference, drawn as "%+.2f" in the colour of a rise.
  const int amplitude = ColumnOf(board, FIELD_RANGEPCT);
  ASSERT_GE(amplitude, 0);
  for (int r = 0; r < board->RowCount(); ++r) {
    const STKPTR stk = board->RowInstrument(r);
    const STKREAL &q = TDataIO::Market(stk.market)->quotes[stk.index];
    ASSERT_NE(q.reference, 0u);
    char text[32];
    std::snprintf(text, sizeof text, "%+.2f", (static_cast<double>(q.high) - q.low) * 100 / q.reference);
    const platform::DrawnText *cell = CellText(board, amplitude, r + 1);
    ASSERT_NE(cell, nullptr) << "row " << r + 1;
    EXPECT_EQ(cell->text, text);
    EXPECT_EQ(cell->color, ColorTable[COLOR_PRICE_UP]) << cell->text;
  }

  // A column sorted here (代码) and one the quote server sorts (涨跌).
  struct Case {
    int field;
    const char *title;
  };
  for (const Case &c : {Case{FIELD_CHANGE, "涨跌"}, Case{FIELD_CODE, "代码"}}) {
    SCOPED_TRACE(platform::GbkToUtf8(c.title));
    board = Board();
    ASSERT_NE(board, nullptr);
    const int column = ColumnOf(board, c.field);
    ASSERT_GE(column, 0);
    const RECT title = board->DrawGrid1->CellRect(column, 0);
    driver.DoubleClick(board->DrawGrid1, POINT{(title.left + title.right) / 2, (title.top + title.bottom) / 2});
    Run(2000);
    ASSERT_EQ(board->SortField(), c.field);
    ASSERT_TRUE(Until([&] {
      driver.Pump();
      return InOrder(board, c.field);
    })) << "not sorted: " << testing::PrintToString(Codes(board));
    const std::vector<std::string> sorted = Codes(board);
    EXPECT_EQ(Titles(board)[column], std::string(c.title) + "↓");
    // The user highlights a row of the sorted board.
    const int chosen = board->RowCount() > 3 ? 3 : board->RowCount();
    const RECT cell = board->DrawGrid1->CellRect(1, chosen);
    driver.Click(board->DrawGrid1, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
    ASSERT_EQ(board->DrawGrid1->Row(), chosen);
    const std::string highlighted = sorted[chosen - 1];

    // F9: the news in the board's place; 后退: the board again.
    board->DrawGrid1->SetFocus();
    driver.PressKey("F9");
    Run(2000);
    ASSERT_NE(FindView(VIEW_NEWS), nullptr);
    ASSERT_EQ(FindView(VIEW_REPORT), nullptr);
    TControl *back = driver.FindByCaption("后退", frame);
    ASSERT_NE(back, nullptr);
    driver.Click(back);
    Run(2000);
    board = Board();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->SortField(), c.field);
    EXPECT_EQ(Titles(board)[column], std::string(c.title) + "↓");
    EXPECT_TRUE(Until([&] {
      driver.Pump();
      return InOrder(board, c.field);
    })) << "not sorted after the news";
    EXPECT_EQ(Codes(board), sorted);
    // The same row is highlighted, on the same instrument.
    EXPECT_EQ(board->DrawGrid1->Row(), chosen);
    EXPECT_EQ(Codes(board)[board->DrawGrid1->Row() - 1], highlighted);
    Shot(board, std::string("board_sorted_after_news_") + std::to_string(c.field));
  }
}

}  // namespace
