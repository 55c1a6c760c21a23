// The board's keys and mouse: Up/Down wrapping with the scrolling flag, paging, Esc back to
// the page, Enter and the data-row double click opening a chart through the frame, tab
// browsing with Left/Right and End or Enter loading it, a press on a data row.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <utility>
#include <vector>

#include "BoardTestSupport.h"
#include "frame/FrameMessages.h"
#include "pages/ChooseBlock.h"
#include "pages/StkList.h"
#include "pages/ViewRoutines.h"
#include "quoteviews/ReportRows.h"

namespace {

// Records the messages of chosen kinds that reach watched windows (the page, the frame)
// ahead of their own window procedures.
struct MessageLog {
  static std::vector<MSG> &Seen() {
    static std::vector<MSG> seen;
    return seen;
  }
  static std::vector<std::pair<HWND, WNDPROC>> &Procs() {
    static std::vector<std::pair<HWND, WNDPROC>> procs;
    return procs;
  }
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAGE_BACK || message == WM_FRAME_VIEWNOTIFY || message == WM_FRAME_RESUBSCRIBE) {
      MSG m{};
      m.hwnd = hwnd;
      m.message = message;
      m.wParam = wParam;
      m.lParam = lParam;
      Seen().push_back(m);
    }
    for (const auto &p : Procs()) {
      if (p.first == hwnd) return CallWindowProc(p.second, hwnd, message, wParam, lParam);
    }
    return 0;
  }
  static void Watch(HWND hwnd) {
    const LONG_PTR old = SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc));
    Procs().emplace_back(hwnd, reinterpret_cast<WNDPROC>(old));
  }
  static void Unwatch() {
    for (const auto &p : Procs()) SetWindowLongPtr(p.first, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(p.second));
    Procs().clear();
    Seen().clear();
  }
};

class ReportKeysTest : public BoardTest {
 protected:
  void TearDown() override {
    MessageLog::Unwatch();
    BoardTest::TearDown();
  }
  // The recorded messages of one kind (taken out of the log).
  static std::vector<MSG> Take(HWND window, UINT message) {
    std::vector<MSG> out;
    std::vector<MSG> rest;
    for (const MSG &m : MessageLog::Seen()) (m.hwnd == window && m.message == message ? out : rest).push_back(m);
    MessageLog::Seen() = rest;
    return out;
  }
  void Watch() {
    MessageLog::Watch(page_->Handle());
    MessageLog::Watch(frame_->FrameWindow());
  }
  TReport *Focused(TReport *board) {
    board->DrawGrid1->SetFocus();
    driver_.Pump();
    return board;
  }
  void Key(WORD key) { driver_.PressKey(key); }
};

TEST_F(ReportKeysTest, UpAndDownWrapAndTheKeyUpEndsTheScrolling) {
  TReport *board = Focused(OpenBoard({0}, 0));
  ASSERT_NE(board, nullptr);
  const int last = board->rowCount;
  ASSERT_GE(last, 3);
  board->DrawGrid1->SetRow(last);
  Watch();
  ReportScrolling = 1;
  Key(VK_DOWN);
  EXPECT_EQ(board->DrawGrid1->Row(), 1);
  EXPECT_TRUE(board->attributes.stk.SameAs(board->rows[0].stk));
  // The key-up ended the scrolling and asked for the subscription.
  EXPECT_EQ(ReportScrolling, 0);
  EXPECT_EQ(Take(frame_->FrameWindow(), WM_FRAME_RESUBSCRIBE).size(), 1u);
  Key(VK_UP);
  EXPECT_EQ(board->DrawGrid1->Row(), last);
  EXPECT_TRUE(board->attributes.stk.SameAs(board->rows[last - 1].stk));
  Key(VK_UP);
  EXPECT_EQ(board->DrawGrid1->Row(), last - 1);
}

