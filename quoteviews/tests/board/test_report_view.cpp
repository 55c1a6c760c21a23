// The quote board on a page: the block on its tab, what the grid draws, quote pushes and
// their highlight, tabs at first show, the 64-tab limit, hidden codes, SelectContract,
// OnBlockDeleted, renamed blocks, the font step, the empty block and the column schemes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "BoardTestSupport.h"
#include "datacore/TDataIO.h"
#include "datacore/TUtilData.h"
#include "datacore/TempFolder.h"
#include "frame/FrameMessages.h"
#include "pages/TPageMngr.h"
#include "pages/ViewRoutines.h"
#include "platform/Gbk.h"
#include "platform/Profile.h"
#include "quoteviews/ReportCells.h"
#include "quoteviews/ReportRows.h"

namespace {

class ReportViewTest : public BoardTest {};

TEST_F(ReportViewTest, ShowsTheCurrentBlockWithTitlesValuesAndRowColours) {
  platform::RecordDrawnTexts(true);
  const STKPTR second = Stk(0, Code(0, 1).c_str());
  TReport *board = OpenBoard({0, 1, userBlockA()}, 0, second);
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->Kind(), VIEW_REPORT);
  EXPECT_NE(board->AsQuoteBoard(), nullptr);
  EXPECT_EQ(TabCaptions(board), (std::vector<std::string>{"上海期货", "大连商品", "自选一"}));
  EXPECT_EQ(board->Tabs->TabIndex(), 0);
  EXPECT_EQ(board->rowCount, M(0)->count);
  EXPECT_EQ(board->DrawGrid1->RowCount(), M(0)->count + 1);
  EXPECT_EQ(board->DrawGrid1->Row(), 2);  // the instrument's row
  EXPECT_EQ(board->attributes.columnCount, 16u);
  EXPECT_EQ(board->DrawGrid1->DefaultRowHeight() > 12, true);

  board->DrawGrid1->Repaint();
  driver_.Pump();
  SavePng(board, "report_board.png");
  // Scheme 0 of a kind-2 market: "昨结算" and "持仓量".
  const auto title = driver_.FindText(board->DrawGrid1, "持仓量");
  ASSERT_TRUE(title.has_value());
  EXPECT_EQ(ColorIndexOf(title->color), 21);
  const auto code = driver_.FindText(board->DrawGrid1, Code(0, 0));
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(ColorIndexOf(code->color), 46);
  // Row 1 odd, row 2 the current row (the code column is not fixed), row 3 even.
  const int codeColumn = ColumnOf(board, FIELD_CODE);
  EXPECT_EQ(GridColor(board, Cell(board, codeColumn, 1).left + 1, Cell(board, codeColumn, 1).top + 1), 16);
  EXPECT_EQ(GridColor(board, Cell(board, codeColumn, 2).left + 1, Cell(board, codeColumn, 2).top + 1), 63);
  EXPECT_EQ(GridColor(board, Cell(board, codeColumn, 4).left + 1, Cell(board, codeColumn, 4).top + 1), 62);
  EXPECT_EQ(GridColor(board, Cell(board, codeColumn, 0).left + 1, Cell(board, codeColumn, 0).top + 1), 33);
  platform::RecordDrawnTexts(false);
}

TEST_F(ReportViewTest, QuotePushMarksTheChangedCellsUntilSixteenTicks) {
  platform::RecordDrawnTexts(true);
  TReport *board = OpenBoard({0}, 0);
  ASSERT_NE(board, nullptr);
  const STKPTR third = board->rows[2].stk;
  const int lastColumn = ColumnOf(board, FIELD_LAST);
  const RECT cell = Cell(board, lastColumn, 3);
  const int before = GridColor(board, cell.left + 1, cell.top + 1);
  EXPECT_EQ(before, 16);

  M(0)->quotes[third.index].last += 100;
  board->Notify(kNotifyQuote, third, 0, MARK_LAST);
  EXPECT_EQ(GridColor(board, cell.left + 1, cell.top + 1), 24);
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", M(0)->quotes[third.index].last / 100.0);
  auto drawn = driver_.FindText(board->DrawGrid1, text);
  ASSERT_TRUE(drawn.has_value());
  EXPECT_EQ(ColorIndexOf(drawn->color), 41);
  // The volume column is only recoloured (without InvertDisplay): its mask bit is not set.
  const RECT volume = Cell(board, ColumnOf(board, FIELD_VOLUME), 3);
  EXPECT_EQ(GridColor(board, volume.left + 1, volume.top + 1), 16);

  // A push with mask 0 repaints only; the mark stays.
  board->Notify(kNotifyQuote, third, 0, 0);
  EXPECT_EQ(GridColor(board, cell.left + 1, cell.top + 1), 24);
  EXPECT_EQ(board->rows[2].changeMask, MARK_LAST);

  const int pushed = board->tick;
  for (int i = 0; i < 15; ++i) driver_.Advance(100);  // 15 ticks: still recent
  EXPECT_EQ(board->tick, pushed + 15);
  EXPECT_EQ(GridColor(board, cell.left + 1, cell.top + 1), 24);
  driver_.Advance(100);  // the 16th tick ends it
  EXPECT_EQ(GridColor(board, cell.left + 1, cell.top + 1), 16);
  EXPECT_EQ(board->rows[2].changeMask, 0u);
  drawn = driver_.FindText(board->DrawGrid1, text);
  ASSERT_TRUE(drawn.has_value());
  EXPECT_NE(ColorIndexOf(drawn->color), 41);
  platform::RecordDrawnTexts(false);
}

