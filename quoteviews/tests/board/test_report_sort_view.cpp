// Sorting on the board: the title double click (a second one on the sort column turns the
// direction, the time column is not sorted) and a server sort's reply file ordering the
// rows by its keys.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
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
  // A sort reply of 8-byte records for the first `count` members in member order: member
  // i gets the value a(i).
  static std::string ReplyRecords(const BLOCKINFO *block, int count, const std::function<float(int)> &a) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
      char rec[8] = {};
      rec[0] = static_cast<char>(block->members[i].stk.market);
      rec[1] = static_cast<char>(block->members[i].stk.index & 0xFF);
      rec[2] = static_cast<char>(block->members[i].stk.index >> 8);
      const float value = a(i);
      std::memcpy(rec + 3, &value, 4);
      bytes.append(rec, 8);
    }
    return bytes;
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
  const std::string bytes =
      ReplyRecords(block, n - 1, [n](int i) { return static_cast<float>((i * 3) % n * 100 + 100); });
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

namespace {

// A sort that is not told to select the first row keeps the current instrument: its row
// becomes current and the top row puts it a third of the way down (the saved top row of a
// position sort is taken when it lies between the row a page up and that top). A reply
// also tells the order entry of no instrument, asks the frame to subscribe again and gives
// the grid the focus.
TEST_F(ReportSortViewTest, SortsWithoutSelectFirstKeepTheCurrentInstrumentInView) {
  TReport *board = OpenBoard({0}, 0, Stk(0, Code(0, 1).c_str()));
  ASSERT_NE(board, nullptr);
  const BLOCKINFO *block = TBlockGroup::GetBlock(0);
  const int n = block->count;
  ASSERT_GE(n, 8);
  board->DrawGrid1->SetDefaultRowHeight(board->DrawGrid1->ClientHeight() / 4);
  driver_.Pump();
  const int visible = board->DrawGrid1->VisibleRowCount();
  ASSERT_GE(visible, 2);
  ASSERT_LT(visible + 3, n);
  const std::string folder = tree.root + "/replies";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  SetTempFolder(sim::WinPath(folder, true).c_str());
  int number = 50;
  // A reply of 8-byte records in member order; member i gets key(i) (divisor 100).
  auto reply = [&](const std::function<int(int)> &key) {
    const std::string bytes = ReplyRecords(block, n, [&key](int i) { return static_cast<float>(key(i) * 100); });
    ++number;
    ASSERT_TRUE(sim::WriteTextFile(folder + "/" + std::to_string(number) + ".tmp", bytes));
    SendMessage(board->Handle(), WM_REPORT_DATAFILE, static_cast<WPARAM>(number), board->requestNo);
  };
  auto rowOf = [&](const STKPTR &s) {
    for (int i = 0; i < board->rowCount; ++i) {
      if (board->rows[i].stk.SameAs(s)) return i + 1;
    }
    return -1;
  };
  auto centred = [&](int row) { return std::clamp(row - visible / 3, 1, n - visible + 1); };

  // The first reply after the sort command selects the first row.
  SendMessage(board->Handle(), WM_REPORT_SETSORT, FIELD_VOLUME, 0);
  reply([](int i) { return i + 1; });  // largest first: the block reversed
  driver_.Pump();
  ASSERT_EQ(board->DrawGrid1->Row(), 1);
  ASSERT_EQ(board->selectFirst, 0);

  // The active board's current row is the one two rows down.
  board->MakeActive();
  driver_.Pump();
  const RECT cell = Cell(board, 1, 3);
  driver_.Click(board->DrawGrid1, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
  driver_.Pump();
  ASSERT_EQ(board->DrawGrid1->Row(), 3);
  const STKPTR current = board->rows[2].stk;
  board->Tabs->SetFocus();
  driver_.Pump();
  FrameTrace().clear();
  MSG pending;
  while (PeekMessage(&pending, frame_->FrameWindow(), WM_FRAME_RESUBSCRIBE, WM_FRAME_RESUBSCRIBE, PM_REMOVE)) {
  }

  // A later reply in block order: the instrument goes down to member n - 3's row.
  reply([&](int i) { return n - i; });
  const int row = rowOf(current);
  ASSERT_EQ(row, n - 2);
  EXPECT_EQ(board->DrawGrid1->Row(), row);
  EXPECT_EQ(board->DrawGrid1->TopRow(), centred(row));
  EXPECT_TRUE(board->attributes.stk.SameAs(current));
  EXPECT_NE(std::find(FrameTrace().begin(), FrameTrace().end(), "SetOrderContract 255:65535"), FrameTrace().end());
  EXPECT_TRUE(PeekMessage(&pending, frame_->FrameWindow(), WM_FRAME_RESUBSCRIBE, WM_FRAME_RESUBSCRIBE, PM_NOREMOVE));
  EXPECT_EQ(GetFocus(), board->DrawGrid1->Handle());
  driver_.Pump();

  // Back to the block order by position (the frame's "show block" with sort field 0): the
  // instrument keeps its row, and the saved top row is taken when it is in range ...
  const int home = static_cast<int>(board->rows[row - 1].ordinal) + 1;
  ASSERT_GT(home - visible, 1);
  board->attributes.firstRow = static_cast<DWORD>(home - visible);
  board->Notify(kNotifyLinked, STKPTR(), 0, FIELD_SERIAL);
  driver_.Pump();
  ASSERT_EQ(board->SortField(), FIELD_SERIAL);
  EXPECT_EQ(rowOf(current), home);
  EXPECT_EQ(board->DrawGrid1->Row(), home);
  EXPECT_EQ(board->DrawGrid1->TopRow(), home - visible);
  // ... and not when it lies above that range.
  board->attributes.firstRow = static_cast<DWORD>(home - visible - 1);
  board->Notify(kNotifyLinked, STKPTR(), 0, FIELD_SERIAL);
  driver_.Pump();
  EXPECT_EQ(board->DrawGrid1->TopRow(), centred(home));
  EXPECT_EQ(board->DrawGrid1->Row(), home);
  SetTempFolder("");
}

}  // namespace

namespace {

// A sort reply that arrives while a dialog of the program is open (here 编辑栏目) sorts the
// rows behind it and leaves the keys with the dialog.
TEST_F(ReportSortViewTest, ASortReplyUnderAnOpenDialogLeavesTheKeysWithTheDialog) {
  TReport *board = OpenBoard({0}, 0);
  ASSERT_NE(board, nullptr);
  const BLOCKINFO *block = TBlockGroup::GetBlock(0);
  const int n = block->count;
  ASSERT_GE(n, 3);
  const std::string folder = tree.root + "/replies";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  SetTempFolder(sim::WinPath(folder, true).c_str());
  SendMessage(board->Handle(), WM_REPORT_SETSORT, FIELD_VOLUME, 0);
  // Member i gets key i: the last member first.
  const std::string bytes = ReplyRecords(block, n, [](int i) { return static_cast<float>((i + 1) * 100); });
  ASSERT_TRUE(sim::WriteTextFile(folder + "/61.tmp", bytes));

  bool opened = false;
  bool keysWithDialog = false;
  driver_.AnswerNextModal([&] {
    TCustomForm *dialog = driver_.ActiveForm();
    ASSERT_NE(dialog, nullptr);
    opened = true;
    SendMessage(board->Handle(), WM_REPORT_DATAFILE, 61, board->requestNo);
    driver_.Pump();
    HWND focus = GetFocus();
    keysWithDialog = focus != nullptr && GetAncestor(focus, GA_ROOT) == dialog->Handle();
    TControl *cancel = driver_.FindByCaption("取消", dialog);
    ASSERT_NE(cancel, nullptr);
    driver_.Click(cancel);
  });
  driver_.AnswerPopupMenu("编辑栏目(&E)");
  const RECT c = Cell(board, 1, 2);
  driver_.RightClick(board->DrawGrid1, POINT{(c.left + c.right) / 2, (c.top + c.bottom) / 2});
  driver_.Pump();
  ASSERT_TRUE(opened) << "编辑栏目 opened no dialog";
  EXPECT_TRUE(board->rows[0].stk.SameAs(block->members[n - 1].stk)) << "the reply did not sort the rows";
  EXPECT_TRUE(keysWithDialog) << "the board took the keys from the open dialog";
  SetTempFolder("");
}

}  // namespace
