// Sorting on the board: the title double click (a second one on the sort column turns the
// direction, the time column is not sorted) and a server sort's reply file ordering the
// rows by its keys.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "BoardTestSupport.h"
#include "datacore/TempFolder.h"
#include "frame/FrameMessages.h"
#include "pages/ViewRoutines.h"
#include "quoteviews/ReportSort.h"

namespace {

class ReportSortViewTest : public BoardTest {
 protected:
  static POINT TitleOf(TReport *board, int column) {
    const RECT r = Cell(board, column, 0);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  static std::vector<int> Positions(TReport *board) {
    std::vector<int> out;
    for (int i = 0; i < board->rowCount; ++i) out.push_back(board->rows[i].ordinal);
    return out;
  }
};

TEST_F(ReportSortViewTest, TitleDoubleClickSortsAndASecondOneTurnsTheDirection) {
  TReport *board = OpenBoard({0, userBlockA()}, 0, Stk(0, Code(0, 2).c_str()));
  ASSERT_NE(board, nullptr);
  ASSERT_GE(board->rowCount, 3);
  const int serial = ColumnOf(board, FIELD_SERIAL);
  const int code = ColumnOf(board, FIELD_CODE);
  ASSERT_GE(serial, 0);
  ASSERT_GE(code, 0);
  EXPECT_EQ(board->SortField(), FIELD_SERIAL);
  ASSERT_EQ(board->descending, 1);
  const std::vector<int> blockOrder = Positions(board);

  // On the sort column: the direction turns, the rows reverse, row 1 becomes current.
  int32_t request = board->requestNo;
  driver_.DoubleClick(board->DrawGrid1, TitleOf(board, serial));
  driver_.Pump();
  EXPECT_EQ(board->descending, 0);
  EXPECT_EQ(board->requestNo, request + 1);
  std::vector<int> reversed(blockOrder.rbegin(), blockOrder.rend());
  EXPECT_EQ(Positions(board), reversed);
  EXPECT_EQ(board->DrawGrid1->Row(), 1);
  EXPECT_EQ(board->selectFirst, 0);
  EXPECT_TRUE(board->attributes.stk.SameAs(board->rows[0].stk));
  EXPECT_EQ(board->rowIndex.Find(board->rows[0].stk), 0);

  // Twice restores the direction and the block order.
  driver_.DoubleClick(board->DrawGrid1, TitleOf(board, serial));
  driver_.Pump();
  EXPECT_EQ(board->descending, 1);
  EXPECT_EQ(Positions(board), blockOrder);

  // Another column: its field becomes the sort field, the direction stays.
  driver_.DoubleClick(board->DrawGrid1, TitleOf(board, code));
  driver_.Pump();
  EXPECT_EQ(board->SortField(), FIELD_CODE);
  EXPECT_EQ(board->descending, 1);
  // By category, then by code.
  auto key = [&](int i) {
    const STKPTR &s = board->rows[i].stk;
    return std::make_pair(static_cast<int>(M(s.market)->names[s.index].category), CodeOf(s));
  };
  for (int i = 1; i < board->rowCount; ++i) EXPECT_LT(key(i - 1), key(i)) << i;
  driver_.DoubleClick(board->DrawGrid1, TitleOf(board, code));
  driver_.Pump();
  EXPECT_EQ(board->descending, 0);
  for (int i = 1; i < board->rowCount; ++i) EXPECT_GT(key(i - 1), key(i)) << i;
}

TEST_F(ReportSortViewTest, TheTimeColumnIsNotSorted) {
  TReport *board = OpenBoard({0}, 0);
  ASSERT_NE(board, nullptr);
  // The time in place of the code, so that its title is on the screen.
  const int time = ColumnOf(board, FIELD_CODE);
  ASSERT_GE(time, 0);
  board->attributes.columns[time] = FIELD_TIME;
  ASSERT_EQ(board->ColumnField(time), FIELD_TIME);
  const std::vector<int> before = Positions(board);
  const int32_t request = board->requestNo;
  driver_.DoubleClick(board->DrawGrid1, TitleOf(board, time));
  driver_.Pump();
  EXPECT_EQ(board->SortField(), FIELD_SERIAL);
  EXPECT_EQ(board->descending, 1);
  EXPECT_EQ(board->requestNo, request);
  EXPECT_EQ(board->selectFirst, 0);
  EXPECT_EQ(Positions(board), before);
}

TEST_F(ReportSortViewTest, ServerSortReplyOrdersTheRowsByItsKeys) {
  TReport *board = OpenBoard({0}, 0, Stk(0, Code(0, 1).c_str()));
  ASSERT_NE(board, nullptr);
  const BLOCKINFO *block = TBlockGroup::GetBlock(0);
  ASSERT_GE(block->count, 4);
  const std::string folder = tree.root + "/replies";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  SetTempFolder(sim::WinPath(folder, true).c_str());

  SendMessage(board->Handle(), WM_REPORT_SETSORT, FIELD_VOLUME, 0);
  ASSERT_EQ(board->SortField(), FIELD_VOLUME);

  // 8-byte records in member order; member i gets the value (i * 3) % n * 100 (the price
  // divisor of the fixture is 100), the last member none (a short reply).
  const int n = block->count;
  std::string bytes;
  for (int i = 0; i < n - 1; ++i) {
    char rec[8] = {};
    rec[0] = static_cast<char>(block->members[i].stk.market);
    rec[1] = static_cast<char>(block->members[i].stk.index & 0xFF);
    rec[2] = static_cast<char>(block->members[i].stk.index >> 8);
    const float a = static_cast<float>((i * 3) % n * 100 + 100);
    std::memcpy(rec + 3, &a, 4);
    bytes.append(rec, 8);
  }
  ASSERT_TRUE(sim::WriteTextFile(folder + "/41.tmp", bytes));
  SendMessage(board->Handle(), WM_REPORT_DATAFILE, 41, board->requestNo);
  driver_.Pump();

  ASSERT_EQ(board->rowCount, n);
  std::vector<double> keys;
  auto memberOf = [&](const STKPTR &s) {
    for (int j = 0; j < n; ++j) {
      if (block->members[j].stk.SameAs(s)) return j;
    }
    return -1;
  };
  for (int i = 0; i < n; ++i) {
    const int member = memberOf(board->rows[i].stk);
    ASSERT_GE(member, 0);
    keys.push_back(member == n - 1 ? 0.0 : static_cast<double>((member * 3) % n + 1));
  }
  for (int i = 1; i < n; ++i) EXPECT_GE(keys[i - 1], keys[i]) << i;
  EXPECT_EQ(memberOf(board->rows[n - 1].stk), n - 1);  // no value: last
  EXPECT_EQ(board->DrawGrid1->Row(), 1);         // WM_REPORT_SETSORT selects the first row
  EXPECT_TRUE(board->attributes.stk.SameAs(board->rows[0].stk));
  EXPECT_EQ(board->rowIndex.Find(board->rows[0].stk), 0);
  SetTempFolder("");
}

}  // namespace