TEST_F(ReportViewTest, FirstShowDropsMissingBlocksAndAddsTheMarketTab) {
  // Block 300 does not exist; the instrument of market 2 is on no tab.
  const STKPTR czce = Stk(2, Code(2, 3).c_str());
  TReport *board = OpenBoard({300, 0, userBlockA()}, 0, czce);
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(TabBlocks(board), (std::vector<int>{0, userBlockA(), 2}));
  EXPECT_EQ(TabCaptions(board), (std::vector<std::string>{"上海期货", "自选一", "郑州商品"}));
  EXPECT_EQ(board->attributes.blockNo, 2u);
  EXPECT_EQ(board->Tabs->TabIndex(), 2);
  EXPECT_TRUE(board->rows[board->DrawGrid1->Row() - 1].stk.SameAs(czce));
  EXPECT_EQ(board->attributes.itemCount, 3u);
  EXPECT_EQ(board->attributes.BoardTab(1), userBlockA());
}

TEST_F(ReportViewTest, ShowBlockNotificationAndTheSixtyFourTabLimit) {
  std::vector<int> tabs(64, 0);
  for (int i = 0; i < 64; ++i) tabs[i] = i % 2;  // 64 tabs of blocks 0 and 1
  TReport *board = OpenBoard(tabs, 0);
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->tabCount, 64);
  driver_.AnswerNextMessageBox(IDOK);
  board->Notify(kNotifyLinked, NoInstrument(), static_cast<DWORD>(userBlockA()), 0);
  const auto boxes = driver_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "提示");
  EXPECT_EQ(boxes[0].text, TReport::kTooManyTabsText);
  EXPECT_EQ(board->tabCount, 64);
  // An open block is selected; the sort field comes along.
  board->Notify(kNotifyLinked, NoInstrument(), 1, FIELD_LAST);
  EXPECT_EQ(board->Tabs->TabIndex(), 1);
  EXPECT_EQ(board->SortField(), FIELD_LAST);
}

TEST_F(ReportViewTest, SixtyFourTabsAreSavedWithThePageAndComeBackWithIt) {
  // 64 tabs; the last four (past the attributes' item list) on blocks of their own, the
  // second of them shown.
  std::vector<int> tabs(64, 0);
  for (int i = 0; i < 60; ++i) tabs[i] = i % 4;
  const int category = TBlockGroup::FindBlockByOrdinal(BLOCK_CATEGORY, 0)->number;
  tabs[60] = userBlockA();
  tabs[61] = userBlockB();
  tabs[62] = emptyBlock();
  tabs[63] = category;
  TReport *board = OpenBoard(tabs, userBlockB());
  ASSERT_NE(board, nullptr);
  ASSERT_EQ(TabBlocks(board), tabs);
  ASSERT_EQ(board->Tabs->TabIndex(), 61);
  const std::vector<std::string> captions = TabCaptions(board);

  // 另存页面: a new page file, written by the page manager's 确定.
  driver_.AnswerNextModal([&] {
    auto *dialog = dynamic_cast<TPageMngr *>(driver_.ActiveForm());
    ASSERT_NE(dialog, nullptr);
    dialog->Edit1->SetText("六十四板块");
    driver_.Click(dialog->Button1);
  });
  ASSERT_TRUE(page_->SavePage(1));
  const std::string path = page_->PagePath();
  ASSERT_FALSE(path.empty());

  // The page opened again: every tab on its block, the shown one shown.
  ClosePage();
  OpenPage(0, path.c_str());
  board = Board();
  ASSERT_NE(board, nullptr) << "the page came back without its board";
  EXPECT_EQ(TabBlocks(board), tabs);
  EXPECT_EQ(TabCaptions(board), captions);
  EXPECT_EQ(board->Tabs->TabIndex(), 61);
  EXPECT_EQ(board->attributes.blockNo, static_cast<DWORD>(userBlockB()));
}