TEST_F(ReportKeysTest, PagingWrapsAndAOnePageBlockKeepsItsTopRow) {
  TReport *board = Focused(OpenBoard({0, userBlockA()}, 0));
  ASSERT_NE(board, nullptr);
  // High rows: the block needs more than one page.
  board->DrawGrid1->SetDefaultRowHeight(100);
  const int visible = board->VisibleRows();
  const int gridRows = board->DrawGrid1->RowCount();
  ASSERT_GT(gridRows - 1, visible) << board->DrawGrid1->DefaultRowHeight() << " " << board->DrawGrid1->Height();
  {
    board->DrawGrid1->SetRow(1);
    board->DrawGrid1->SetTopRow(1);
    Key(VK_PRIOR);  // first page: the last
    EXPECT_EQ(board->DrawGrid1->TopRow(), gridRows - visible);
    Key(VK_NEXT);   // last page: the first
    EXPECT_EQ(board->DrawGrid1->TopRow(), 1);
  }
  // The user block fits on one page.
  board->LoadTab(1, true);
  Focused(board);
  ASSERT_LT(board->rowCount, visible);
  board->DrawGrid1->SetRow(2);
  Key(VK_PRIOR);
  EXPECT_EQ(board->DrawGrid1->TopRow(), 1);
  EXPECT_EQ(board->DrawGrid1->Row(), 2);
  Key(VK_NEXT);
  EXPECT_EQ(board->DrawGrid1->TopRow(), 1);
}

TEST_F(ReportKeysTest, VarietyPagingWithTheOptionOnAFuturesBlock) {
  TReport *board = Focused(OpenBoard({0}, 0));
  ASSERT_NE(board, nullptr);
  ASSERT_EQ(M(0)->Kind(), 2);
  ASSERT_GE(board->rowCount, 3);
  ASSERT_EQ(board->DrawGrid1->RowCount() - 1, board->VisibleRows());  // one page
  board->DrawGrid1->SetRow(1);
  Key(VK_NEXT);  // a block on one page: plain paging stays
  EXPECT_EQ(board->DrawGrid1->Row(), 1);
  // Every fixture code is a variety of its own: the next row, and back.
  board->attributes.property |= 0x100;
  Key(VK_NEXT);
  EXPECT_EQ(board->DrawGrid1->Row(), 2);
  Key(VK_PRIOR);
  EXPECT_EQ(board->DrawGrid1->Row(), 1);
  Key(VK_PRIOR);
  EXPECT_EQ(board->DrawGrid1->Row(), board->rowCount);
  // Sorted by a server field: plain paging again.
  board->attributes.sortField = FIELD_LAST;
  board->DrawGrid1->SetRow(1);
  Key(VK_NEXT);
  EXPECT_EQ(board->DrawGrid1->Row(), 1);
}

TEST_F(ReportKeysTest, EscGoesBackAndEnterOpensTheChartWithTheRows) {
  TReport *board = Focused(OpenBoard({0}, 0));
  ASSERT_NE(board, nullptr);
  Watch();

  for (bool trendFirst : {false, true}) {
    frame_->menus.SetChecked(FrameMenuFlag::TrendFirst, trendFirst);
    board->DrawGrid1->SetRow(3);
    Take(frame_->FrameWindow(), WM_FRAME_VIEWNOTIFY);
    Key(VK_RETURN);
    const std::vector<MSG> open = Take(frame_->FrameWindow(), WM_FRAME_VIEWNOTIFY);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].wParam, 0u);
    const auto *attr = reinterpret_cast<const VIEW_ATTR_12 *>(open[0].lParam);
    EXPECT_EQ(attr->kind, trendFirst ? VIEW_TREND : VIEW_TECH);
    EXPECT_TRUE(attr->stk.SameAs(board->rows[2].stk));
    EXPECT_EQ(attr->blockNo, board->attributes.blockNo);
    EXPECT_EQ(attr->listPos, 2);
    const STKLIST *list = StkListOf(attr->list);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(static_cast<int>(list->count), board->rowCount);
    for (int i = 0; i < board->rowCount; ++i) EXPECT_TRUE(list->entries[i].SameAs(board->rows[i].stk)) << i;
    EXPECT_EQ(list->holders, 0u);
    ReleaseStkList(attr->list);
  }

  // A double click on a data row: Ctrl and Enter to the grid, which open the chart.
  const RECT cell = Cell(board, 1, 2);
  driver_.DoubleClick(board->DrawGrid1, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
  driver_.Pump();
  EXPECT_EQ(board->DrawGrid1->Row(), 2);
  const std::vector<MSG> chart = Take(frame_->FrameWindow(), WM_FRAME_VIEWNOTIFY);
  ASSERT_EQ(chart.size(), 1u);
  const auto *attr = reinterpret_cast<const VIEW_ATTR_12 *>(chart[0].lParam);
  EXPECT_EQ(attr->listPos, 1);
  EXPECT_TRUE(attr->stk.SameAs(board->rows[1].stk));
  ReleaseStkList(attr->list);

  // Esc: back to the page's previous view (the page replaces the board).
  const LPARAM self = reinterpret_cast<LPARAM>(static_cast<TMultiViewChild *>(board));
  Key(VK_ESCAPE);
  const std::vector<MSG> back = Take(page_->Handle(), WM_PAGE_BACK);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].lParam, self);
}