// The block store made again from the files (a new name table) numbers the user blocks
// afresh: the board's tabs find their blocks by name, a tab whose block is gone drops out,
// and the notice the frame sends next (with the board's old block number) loads the shown
// block's new members.
TEST_F(ReportViewTest, TabsFollowTheirBlocksByNameWhenTheBlockStoreIsMadeAgain) {
  const struct {
    const char *name;
    const char *userFile;  // the user block file the store is made from again
    std::vector<std::string> tabs;
    const char *shown;
    const char *firstRow;  // code of the shown block's first member
  } cases[] = {
      {"the shown block kept",
       "[FileInfo]\r\nVersion=1\r\n\r\n[新板块]\r\nI1=SHFE al2405\r\n\r\n[自选二]\r\nI1=DCE m2405\r\n"
       "I2=CZCE SR2405\r\n\r\n[自选一]\r\nI1=SHFE cu2405\r\n",
       {"上海期货", "自选一", "自选二"},
       "自选二",
       "m2405"},
      {"the shown block gone",
       "[FileInfo]\r\nVersion=1\r\n\r\n[空板块]\r\n\r\n[自选一]\r\nI1=SHFE cu2405\r\n",
       {"上海期货", "自选一", "空板块"},
       "上海期货",
       nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    WriteBlockFile(UserBlockFile(),
                   "[FileInfo]\r\nVersion=1\r\n\r\n[自选一]\r\nI1=SHFE cu2405\r\nI2=DCE m2405\r\n\r\n"
                   "[自选二]\r\nI1=CZCE SR2405\r\n\r\n[空板块]\r\n");
    ReloadBlocks();
    TReport *board = OpenBoard({0, userBlockA(), userBlockB(), emptyBlock()}, userBlockB());
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(TabCaptions(board)[2], "自选二");
    const DWORD oldShown = board->BlockNumber();

    WriteBlockFile(UserBlockFile(), c.userFile);
    TBlockGroup::Load();
    board->Notify(kNotifyMarketData, NoInstrument(), oldShown, 0);
    EXPECT_EQ(TabCaptions(board), c.tabs);
    std::vector<std::string> named;
    for (int block : TabBlocks(board)) {
      const BLOCKINFO *b = TBlockGroup::GetBlock(block);
      named.push_back(b ? b->name : "(none)");
    }
    EXPECT_EQ(named, c.tabs) << "a tab's number names another block";
    const BLOCKINFO *shown = TBlockGroup::FindBlockByName(c.shown);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(board->BlockNumber(), static_cast<DWORD>(shown->number));
    EXPECT_EQ(board->Tabs->TabIndex(), board->currentTab);
    EXPECT_EQ(board->shownBlock, shown);
    EXPECT_EQ(board->rowCount, shown->count) << "the shown block was not loaded again";
    if (c.firstRow) EXPECT_EQ(CodeOf(board->rows[0].stk), c.firstRow);
    ClosePage();
  }
}

TEST_F(ReportViewTest, HiddenCodesHideWholeItemsOnly) {
  char path[300];
  HideCodePath(path, sizeof path);
  const std::string hidden = Code(0, 1) + "," + Code(0, 2) + "x," + Code(0, 4);
  ASSERT_TRUE(WritePrivateProfileString("Hide", "上海期货", hidden.c_str(), path));
  platform::FlushProfileCache();
  TReport *board = OpenBoard({0, userBlockA()}, 0);
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->rowCount, M(0)->count - 2);
  EXPECT_EQ(FindReportRow(board->rows, board->rowCount, Stk(0, Code(0, 1).c_str())), -1);
  EXPECT_GE(FindReportRow(board->rows, board->rowCount, Stk(0, Code(0, 2).c_str())), 0);
}

TEST_F(ReportViewTest, SelectContractInAllThreeBranches) {
  TReport *board = OpenBoard({0, userBlockA()}, 0);
  ASSERT_NE(board, nullptr);
  // 1. On the shown block.
  const STKPTR fifth = board->rows[4].stk;
  board->SelectContract(fifth.market | static_cast<DWORD>(fifth.index) << 16);
  EXPECT_EQ(board->DrawGrid1->Row(), 5);
  EXPECT_TRUE(board->Instrument().SameAs(fifth));
  // 2. On another tab: DCE m2405 is in the user block.
  const STKPTR m2405 = Stk(1, "m2405");
  board->SelectContract(m2405.market | static_cast<DWORD>(m2405.index) << 16);
  EXPECT_EQ(board->Tabs->TabIndex(), 1);
  EXPECT_TRUE(board->rows[board->DrawGrid1->Row() - 1].stk.SameAs(m2405));
  // 3. On no tab: its market block is appended.
  const STKPTR index = Stk(3, Code(3, 2).c_str());
  board->SelectContract(index.market | static_cast<DWORD>(index.index) << 16);
  EXPECT_EQ(TabBlocks(board), (std::vector<int>{0, userBlockA(), 3}));
  EXPECT_EQ(board->Tabs->TabIndex(), 2);
  EXPECT_TRUE(board->Instrument().SameAs(index));
}

TEST_F(ReportViewTest, SelectContractWithSixtyFourTabsReplacesTheLast) {
  std::vector<int> tabs(64, 0);
  TReport *board = OpenBoard(tabs, 0);
  ASSERT_EQ(board->tabCount, 64);
  const STKPTR index = Stk(3, Code(3, 1).c_str());
  board->SelectContract(index.market | static_cast<DWORD>(index.index) << 16);
  EXPECT_EQ(board->tabCount, 64);
  EXPECT_EQ(board->tabBlocks[63], 3);
  EXPECT_EQ(board->Tabs->TabIndex(), 63);
  EXPECT_TRUE(board->Instrument().SameAs(index));
}

TEST_F(ReportViewTest, BlockDeletedInEveryBranch) {
  TReport *board = OpenBoard({0, userBlockA(), userBlockB()}, 0);
  ASSERT_NE(board, nullptr);
  // Not the shown block: its tab goes.
  board->OnBlockDeleted(userBlockB());
  EXPECT_EQ(TabBlocks(board), (std::vector<int>{0, userBlockA()}));
  EXPECT_EQ(TabCaptions(board).size(), 2u);
  // The shown block with two tabs: the current tab closes.
  board->OnBlockDeleted(0);
  EXPECT_EQ(TabBlocks(board), (std::vector<int>{userBlockA()}));
  EXPECT_EQ(board->attributes.blockNo, static_cast<DWORD>(userBlockA()));
  EXPECT_EQ(board->rowCount, 2);
  // The only tab: the first SysBlocks block.
  SetSysBlocks("大连商品 上海期货");
  board->OnBlockDeleted(userBlockA());
  EXPECT_EQ(TabBlocks(board), (std::vector<int>{1}));
  EXPECT_EQ(TabCaptions(board), (std::vector<std::string>{"大连商品"}));
  EXPECT_EQ(board->rowCount, M(1)->count);
  // Neither the SysBlocks block nor block 0 exists: no tab, one empty row.
  SetSysBlocks("不存在");
  TBlockGroup::blocks[0].inUse = 0;
  TBlockGroup::blocks[0].name[0] = '\0';
  board->OnBlockDeleted(1);
  TBlockGroup::blocks[0].inUse = 1;
  EXPECT_EQ(board->tabCount, 0);
  EXPECT_EQ(board->rowCount, 0);
  EXPECT_EQ(board->DrawGrid1->RowCount(), 2);
  EXPECT_EQ(board->Tabs->Tabs()->Count(), 0);
  EXPECT_EQ(board->shownBlock, nullptr);
  EArray<STKMS> list(16);
  board->CollectSubscriptions(&list);
  EXPECT_EQ(list.GetSize(), 0);
}

TEST_F(ReportViewTest, RenamedBlockLosesItsMarketSuffixAndReloads) {
  TReport *board = OpenBoard({0, userBlockA()}, userBlockA());
  ASSERT_NE(board, nullptr);
  BLOCKINFO *b = TBlockGroup::GetBlock(userBlockA());
  std::snprintf(b->name, sizeof b->name, "%s", "期货市场");
  b->members[b->count++].stk = Stk(2, Code(2, 0).c_str());
  board->Notify(kNotifyMarketData, NoInstrument(), static_cast<DWORD>(userBlockA()), 0);
  EXPECT_EQ(TabCaptions(board)[1], "期货");
  EXPECT_EQ(board->rowCount, 3);
}

TEST_F(ReportViewTest, FontStepStaysWithinZeroToTen) {
  TReport *board = OpenBoard({0}, 0);
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->attributes.fontStep, 1);
  const int height = board->DrawGrid1->DefaultRowHeight();
  for (int i = 0; i < 15; ++i) board->Notify(15, NoInstrument(), 1, 0);
  EXPECT_EQ(board->attributes.fontStep, 10);
  EXPECT_GT(board->DrawGrid1->DefaultRowHeight(), height);
  for (int i = 0; i < 15; ++i) board->Notify(15, NoInstrument(), static_cast<DWORD>(-1), 0);
  EXPECT_EQ(board->attributes.fontStep, 0);
}

TEST_F(ReportViewTest, EmptyBlockShowsOneEmptyRow) {
  platform::RecordDrawnTexts(true);
  TReport *board = OpenBoard({emptyBlock()}, emptyBlock());
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->rowCount, 0);
  EXPECT_EQ(board->DrawGrid1->RowCount(), 2);
  board->DrawGrid1->Repaint();
  driver_.Pump();
  for (const auto &t : driver_.DrawnTexts(board->DrawGrid1)) EXPECT_NE(t.text, "---");
  platform::RecordDrawnTexts(false);
}

TEST_F(ReportViewTest, MovedColumnIsSavedAndBadSchemesGiveAUsableBoard) {
  ASSERT_TRUE(WriteUserString("TableDef1", "Count", "7"));
  ASSERT_TRUE(WriteUserString("TableDef1", "Id", "-1,99,9,6,1,262"));
  ASSERT_TRUE(WriteUserString("TableDef1", "ColWidth", "-5,2147483647,8,8,8,8"));
  ASSERT_TRUE(WriteUserString("TableDef1", "FixedCol", "40"));
  platform::FlushProfileCache();
  platform::RecordDrawnTexts(true);
  TReport *board = OpenBoard({0}, 0);
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->DrawGrid1->ColCount(), 7);
  EXPECT_EQ(board->DrawGrid1->FixedCols(), 6);
  for (int c = 0; c < 7; ++c) EXPECT_GT(board->DrawGrid1->ColWidths(c), 0);
  EXPECT_EQ(board->ColumnField(5), 255);  // 262 names no field (not field 6)
  EXPECT_LT(board->DrawGrid1->ColWidths(1), 10000);
  board->DrawGrid1->Repaint();
  driver_.Pump();
  SavePng(board, "report_bad_scheme.png");
  EXPECT_TRUE(driver_.FindText(board->DrawGrid1, "---").has_value());

  board->DrawGrid1ColumnMoved(board->DrawGrid1, 2, 0);
  EXPECT_EQ(board->attributes.columns[0], FIELD_CODE);
  EXPECT_EQ(ColumnSchemes[0].ids[0], FIELD_CODE);
  SaveColumnSchemes();
  platform::FlushProfileCache();
  char ids[256];
  ReadUserString("TableDef1", "Id", "", ids, sizeof ids);
  EXPECT_STREQ(ids, "9,-1,99,6,1,262,-1");
  platform::RecordDrawnTexts(false);
}

}  // namespace