TEST_F(ReportKeysTest, TabBrowsingWithLeftRightAndEndOrEnterLoadingIt) {
  TReport *board = Focused(OpenBoard({0, 1, userBlockA()}, 0));
  ASSERT_NE(board, nullptr);
  ASSERT_EQ(board->tabCount, 3);
  Key(VK_LEFT);  // at the first tab: stays
  EXPECT_EQ(board->Tabs->TabIndex(), 0);
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  EXPECT_EQ(board->Tabs->TabIndex(), 2);
  EXPECT_EQ(board->currentTab, 0);  // not loaded
  EXPECT_EQ(board->Tabs->SelectedColor(), clTeal);
  Key(VK_RIGHT);  // at the last: stays
  EXPECT_EQ(board->Tabs->TabIndex(), 2);
  Key(VK_END);
  EXPECT_EQ(board->currentTab, 2);
  EXPECT_EQ(board->attributes.blockNo, static_cast<DWORD>(userBlockA()));

  // Any other key takes the strip back to the current tab.
  Key(VK_LEFT);
  EXPECT_EQ(board->Tabs->TabIndex(), 1);
  Key(VK_DOWN);
  EXPECT_EQ(board->Tabs->TabIndex(), 2);
  EXPECT_EQ(board->Tabs->SelectedColor(), clBtnFace);
  EXPECT_EQ(board->currentTab, 2);

  // Enter while browsing loads the tab and opens no chart.
  Watch();
  Key(VK_LEFT);
  Take(frame_->FrameWindow(), WM_FRAME_VIEWNOTIFY);
  Key(VK_RETURN);
  EXPECT_EQ(board->currentTab, 1);
  EXPECT_TRUE(Take(frame_->FrameWindow(), WM_FRAME_VIEWNOTIFY).empty());
}

TEST_F(ReportKeysTest, APressOnADataRowMakesItCurrentAndTellsTheOrderEntry) {
  TReport *board = Focused(OpenBoard({0}, 0));
  ASSERT_NE(board, nullptr);
  board->MakeActive();
  driver_.Pump();
  FrameTrace().clear();
  const RECT cell = Cell(board, 1, 4);
  driver_.Click(board->DrawGrid1, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
  EXPECT_EQ(board->DrawGrid1->Row(), 4);
  EXPECT_TRUE(board->attributes.stk.SameAs(board->rows[3].stk));
  const std::string told =
      "SetOrderContract " + std::to_string(board->rows[3].stk.market) + ":" + std::to_string(board->rows[3].stk.index);
  EXPECT_NE(std::find(FrameTrace().begin(), FrameTrace().end(), told), FrameTrace().end());
  EXPECT_EQ(board->DrawGrid1->Tag(), 0);  // after the release
}

}  // namespace

namespace {

// Alt+Z on a board with rows: the block chooser for the current row's instrument, which is
// added to the chosen user block; Z alone does nothing of the kind.
TEST_F(ReportKeysTest, AltZAddsTheCurrentRowToAChosenBlock) {
  TReport *board = Focused(OpenBoard({0, userBlockA()}, 0));
  ASSERT_NE(board, nullptr);
  int asked = 0;
  SetBlockChooser([&](TComponent *) {
    ++asked;
    return userBlockA();
  });
  struct Reset {
    ~Reset() { SetBlockChooser(nullptr); }
  } reset;
  Key(VK_DOWN);
  const STKPTR current = board->rows[board->DrawGrid1->Row() - 1].stk;
  const BLOCKINFO *block = TBlockGroup::GetBlock(userBlockA());
  ASSERT_NE(block, nullptr);
  const int before = block->count;
  for (int i = 0; i < block->count; ++i) ASSERT_FALSE(block->members[i].stk.SameAs(current));

  driver_.PressKey('Z');
  EXPECT_EQ(asked, 0);
  driver_.PressKey('Z', ssAlt);
  driver_.Pump();
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(block->count, before + 1);
  EXPECT_TRUE(block->members[before].stk.SameAs(current));
}

}  // namespace