namespace {

// A board in terminal colours with demo quotes, one changed last price and one changed
// bid, for people to look at.
TEST_F(ReportViewTest, PictureOfABoardInTerminalColours) {
  const std::pair<int, COLORREF> palette[] = {
      {16, RGB(0, 0, 0)},        {62, RGB(16, 16, 24)},     {63, RGB(0, 0, 120)},     {33, RGB(40, 40, 48)},
      {21, RGB(200, 200, 200)},  {22, RGB(255, 255, 0)},    {17, RGB(160, 160, 160)}, {18, RGB(0, 220, 0)},
      {19, RGB(230, 230, 230)},  {20, RGB(255, 70, 70)},    {24, RGB(0, 90, 255)},    {41, RGB(255, 255, 255)},
      {25, RGB(60, 0, 0)},       {35, RGB(120, 255, 120)},  {36, RGB(255, 255, 255)}, {37, RGB(255, 160, 160)},
      {38, RGB(255, 255, 160)},  {46, RGB(255, 255, 0)},    {47, RGB(255, 220, 0)},   {48, RGB(0, 230, 230)},
      {49, RGB(255, 100, 255)},
  };
  for (const auto &[i, c] : palette) ColorTable[i] = c;
  ASSERT_TRUE(WriteUserString("TableDef1", "ColWidth", "4,8,12,8,8,8,8,8,6,10,8,8,8,6,8,8"));
  platform::FlushProfileCache();
  TReport *board = OpenBoard({0, 1, 2, 3, userBlockA()}, 0, Stk(0, Code(0, 4).c_str()));
  ASSERT_NE(board, nullptr);
  board->Notify(kNotifyQuote, board->rows[1].stk, 0, MARK_LAST | MARK_VOLUME);
  board->Notify(kNotifyQuote, board->rows[6].stk, 0, MARK_LAST | MARK_LASTVOLUME);
  board->DrawGrid1->Repaint();
  driver_.Pump();
  SavePng(board, "report_demo.png");
  EXPECT_EQ(board->rowCount, M(0)->count);
}

}  // namespace

namespace {

// A board that tells which sorted-data replies it took.
class ReplyBoard : public TReport {
 public:
  using TReport::TReport;
  void LoadSortReply(const char *path) override { taken.push_back(path); }
  std::vector<std::string> taken;
};

TEST_F(ReportViewTest, ReplyFilesAreTakenOnlyForTheCurrentRequestAndAlwaysDeleted) {
  RegisterViewClass<ReplyBoard>(VIEW_REPORT);
  ASSERT_TRUE(OpenBoard({0}, 0) != nullptr);
  auto *board = dynamic_cast<ReplyBoard *>(Board());
  ASSERT_NE(board, nullptr);
  const std::string folder = tree.root + "/replies";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  SetTempFolder(sim::WinPath(folder, true).c_str());
  auto write = [&](int number) {
    const std::string path = folder + "/" + std::to_string(number) + ".tmp";
    EXPECT_TRUE(sim::WriteTextFile(path, "sorted"));
    return path;
  };
  // An older request number: deleted unread. The current one (low 16 bits of wParam name
  // the file): taken and deleted.
  const std::string old = write(17);
  SendMessage(board->Handle(), WM_REPORT_DATAFILE, 17, board->requestNo - 1);
  EXPECT_TRUE(board->taken.empty());
  EXPECT_FALSE(Exists(old));
  const std::string current = write(18);
  SendMessage(board->Handle(), WM_REPORT_DATAFILE, 0x50000 | 18, board->requestNo);
  ASSERT_EQ(board->taken.size(), 1u);
  EXPECT_NE(board->taken[0].find("18.tmp"), std::string::npos);
  EXPECT_FALSE(Exists(current));
  // A missing file is nothing.
  SendMessage(board->Handle(), WM_REPORT_DATAFILE, 19, board->requestNo);
  EXPECT_EQ(board->taken.size(), 1u);
  SetTempFolder("");

  // WM_REPORT_SETSORT: a new request, descending, the field.
  const int32_t before = board->requestNo;
  SendMessage(board->Handle(), WM_REPORT_SETSORT, FIELD_VOLUME, 0);
  EXPECT_EQ(board->SortField(), FIELD_VOLUME);
  EXPECT_EQ(board->requestNo, before + 1);
  EXPECT_EQ(board->descending, 1);
}

TEST_F(ReportViewTest, NextPageWrapsToTheFirstRowAndTheScrollBarProcedureIsGivenBack) {
  TReport *board = OpenBoard({0}, 0);
  ASSERT_NE(board, nullptr);
  board->DrawGrid1->SetRow(board->DrawGrid1->RowCount() - 1);
  board->Notify(kNotifyTimer, NoInstrument(), kTimerNextPage, 0);
  EXPECT_EQ(board->DrawGrid1->Row(), 1);
  // Without the request link the periodic re-sort asks nothing (the request number stays).
  const int32_t request = board->requestNo;
  board->attributes.sortField = FIELD_LAST;
  board->Notify(kNotifyTimer, NoInstrument(), kTimerResort, 0);
  EXPECT_EQ(board->requestNo, request);
  // The vertical scroll bar's procedure: a press sets the shared scrolling flag.
  ReportScrolling = 0;
  SendMessage(board->ScrollBar2->Handle(), WM_LBUTTONDOWN, 0, 0);
  EXPECT_EQ(ReportScrolling, 1);
  SendMessage(board->ScrollBar2->Handle(), WM_CAPTURECHANGED, 0, 0);
  EXPECT_EQ(ReportScrolling, 0);
  HWND bar = board->ScrollBar2->Handle();
  const LONG_PTR replaced = GetWindowLongPtr(bar, GWLP_WNDPROC);
  TCloseAction action = caNone;
  board->FormClose(board, action);
  EXPECT_NE(GetWindowLongPtr(bar, GWLP_WNDPROC), replaced);
  EXPECT_EQ(board->rows, nullptr);
}

}  // namespace

// The market of the tab the trader clicks decides the titles of fields 2 and 8 and how the
// amount column reads: futures with open interest (kind 2) and the day-only market (kind 7)
// show lots, the index market (kind 1) shows the amount in 万/亿; a user block takes the
// titles of the market it records (0). The row's own market decides the cell.
TEST_F(ReportViewTest, TitlesAndAmountsFollowTheMarketOfTheClickedTab) {
  // Every scheme shows the two columns near the left.
  for (int k = 1; k <= 7; ++k) {
    const std::string section = "TableDef" + std::to_string(k);
    ASSERT_TRUE(WriteUserString(section.c_str(), "Count", "5"));
    ASSERT_TRUE(WriteUserString(section.c_str(), "Id", "0,9,2,8,6"));
    ASSERT_TRUE(WriteUserString(section.c_str(), "ColWidth", "4,8,8,10,8"));
  }
  platform::FlushProfileCache();
  platform::RecordDrawnTexts(true);
  TReport *board = OpenBoard({0, 2, 3, userBlockA()}, 0);
  ASSERT_NE(board, nullptr);
  struct Case {
    int tab;
    const char *prevTitle;
    const char *amountTitle;
    const char *absentPrev;
  };
  const Case cases[] = {{1, "昨收", "持仓量", "昨结算"},
                        {2, "昨收", "成交金额", "昨结算"},
                        // A user block records market 0, here of kind 2: its titles.
                        {3, "昨结算", "持仓量", "昨收/昨结"},
                        {0, "昨结算", "持仓量", "昨收"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.tab);
    const RECT tab = board->Tabs->ItemRect(c.tab);
    ASSERT_LT(tab.left, tab.right);
    driver_.Click(board->Tabs, POINT{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
    driver_.Pump();
    ASSERT_EQ(board->Tabs->TabIndex(), c.tab);
    ASSERT_EQ(board->attributes.blockNo, static_cast<DWORD>(board->tabBlocks[c.tab]));
    board->DrawGrid1->Repaint();
    driver_.Pump();
    const int prevColumn = ColumnOf(board, FIELD_PREVCLOSE);
    const int amountColumn = ColumnOf(board, FIELD_AMOUNT);
    ASSERT_GE(prevColumn, 0);
    ASSERT_GE(amountColumn, 0);
    const auto inCell = [&](const char *text, int column, int row) {
      const RECT cell = Cell(board, column, row);
      for (const auto &t : driver_.DrawnTexts(board->DrawGrid1)) {
        if (t.text == text && t.rect.left >= cell.left && t.rect.right <= cell.right + 1 && t.rect.top >= cell.top &&
            t.rect.bottom <= cell.bottom)
          return true;
      }
      return false;
    };
    EXPECT_TRUE(inCell(c.prevTitle, prevColumn, 0));
    EXPECT_TRUE(inCell(c.amountTitle, amountColumn, 0));
    EXPECT_FALSE(inCell(c.absentPrev, prevColumn, 0));
    // The first row's amount, as its market shows it.
    const STKPTR first = board->rows[0].stk;
    const float amount = M(first.market)->quotes[first.index].amount;
    const int kind = M(first.market)->Kind();
    char text[32];
    if (kind == 2 || kind == 7) {
      std::snprintf(text, sizeof text, "%.0f", static_cast<double>(amount));
    } else if (amount >= 1e8f) {
      std::snprintf(text, sizeof text, "%.2f亿", static_cast<double>(amount) * 1e-8);
    } else {
      std::snprintf(text, sizeof text, "%.2f万", static_cast<double>(amount) * 1e-4);
    }
    EXPECT_TRUE(inCell(text, amountColumn, 1)) << platform::GbkToUtf8(text);
  }
  // The index market's first instrument: 123456789 → "1.23亿".
  driver_.Click(board->Tabs, POINT{(board->Tabs->ItemRect(2).left + board->Tabs->ItemRect(2).right) / 2,
                                   (board->Tabs->ItemRect(2).top + board->Tabs->ItemRect(2).bottom) / 2});
  driver_.Pump();
  board->DrawGrid1->Repaint();
  driver_.Pump();
  SavePng(board, "report_index_market.png");
  EXPECT_TRUE(driver_.FindText(board->DrawGrid1, "1.23亿").has_value());
  platform::RecordDrawnTexts(false);
}

// Two settings change every board made after them: [Parameter] InvertDisplay of the shared
// SETTING.INI inverts a changed volume, bid or ask cell as it does the last price, and the
// frame's "报价网格(&G)" check draws a grid line along each cell's bottom and right edges.
TEST_F(ReportViewTest, InvertDisplayAndTheGridMenuItemChangeTheNextBoard) {
  struct Case {
    bool invert;
    bool grid;
  };
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(std::to_string(c.invert) + " " + std::to_string(c.grid));
    ASSERT_TRUE(WritePrivateProfileString("Parameter", "InvertDisplay", c.invert ? "1" : "0", kSharedSettingFile));
    platform::FlushProfileCache();
    frame_->Menus()->SetChecked(FrameMenuFlag::ReportGridding, c.grid);
    ClosePage();
    TReport *board = OpenBoard({0}, 0);
    ASSERT_NE(board, nullptr);
    const STKPTR third = board->rows[2].stk;
    const RECT volume = Cell(board, ColumnOf(board, FIELD_VOLUME), 3);
    const RECT code = Cell(board, ColumnOf(board, FIELD_CODE), 3);
    M(0)->quotes[third.index].volume += 10.0f;
    board->Notify(kNotifyQuote, third, 0, MARK_VOLUME);
    driver_.Pump();
    EXPECT_EQ(GridColor(board, volume.left + 1, volume.top + 1), c.invert ? 24 : 16);
    // The grid line: the bottom row and the right column of the cell, one pixel inside.
    EXPECT_EQ(GridColor(board, code.left + 2, code.bottom - 1), c.grid ? 25 : 16);
    EXPECT_EQ(GridColor(board, code.right - 1, code.top + 2), c.grid ? 25 : 16);
    EXPECT_EQ(GridColor(board, code.left + 2, code.top + 2), 16);
    if (c.grid) SavePng(board, "report_grid_lines.png");
  }
  ASSERT_TRUE(WritePrivateProfileString("Parameter", "InvertDisplay", nullptr, kSharedSettingFile));
  platform::FlushProfileCache();
}

namespace {

// A column is as wide as the larger of its digits (in the numbers font, or half as many
// "字" of the names font for the name) and its title (in "字" of the titles font, the
// titles of fields 2 and 8 as the scheme measures them), plus 6; the rows as high as the
// tallest of the three fonts plus 6. Dragging a title moves the column, and the scheme
// that is stored at the exit moves with it.
TEST_F(ReportViewTest, ColumnsAreSizedByDigitsAndTitlesAndMoveWhenATitleIsDragged) {
  ASSERT_TRUE(WriteUserString("TableDef1", "Count", "5"));
  ASSERT_TRUE(WriteUserString("TableDef1", "Id", "1,2,8,9,6"));
  ASSERT_TRUE(WriteUserString("TableDef1", "ColWidth", "6,1,1,2,12"));
  ASSERT_TRUE(WriteUserString("TableDef1", "FixedCol", "1"));
  ASSERT_TRUE(WriteUserString("TableDef7", "Count", "3"));
  ASSERT_TRUE(WriteUserString("TableDef7", "Id", "2,8,0"));
  ASSERT_TRUE(WriteUserString("TableDef7", "ColWidth", "1,1,1"));
  platform::FlushProfileCache();
  // Names, numbers and titles in three sizes, so that each rule decides somewhere.
  FontTable[12].size = 20;
  FontTable[13].size = 11;
  FontTable[14].size = 15;
  platform::RecordDrawnTexts(true);
  TReport *board = OpenBoard({0, userBlockA()}, 0);
  ASSERT_NE(board, nullptr);

  HDC dc = GetDC(board->DrawGrid1->Handle());
  auto measure = [dc](HFONT font, const char *text) {
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &size);
    SelectObject(dc, old);
    return size;
  };
  const SIZE title = measure(board->fonts.titles, "字");
  const SIZE digit = measure(board->fonts.numbers, "8");
  const SIZE name = measure(board->fonts.names, "字");
  ReleaseDC(board->DrawGrid1->Handle(), dc);
  ASSERT_GT(title.cx, 0);
  ASSERT_GT(digit.cx, 0);
  ASSERT_NE(title.cx, name.cx);
  ASSERT_NE(title.cy, name.cy);

  auto wider = [](int a, int b) { return (a > b ? a : b) + 6; };
  // Title widths: (bytes + 3) / 2 of the titles font's "字".
  auto titleWidth = [&](const char *text) { return (static_cast<int>(std::strlen(text)) + 3) / 2 * title.cx; };
  // The market block of a kind-2 market: scheme 0, measured with "昨结算" and "持仓量".
  struct Case {
    int column;
    int expected;
  };
  const Case market[] = {{0, wider(3 * name.cx, titleWidth("名称"))},
                         {1, wider(digit.cx, titleWidth("昨结算"))},
                         {2, wider(digit.cx, titleWidth("持仓量"))},
                         {3, wider(2 * digit.cx, titleWidth("代码"))},
                         {4, wider(12 * digit.cx, titleWidth("最新"))}};
  ASSERT_EQ(board->DrawGrid1->ColCount(), 5);
  EXPECT_EQ(board->DrawGrid1->FixedCols(), 1);
  for (const Case &c : market) EXPECT_EQ(board->DrawGrid1->ColWidths(c.column), c.expected) << c.column;
  const int tallest = std::max({title.cy, digit.cy, name.cy});
  EXPECT_EQ(board->DrawGrid1->DefaultRowHeight(), tallest + 6);

  // Drag the title of "代码" (column 3) onto column 1 with the mouse.
  board->DrawGrid1->Repaint();
  driver_.Pump();
  const RECT from = Cell(board, 3, 0);
  const RECT to = Cell(board, 1, 0);
  const POINT press{(from.left + from.right) / 2, (from.top + from.bottom) / 2};
  const POINT release{(to.left + to.right) / 2, (to.top + to.bottom) / 2};
  driver_.MouseDown(board->DrawGrid1, press);
  driver_.MouseMove(board->DrawGrid1, POINT{press.x - 4, press.y});
  driver_.MouseMove(board->DrawGrid1, release);
  driver_.MouseUp(board->DrawGrid1, release);
  driver_.Pump();
  const std::vector<int> order = {board->ColumnField(0), board->ColumnField(1), board->ColumnField(2),
                                  board->ColumnField(3), board->ColumnField(4)};
  EXPECT_EQ(order, (std::vector<int>{FIELD_NAME, FIELD_CODE, FIELD_PREVCLOSE, FIELD_AMOUNT, FIELD_LAST}));
  board->DrawGrid1->Repaint();
  driver_.Pump();
  const auto moved = driver_.FindText(board->DrawGrid1, "代码");
  ASSERT_TRUE(moved.has_value());
  EXPECT_GE(moved->rect.left, Cell(board, 1, 0).left);
  EXPECT_LE(moved->rect.right, Cell(board, 1, 0).right);
  // The scheme follows, ids and widths, and is what is stored.
  SaveColumnSchemes();
  platform::FlushProfileCache();
  char ids[256];
  char widths[256];
  ReadUserString("TableDef1", "Id", "", ids, sizeof ids);
  ReadUserString("TableDef1", "ColWidth", "", widths, sizeof widths);
  EXPECT_STREQ(ids, "1,9,2,8,6");
  EXPECT_STREQ(widths, "6,2,1,1,12");

  // A user block: scheme 6, measured with "昨收/昨结" and "额/仓".
  const RECT tab = board->Tabs->ItemRect(1);
  driver_.Click(board->Tabs, POINT{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
  driver_.Pump();
  ASSERT_EQ(board->Tabs->TabIndex(), 1);
  ASSERT_EQ(board->DrawGrid1->ColCount(), 3);
  EXPECT_EQ(board->DrawGrid1->ColWidths(0), wider(digit.cx, titleWidth("昨收/昨结")));
  EXPECT_EQ(board->DrawGrid1->ColWidths(1), wider(digit.cx, titleWidth("额/仓")));
  EXPECT_EQ(board->DrawGrid1->ColWidths(2), wider(digit.cx, titleWidth("序")));
  platform::RecordDrawnTexts(false);
}

}  // namespace

namespace {

// With grid lines on, a board without rows draws the lines of its title row but its one
// empty row shows only its background and blanks.
TEST_F(ReportViewTest, TheEmptyRowOfABoardWithoutRowsHasNoGridLines) {
  frame_->Menus()->SetChecked(FrameMenuFlag::ReportGridding, true);
  TReport *board = OpenBoard({emptyBlock()}, emptyBlock());
  ASSERT_NE(board, nullptr);
  ASSERT_EQ(board->rowCount, 0);
  board->DrawGrid1->Repaint();
  driver_.Pump();
  SavePng(board, "report_empty_grid_lines.png");
  const int column = board->DrawGrid1->FixedCols();
  const RECT title = Cell(board, column, 0);
  const RECT empty = Cell(board, column, 1);
  EXPECT_EQ(GridColor(board, title.left + 2, title.bottom - 1), 25);
  // The empty row is the current row: colour 63 all over, no line.
  EXPECT_EQ(GridColor(board, empty.left + 2, empty.top + 2), 63);
  EXPECT_EQ(GridColor(board, empty.left + 2, empty.bottom - 1), 63);
  EXPECT_EQ(GridColor(board, empty.right - 1, empty.top + 2), 63);
}

}  // namespace

